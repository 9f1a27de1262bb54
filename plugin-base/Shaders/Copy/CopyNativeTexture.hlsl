// Copies a GPU image into a rectangle of one slice of a texture array: scales it to the output
// size with bilinear filtering, wraps or clamps at the edges, converts two-plane YUV with the
// matrix in the constants, reorders the channels, undoes premultiplication and encodes sRGB.
// KO_SOURCE_ARRAY reads both planes from slice 0 of texture arrays.
#include "../Common/ColorSpace.hlsli"
#include "../Common/PixelLayout.hlsli"

cbuffer Constants : register(b0)
{
    int2 srcOffset;
    int2 outputSize;
    int2 dstOffset;
    int2 dstSize;
    int2 srcSize;
    int2 chromaSize;
    float2 chromaOffset;
    float2 subsample;
    float4 matrixR;
    float4 matrixG;
    float4 matrixB;
    int dstSlice;
    int isYuv;
    int channels;
    int colorSpace;
    int premultiplication;
    int wrapEdges;
    int2 padding;
};

#ifdef KO_SOURCE_ARRAY
Texture2DArray<float4> source : register(t1);
Texture2DArray<float4> chroma : register(t2);
#define KO_LOAD(plane, position) plane.Load(int4(position, 0, 0))
#else
Texture2D<float4> source : register(t1);
Texture2D<float4> chroma : register(t2);
#define KO_LOAD(plane, position) plane.Load(int3(position, 0))
#endif

RWTexture2DArray<float4> destination : register(u3);

#define KO_PREMULTIPLICATION_OPAQUE 0
#define KO_PREMULTIPLICATION_PREMULTIPLIED 1
#define KO_COLOR_SPACE_SRGB 1

// The four taps of a bilinear sample at s, with indices clamped to the plane.
struct BilinearTaps
{
    int2 low;
    int2 high;
    float2 weight;
};

BilinearTaps GetBilinearTaps(float2 s, int2 planeSize)
{
    float2 base = floor(s);
    BilinearTaps taps;
    taps.low = clamp(int2(base), int2(0, 0), planeSize - 1);
    taps.high = clamp(int2(base) + 1, int2(0, 0), planeSize - 1);
    taps.weight = s - base;
    return taps;
}

float4 MixTaps(float4 t00, float4 t10, float4 t01, float4 t11, float2 weight)
{
    return lerp(lerp(t00, t10, weight.x), lerp(t01, t11, weight.x), weight.y);
}

float4 SampleSource(float2 s)
{
    BilinearTaps taps = GetBilinearTaps(s, srcSize);
    return MixTaps(KO_LOAD(source, taps.low), KO_LOAD(source, int2(taps.high.x, taps.low.y)),
                   KO_LOAD(source, int2(taps.low.x, taps.high.y)), KO_LOAD(source, taps.high), taps.weight);
}

float4 SampleChroma(float2 c)
{
    BilinearTaps taps = GetBilinearTaps(c, chromaSize);
    return MixTaps(KO_LOAD(chroma, taps.low), KO_LOAD(chroma, int2(taps.high.x, taps.low.y)),
                   KO_LOAD(chroma, int2(taps.low.x, taps.high.y)), KO_LOAD(chroma, taps.high), taps.weight);
}

int WrapOrClamp(int position, int extent)
{
    return wrapEdges != 0 ? ((position % extent) + extent) % extent : clamp(position, 0, extent - 1);
}

float4 ConvertYuv(float2 s, float luma)
{
    float2 cbcr = SampleChroma((s - chromaOffset) / subsample).rg;
    float4 yuv = float4(luma, cbcr, 1.0);
    return float4(saturate(float3(dot(matrixR, yuv), dot(matrixG, yuv), dot(matrixB, yuv))), 1.0);
}

[numthreads(8, 8, 1)]
void CSCopy(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= uint(dstSize.x) || id.y >= uint(dstSize.y))
    {
        return;
    }
    int2 p = srcOffset + int2(id.xy);
    p = int2(WrapOrClamp(p.x, outputSize.x), WrapOrClamp(p.y, outputSize.y));
    float2 s = (float2(p) + 0.5) * float2(srcSize) / float2(outputSize) - 0.5;
    float4 sample = SampleSource(s);

    float4 color;
    if (isYuv != 0)
    {
        color = ConvertYuv(s, sample.r);
    }
    else
    {
        color = FromMemoryOrder(sample, uint(channels));
    }
    if (premultiplication == KO_PREMULTIPLICATION_OPAQUE)
    {
        color.a = 1.0;
    }
    else if (premultiplication == KO_PREMULTIPLICATION_PREMULTIPLIED)
    {
        color.rgb /= max(color.a, 0.000001);
    }
    if (colorSpace == KO_COLOR_SPACE_SRGB)
    {
        color = SrgbEncode(color);
    }
    destination[int3(dstOffset + int2(id.xy), dstSlice)] = color;
}
