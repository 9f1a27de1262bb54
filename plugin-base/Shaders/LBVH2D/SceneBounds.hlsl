// Box of all primitives, merged into four order-preserving integers (minX, minY, maxX, maxY) that
// the caller starts at (0xFFFFFFFF, 0xFFFFFFFF, 0, 0).
#include "LBVH2D.hlsli"

[[vk::binding(8)]] StructuredBuffer<float4> primitiveBounds : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<uint> sceneBounds : register(u0);

groupshared float4 gBounds[256];

[numthreads(256, 1, 1)]
void CSSceneBounds(uint3 id : SV_DispatchThreadID, uint threadIndex : SV_GroupIndex)
{
    gBounds[threadIndex] = id.x < primitiveCount ? primitiveBounds[id.x] : float4(kFloatMax, kFloatMax, -kFloatMax, -kFloatMax);
    GroupMemoryBarrierWithGroupSync();
    for (uint stride = 128; stride > 0; stride /= 2)
    {
        if (threadIndex < stride)
        {
            gBounds[threadIndex] = MergeBounds(gBounds[threadIndex], gBounds[threadIndex + stride]);
        }
        GroupMemoryBarrierWithGroupSync();
    }
    if (threadIndex == 0 && id.x < primitiveCount)
    {
        float4 bounds = gBounds[0];
        InterlockedMin(sceneBounds[0], FloatToOrderedUint(bounds.x));
        InterlockedMin(sceneBounds[1], FloatToOrderedUint(bounds.y));
        InterlockedMax(sceneBounds[2], FloatToOrderedUint(bounds.z));
        InterlockedMax(sceneBounds[3], FloatToOrderedUint(bounds.w));
    }
}
