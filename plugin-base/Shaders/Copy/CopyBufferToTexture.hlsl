// Upload kernels: read pixels of one host layout from a staged image and write them, converted
// to straight float RGBA, into a rectangle of one slice of a texture array. KO_FORMAT (set per
// shader name) or KO_TYPE (the 16-bit kernels' define) selects the channel format; KO_ARGB and
// KO_BGRA the channel order of the four-channel kernel; KO_ALPHA_PLEMULTIPLY undoes
// premultiplication; KO_SRGB encodes the colour channels.
#if defined(KO_TYPE)
#define KO_FORMAT KO_TYPE
#endif
#include "../Common/ColorSpace.hlsli"
#include "../Common/PixelLayout.hlsli"

cbuffer Constants : register(b0)
{
    int2 srcOffset;
    int2 srcFullSize;
    int borderLeftSrcX;
    int borderTopSrcY;
    int borderRightSrcX;
    int borderBottomSrcY;
    int srcRowPitchBytes;
    int dstArrayInd;
    int2 padding0;
    int2 dstOffset;
    int2 dstSize;
};

ByteAddressBuffer inByteBuffer : register(t1);
RWTexture2DArray<float4> outTexture : register(u2);

#if defined(KO_ARGB)
static const uint kFourChannelLayout = KO_LAYOUT_ARGB;
#elif defined(KO_BGRA)
static const uint kFourChannelLayout = KO_LAYOUT_BGRA;
#else
static const uint kFourChannelLayout = KO_LAYOUT_RGBA;
#endif

// Channels are aligned to their own size and rows to 4 bytes, so a channel never spans two words.
uint LoadChannelUnit(uint address)
{
    uint word = inByteBuffer.Load(address & ~3u);
    return (word >> ((address & 3u) * 8u)) & kChannelMask;
}

// Positions outside the staged image read the border column or row of the edge mode.
int SelectSource(int position, int fullSize, int before, int after)
{
    return position < 0 ? before : (position >= fullSize ? after : position);
}

void UploadPixel(uint3 id, uint pixelLayout)
{
    if (id.x >= uint(dstSize.x) || id.y >= uint(dstSize.y))
    {
        return;
    }
    int2 source = srcOffset + int2(id.xy);
    int column = SelectSource(source.x, srcFullSize.x, borderLeftSrcX, borderRightSrcX);
    int row = SelectSource(source.y, srcFullSize.y, borderTopSrcY, borderBottomSrcY);
    uint address = uint(row) * uint(srcRowPitchBytes) + uint(column) * GetBytesPerPixel(pixelLayout);

    float4 channels = float4(0.0, 0.0, 0.0, 0.0);
    uint channelCount = GetChannelCount(pixelLayout);
    [unroll]
    for (uint i = 0; i < 4; ++i)
    {
        if (i < channelCount)
        {
            channels[i] = DecodeChannel(LoadChannelUnit(address + i * kChannelBytes));
        }
    }
    float4 color = FromMemoryOrder(channels, pixelLayout);
#ifdef KO_ALPHA_PLEMULTIPLY
    color.rgb /= max(color.a, 0.000001);
#endif
#ifdef KO_SRGB
    color = SrgbEncode(color);
#endif
    outTexture[int3(dstOffset + int2(id.xy), dstArrayInd)] = color;
}

[numthreads(8, 8, 1)]
void CSCopyRGBA(uint3 id : SV_DispatchThreadID)
{
    UploadPixel(id, kFourChannelLayout);
}

[numthreads(8, 8, 1)]
void CSCopyRGB(uint3 id : SV_DispatchThreadID)
{
    UploadPixel(id, KO_LAYOUT_RGB);
}

[numthreads(8, 8, 1)]
void CSCopyAlpha(uint3 id : SV_DispatchThreadID)
{
    UploadPixel(id, KO_LAYOUT_ALPHA);
}
