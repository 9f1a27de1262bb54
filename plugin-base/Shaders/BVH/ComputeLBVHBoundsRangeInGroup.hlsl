// Merges the children's boxes into every node collected for the current level.
#include "LBVHBounds.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> levelNodes : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<uint> bvhState : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<BvhNode> nodes : register(u1);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsRangeInGroup(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= bvhState[kStateLevelNodeCount])
    {
        return;
    }
    uint node = levelNodes[id.x];
    if (node + 1 >= elementCount)
    {
        return;
    }
    BvhNode left = nodes[nodes[node].left];
    BvhNode right = nodes[nodes[node].right];
    nodes[node].minimum = float4(min(left.minimum.xyz, right.minimum.xyz), 0.0);
    nodes[node].maximum = float4(max(left.maximum.xyz, right.maximum.xyz), 0.0);
}
