#include "LBVHBounds.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> nodeLevels : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<uint> bvhState : register(u0);

groupshared uint gDepth[kGroupSize];

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsFindMaxDepth(uint3 id : SV_DispatchThreadID, uint threadIndex : SV_GroupIndex)
{
    gDepth[threadIndex] = id.x + 1 < elementCount ? nodeLevels[id.x] : 0;
    GroupMemoryBarrierWithGroupSync();
    for (uint stride = kGroupSize / 2; stride > 0; stride /= 2)
    {
        if (threadIndex < stride)
        {
            gDepth[threadIndex] = max(gDepth[threadIndex], gDepth[threadIndex + stride]);
        }
        GroupMemoryBarrierWithGroupSync();
    }
    if (threadIndex == 0)
    {
        InterlockedMax(bvhState[kStateMaxDepth], gDepth[0]);
    }
}
