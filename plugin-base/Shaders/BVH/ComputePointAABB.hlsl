// First step of the scene bounds: the box of each group's points. ReduceAABB merges the group
// boxes until one is left.
#include "Bvh.hlsli"

[[vk::binding(8)]] StructuredBuffer<float4> points : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<Aabb> groupBoxes : register(u0);

[numthreads(256, 1, 1)]
void CSComputePointAABB(uint3 id : SV_DispatchThreadID, uint3 groupId : SV_GroupID, uint threadIndex : SV_GroupIndex)
{
    Aabb box = id.x < elementCount ? MakePointAabb(points[id.x].xyz) : MakeEmptyAabb();
    Aabb groupBox = ReduceAabbInGroup(box, threadIndex);
    if (threadIndex == 0)
    {
        groupBoxes[groupId.x] = groupBox;
    }
}
