#ifndef KO_PIXEL_LAYOUT_HLSLI
#define KO_PIXEL_LAYOUT_HLSLI

// Channel formats as the host-side ChannelFormat values. The names double as the values of the
// KO_TYPE define ("KO_TYPE=F16"), so that a kernel can test the format with #if.
#define U8 0
#define U16 1
#define I16 2
#define F16 3
#define F32 4

// Pixel layouts as the host-side PixelChannels values.
#define KO_LAYOUT_RGBA 0
#define KO_LAYOUT_RGB 1
#define KO_LAYOUT_ALPHA 2
#define KO_LAYOUT_ARGB 3
#define KO_LAYOUT_BGRA 4

uint GetChannelCount(uint pixelLayout)
{
    return pixelLayout == KO_LAYOUT_RGB ? 3u : (pixelLayout == KO_LAYOUT_ALPHA ? 1u : 4u);
}

// The channels of a colour in the memory order of a layout; unused entries are 0.
float4 ToMemoryOrder(float4 color, uint pixelLayout)
{
    switch (pixelLayout)
    {
    case KO_LAYOUT_ARGB:
        return color.argb;
    case KO_LAYOUT_BGRA:
        return color.bgra;
    case KO_LAYOUT_ALPHA:
        return float4(color.a, 0.0, 0.0, 0.0);
    case KO_LAYOUT_RGB:
        return float4(color.rgb, 0.0);
    default:
        return color;
    }
}

// The colour held by channels read in the memory order of a layout. A pixel without alpha is
// opaque; an alpha-only pixel is white with that alpha.
float4 FromMemoryOrder(float4 channels, uint pixelLayout)
{
    switch (pixelLayout)
    {
    case KO_LAYOUT_ARGB:
        return channels.yzwx;
    case KO_LAYOUT_BGRA:
        return channels.zyxw;
    case KO_LAYOUT_ALPHA:
        return float4(1.0, 1.0, 1.0, channels.x);
    case KO_LAYOUT_RGB:
        return float4(channels.xyz, 1.0);
    default:
        return channels;
    }
}

// Packed pixels need the channel format, KO_FORMAT; kernels that only reorder channels leave it out.
#ifdef KO_FORMAT

#if KO_FORMAT == U8
static const uint kChannelBytes = 1;
static const uint kChannelMask = 0xFFu;
#elif KO_FORMAT == F32
static const uint kChannelBytes = 4;
static const uint kChannelMask = 0xFFFFFFFFu;
#else
static const uint kChannelBytes = 2;
static const uint kChannelMask = 0xFFFFu;
#endif

static const uint kChannelBits = kChannelBytes * 8;

uint GetBytesPerPixel(uint pixelLayout)
{
    return GetChannelCount(pixelLayout) * kChannelBytes;
}

// One channel as its little-endian storage unit. Integer formats truncate after clamping.
uint EncodeChannel(float value)
{
#if KO_FORMAT == U8
    return uint(clamp(value * 255.0, 0.0, 255.0));
#elif KO_FORMAT == U16
    return uint(clamp(value * 65535.0, 0.0, 65535.0));
#elif KO_FORMAT == I16
    return uint(clamp(value * 32768.0, 0.0, 32768.0));
#elif KO_FORMAT == F16
    return f32tof16(value);
#else
    return asuint(value);
#endif
}

// The integer formats are normalised and clamped to 0..1; the float formats pass unchanged.
float DecodeChannel(uint unit)
{
#if KO_FORMAT == U8
    return saturate(float(unit) * 0.003921569);
#elif KO_FORMAT == U16
    return saturate(float(unit) / 65535.0);
#elif KO_FORMAT == I16
    return saturate(float(unit) * (1.0 / 32768.0));
#elif KO_FORMAT == F16
    return f16tof32(unit);
#else
    return asfloat(unit);
#endif
}

// A pixel as its little-endian bytes, four to a word (at most 16 bytes).
uint4 EncodePixel(float4 color, uint pixelLayout)
{
    float4 channels = ToMemoryOrder(color, pixelLayout);
    uint channelCount = GetChannelCount(pixelLayout);
    uint4 words = uint4(0, 0, 0, 0);
    [unroll]
    for (uint i = 0; i < 4; ++i)
    {
        if (i < channelCount)
        {
            uint bit = i * kChannelBits;
            words[bit / 32] |= EncodeChannel(channels[i]) << (bit % 32);
        }
    }
    return words;
}

uint GetPixelByte(uint4 words, uint byteIndex)
{
    return (words[byteIndex / 4] >> ((byteIndex % 4) * 8)) & 0xFFu;
}

#endif

#endif
