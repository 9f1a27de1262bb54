// Merges boxes in groups of 256: each pass leaves one box per group.
#include "Bvh.hlsli"

[[vk::binding(8)]] StructuredBuffer<Aabb> boxes : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<Aabb> groupBoxes : register(u0);

[numthreads(256, 1, 1)]
void CSReduceAABB(uint3 id : SV_DispatchThreadID, uint3 groupId : SV_GroupID, uint threadIndex : SV_GroupIndex)
{
    Aabb box = id.x < elementCount ? boxes[id.x] : MakeEmptyAabb();
    Aabb groupBox = ReduceAabbInGroup(box, threadIndex);
    if (threadIndex == 0)
    {
        groupBoxes[groupId.x] = groupBox;
    }
}
