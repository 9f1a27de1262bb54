#ifndef KO_COLOR_SPACE_HLSLI
#define KO_COLOR_SPACE_HLSLI

// sRGB transfer functions for the colour channels; alpha never passes through them.

float SrgbEncodeChannel(float c)
{
    return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 0.41666666) - 0.055;
}

float SrgbDecodeChannel(float c)
{
    return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

float4 SrgbEncode(float4 color)
{
    return float4(SrgbEncodeChannel(color.r), SrgbEncodeChannel(color.g), SrgbEncodeChannel(color.b), color.a);
}

float4 SrgbDecode(float4 color)
{
    return float4(SrgbDecodeChannel(color.r), SrgbDecodeChannel(color.g), SrgbDecodeChannel(color.b), color.a);
}

#endif
