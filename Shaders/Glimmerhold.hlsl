// The effect's GPU programs: one per-texel routine, selected by mPass, shared by the compute
// program (seeds, jump flood, cascade levels) and the pixel program (composite). Registers b, t,
// u and s repeat their numbers, so every resource names its Vulkan binding.

struct ClipAtlasInfo
{
    uint mIsEmpty;
    uint mUnused;
    float2 mFullSize;
    float2 mPartContentOffset;
    float2 mPartContentSize;
    float2 mPartFullSize;
    float2 mPartsCount;
};

[[vk::binding(0)]] cbuffer DrawSourceQuadConstants : register(b0)
{
    ClipAtlasInfo mSourceInfo;
    ClipAtlasInfo mOcclusionInfo;
    float4 mSourceCoordinates;
    float4 mOcclusionCoordinates;
    int4 mFieldLayout;
    int4 mCascadeLayout;
    float2 mSceneSize;
    float2 mGridSize;
    float2 mOutputSize;
    float2 mOutputOffset;
    float2 mFullSize;
    int mPass;
    int mJump;
    int mLevel;
    int mLastLevel;
    float mSpacing;
    float mIntensity;
    float mThreshold;
    float mAlphaThreshold;
    int mDrawSource;
    int mAntialias;
    int mTransparentBackground;
    int mBaseTiles;
    int mMaxTraceSteps;
    float mBaseIntervalLength;
    int mLightingMode;
    float mLightingThreshold;
    int mPreviewLightingArea;
    int mSkyEnabled;
    float4 mSkyRadiance;
    float4 mSunRadiance;
    float mSunAngle;
    float mSunSharpness;
    float mSunNormalization;
    float mHDRLightingCompression;
    int mFixAlphaEdges;
    int3 mEdgePadding;
};

[[vk::binding(5)]] SamplerState LinearSampler : register(s0);
[[vk::binding(1)]] Texture2DArray<float4> SourceTexture : register(t0);
[[vk::binding(2)]] Texture2DArray<float4> OcclusionTexture : register(t1);
[[vk::binding(3)]] Texture2DArray<float4> FieldTexture : register(t2);
[[vk::binding(4)]] Texture2DArray<float4> CascadeTexture : register(t3);
// Written as RGBA32F seeds and RGBA16F radiance, so declared without a format.
[[vk::binding(6)]] RWTexture2DArray<float4> Destination : register(u0);

#include "Sampling.hlsli"
#include "Seeds.hlsli"
#include "Cascades.hlsli"
#include "Composite.hlsli"

static const int kPassSeeds = 0;
static const int kPassJumpFlood = 1;
static const int kPassCascade = 2;

// Texel p of the logical image of the current pass, or, for the composite, the pixel at texCoord.
float4 ShadeTexel(int2 p, float2 texCoord)
{
    switch (mPass)
    {
    case kPassSeeds:
        return SeedTexel(p);
    case kPassJumpFlood:
        return JumpFloodTexel(p);
    case kPassCascade:
        return CascadeTexel(p);
    default:
        return CompositePixel(texCoord);
    }
}

struct VertexOutput
{
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

// One triangle, (-1, 1), (3, 1), (-1, -3), covers the viewport; texture coordinates run from (0, 0)
// at its top-left corner to (1, 1) at its bottom-right one.
VertexOutput VSMain(uint vertexId : SV_VertexID)
{
    float u = float((vertexId * 2u) & 2u);
    float w = float(vertexId & 2u);
    VertexOutput output;
    output.texCoord = float2(u, w);
    output.position = float4(2.0 * u - 1.0, 1.0 - 2.0 * w, 0.0, 1.0);
    return output;
}

float4 PSMain(VertexOutput input) : SV_Target0
{
    return ShadeTexel(int2(input.position.xy), input.texCoord);
}

// Each thread maps to one texel of the logical image, whose layers lie side by side in the layout.
[numthreads(8, 8, 1)]
void CSMain(uint3 id : SV_DispatchThreadID)
{
    int4 layout = mPass == kPassCascade ? mCascadeLayout : mFieldLayout;
    int2 size = mPass == kPassCascade ? int2(float(mBaseTiles) * mGridSize) : int2(mSceneSize);
    int2 p = int2(int(id.z) % layout.z * layout.x + int(id.x), int(id.z) / layout.z * layout.y + int(id.y));
    if (id.x >= uint(layout.x) || id.y >= uint(layout.y) || p.x >= size.x || p.y >= size.y)
    {
        return;
    }
    float4 value = ShadeTexel(p, (float2(p) + 0.5) / mOutputSize);
    Destination[id] = mPass == kPassCascade ? ClampToHalf(value) : value;
}
