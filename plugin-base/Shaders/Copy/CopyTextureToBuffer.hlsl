// Read-back kernels: convert a region of a rendered texture into tightly packed pixels of one
// host layout. KO_FORMAT (set per shader name) selects the channel format, the entry point the
// layout and the sRGB decoding; KO_MSAA reduces every 2x2 block of a supersampled source to one
// pixel.
#include "../Common/ColorSpace.hlsli"
#include "../Common/PixelLayout.hlsli"

cbuffer Constants : register(b0)
{
    int2 size;
    int2 srcOffset;
    int2 dstOffsetPixels;
    int dstRowPitchBytes;
};

Texture2D<float4> sourceTexture : register(t1);
RWByteAddressBuffer outByteBuffer : register(u2);

// A thread of the four-channel layouts converts 16 bytes of a row, so every group row covers
// 8 pixels whatever the format.
#if KO_FORMAT == U8
#define KO_GROUP_WIDTH 2
#elif KO_FORMAT == F32
#define KO_GROUP_WIDTH 8
#else
#define KO_GROUP_WIDTH 4
#endif
static const uint kPixelsPerThread = 8 / KO_GROUP_WIDTH;

float4 LoadSourceColor(int2 pixel)
{
#ifdef KO_MSAA
    int2 base = srcOffset + pixel * 2;
    float4 t1 = sourceTexture.Load(int3(base, 0));
    float4 t2 = sourceTexture.Load(int3(base + int2(0, 1), 0));
    float4 t3 = sourceTexture.Load(int3(base + int2(1, 0), 0));
    float4 t4 = sourceTexture.Load(int3(base + int2(1, 1), 0));
    float alpha = (t1.a + t2.a + t3.a + t4.a) / 4.0;
    // Alpha-weighted, so that transparent samples do not darken the colour; the result is straight.
    float3 weighted = (t1.rgb * t1.a + t2.rgb * t2.a + t3.rgb * t3.a + t4.rgb * t4.a) / 4.0;
    return float4(alpha > 0.0 ? weighted / alpha : float3(0.0, 0.0, 0.0), alpha);
#else
    return sourceTexture.Load(int3(srcOffset + pixel, 0));
#endif
}

uint4 ConvertPixel(int2 pixel, uint pixelLayout, bool srgb)
{
    float4 color = LoadSourceColor(pixel);
    if (srgb)
    {
        color = SrgbDecode(color);
    }
    return EncodePixel(color, pixelLayout);
}

// Pixels of whole words are stored directly: no other thread touches their words.
void StoreWholePixels(uint regionStart, uint firstPixel, uint endPixel, uint row, uint pixelLayout, bool srgb)
{
    uint bytesPerPixel = GetBytesPerPixel(pixelLayout);
    for (uint x = firstPixel; x < endPixel; ++x)
    {
        uint4 words = ConvertPixel(int2(x, row), pixelLayout, srgb);
        uint address = regionStart + x * bytesPerPixel;
        for (uint w = 0; w < bytesPerPixel / 4; ++w)
        {
            outByteBuffer.Store(address + w * 4, words[w]);
        }
    }
}

// Packed pixels share words with their neighbours, and a row's first and last words may hold
// bytes outside the region (other rows, or pixels that are not copied). Each word is written by
// exactly one thread: the one whose pixels hold the word's first byte inside the region. Words
// that are only partly inside the region are merged atomically, so the bytes outside stay intact
// even when a thread of the neighbouring row writes its own part of the same word.
void StorePackedPixels(uint regionStart, uint firstPixel, uint endPixel, uint row, uint pixelLayout, bool srgb)
{
    uint bytesPerPixel = GetBytesPerPixel(pixelLayout);
    uint regionEnd = regionStart + uint(size.x) * bytesPerPixel;
    uint ownedStart = regionStart + firstPixel * bytesPerPixel;
    uint ownedEnd = regionStart + endPixel * bytesPerPixel;
    uint word = ownedStart == regionStart ? (ownedStart & ~3u) : ((ownedStart + 3u) & ~3u);

    uint cachedPixel = 0xFFFFFFFFu;
    uint4 cachedWords = uint4(0, 0, 0, 0);
    for (; word < ownedEnd; word += 4)
    {
        uint value = 0;
        uint mask = 0;
        for (uint b = 0; b < 4; ++b)
        {
            uint address = word + b;
            if (address >= regionStart && address < regionEnd)
            {
                uint offset = address - regionStart;
                uint pixel = offset / bytesPerPixel;
                if (pixel != cachedPixel)
                {
                    cachedWords = ConvertPixel(int2(pixel, row), pixelLayout, srgb);
                    cachedPixel = pixel;
                }
                value |= GetPixelByte(cachedWords, offset % bytesPerPixel) << (b * 8);
                mask |= 0xFFu << (b * 8);
            }
        }
        if (mask == 0xFFFFFFFFu)
        {
            outByteBuffer.Store(word, value);
        }
        else
        {
            outByteBuffer.InterlockedAnd(word, ~mask);
            outByteBuffer.InterlockedOr(word, value);
        }
    }
}

void CopyPixels(uint3 id, uint pixelLayout, bool srgb)
{
    uint firstPixel = id.x * kPixelsPerThread;
    if (firstPixel >= uint(size.x) || id.y >= uint(size.y))
    {
        return;
    }
    uint endPixel = min(firstPixel + kPixelsPerThread, uint(size.x));
    uint bytesPerPixel = GetBytesPerPixel(pixelLayout);
    uint regionStart = (uint(dstOffsetPixels.y) + id.y) * uint(dstRowPitchBytes) + uint(dstOffsetPixels.x) * bytesPerPixel;
    if (bytesPerPixel % 4 == 0)
    {
        StoreWholePixels(regionStart, firstPixel, endPixel, id.y, pixelLayout, srgb);
    }
    else
    {
        StorePackedPixels(regionStart, firstPixel, endPixel, id.y, pixelLayout, srgb);
    }
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopyRGBA(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_RGBA, false);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopySRGBA(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_RGBA, true);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopyRGB(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_RGB, false);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopySRGB(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_RGB, true);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopyAlpha(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_ALPHA, false);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopyARGB(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_ARGB, false);
}

[numthreads(KO_GROUP_WIDTH, 8, 1)]
void CSCopySARGB(uint3 id : SV_DispatchThreadID)
{
    CopyPixels(id, KO_LAYOUT_ARGB, true);
}
