// Routines every pass shares: addressing layered images, sampling the input layers' atlases and
// classifying pixels.

static const float kPi = 3.1415927;
static const float kTwoPi = 6.2831855;
static const float kInverseTwoPi = 0.15915494;
static const float kHitRadius = 0.8;
static const float kMaxHalf = 65504.0;

// q / d rounded down, for q >= 0 and d > 0, without an integer division, which this kind of device
// runs one lane at a time. The float quotient is within one of the true one while it stays far
// below 2^23 (here it counts layers), and the two corrections make it exact.
int2 DivideNonNegative(int2 q, int2 d)
{
    int2 quotient = int2(float2(q) * (1.0 / float2(d)));
    quotient -= int2(quotient * d > q);
    quotient += int2((quotient + 1) * d <= q);
    return quotient;
}

// The texel at logical position q (never negative) of an image split into layers of layout.xy
// texels, layout.z layers across.
float4 LoadLayered(Texture2DArray<float4> tex, int4 layout, int2 q)
{
    int2 part = DivideNonNegative(q, layout.xy);
    return tex.Load(int4(q - part * layout.xy, part.y * layout.z + part.x, 0));
}

// The layer's colour at pos, in layer pixels, from the atlas part that holds it.
float4 SampleAtlas(ClipAtlasInfo info, Texture2DArray<float4> tex, float2 pos)
{
    float2 t = info.mFullSize * (pos / info.mFullSize);
    float2 part = trunc(t / info.mPartContentSize);
    float2 within = t - info.mPartContentSize * part + info.mPartContentOffset;
    float layer = info.mPartsCount.x * part.y + part.x;
    return tex.SampleLevel(LinearSampler, float3(within / info.mPartFullSize, layer), 0.0);
}

bool IsInside(float2 pos, float2 size)
{
    return all(pos >= 0.0) && all(pos < size);
}

float SampleOcclusionAlpha(float2 uv)
{
    float2 pos = mOcclusionCoordinates.xy * uv + mOcclusionCoordinates.zw;
    if (mOcclusionInfo.mIsEmpty != 0u || !IsInside(pos, mOcclusionInfo.mFullSize))
    {
        return 0.0;
    }
    return SampleAtlas(mOcclusionInfo, OcclusionTexture, pos).a;
}

// Straight colour and alpha of the source at uv: four taps weighted by their alpha, so that
// transparent neighbours do not darken the colour.
float4 SampleSourceBilinear(float2 uv)
{
    float2 pos = mSourceCoordinates.xy * uv + mSourceCoordinates.zw;
    if (mSourceInfo.mIsEmpty != 0u || !IsInside(pos, mSourceInfo.mFullSize))
    {
        return float4(0.0, 0.0, 0.0, 0.0);
    }
    float2 b = floor(pos - 0.5);
    float2 f = frac(pos - 0.5);
    float3 sumRGB = float3(0.0, 0.0, 0.0);
    float sumA = 0.0;
    [unroll]
    for (int j = 0; j < 2; ++j)
    {
        [unroll]
        for (int i = 0; i < 2; ++i)
        {
            float2 tap = clamp(b + float2(i, j), 0.0, mSourceInfo.mFullSize - 1.0) + 0.5;
            float4 s = SampleAtlas(mSourceInfo, SourceTexture, tap);
            float w = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            sumRGB += s.a * w * s.rgb;
            sumA += s.a * w;
        }
    }
    float3 color = sumA > 1e-6 ? sumRGB / sumA : float3(0.0, 0.0, 0.0);
    return float4(color, sumA);
}

float SampleSourceAlpha(float2 uv)
{
    return SampleSourceBilinear(uv).a;
}

float Luminance(float3 c)
{
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// Below the lighting threshold only when the luminance compares below it; a NaN passes.
bool IsBelowLightingThreshold(float3 c)
{
    return mLightingMode == 1 && Luminance(c) < mLightingThreshold;
}

bool IsEmitter(float3 c, float a)
{
    return a >= mAlphaThreshold && !IsBelowLightingThreshold(c);
}

bool IsOccluder(float2 uv)
{
    return SampleOcclusionAlpha(uv) >= mAlphaThreshold;
}

// Radiance is stored as half floats: keep it finite there.
float4 ClampToHalf(float4 value)
{
    float4 clamped = clamp(value, -kMaxHalf, kMaxHalf);
    return float4(isnan(value.r) ? 0.0 : clamped.r, isnan(value.g) ? 0.0 : clamped.g,
                  isnan(value.b) ? 0.0 : clamped.b, isnan(value.a) ? 0.0 : clamped.a);
}
