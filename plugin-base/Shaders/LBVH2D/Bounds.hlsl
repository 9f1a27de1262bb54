// Merges the boxes bottom-up in one pass: a thread climbs from its leaf, and at every internal
// node the first of the two arriving threads stops while the second, whose sibling box is then
// final, merges both and climbs on.
#include "LBVH2D.hlsli"

[[vk::binding(16)]] globallycoherent RWStructuredBuffer<Node2D> nodes : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> visitCounts : register(u1);

groupshared uint gClimbingThreads;

// The whole group steps together while any of its threads climbs, so that the memory barriers
// sit in uniform control flow: some drivers lose threads at a barrier met in divergent flow.
[numthreads(64, 1, 1)]
void CSBounds(uint3 id : SV_DispatchThreadID, uint threadIndex : SV_GroupIndex)
{
    int node = id.x < primitiveCount ? nodes[primitiveCount - 1 + id.x].parent : -1;
    bool climbing = node >= 0;
    for (;;)
    {
        if (threadIndex == 0)
        {
            gClimbingThreads = 0;
        }
        GroupMemoryBarrierWithGroupSync();
        if (climbing)
        {
            InterlockedAdd(gClimbingThreads, 1);
        }
        GroupMemoryBarrierWithGroupSync();
        if (gClimbingThreads == 0)
        {
            break;
        }
        if (climbing)
        {
            uint previousVisits;
            InterlockedAdd(visitCounts[node], 1, previousVisits);
            climbing = previousVisits != 0;
        }
        // Acquire: the sibling's box, written before its thread's visit, is complete.
        DeviceMemoryBarrierWithGroupSync();
        if (climbing)
        {
            nodes[node].bounds = MergeBounds(nodes[nodes[node].left].bounds, nodes[nodes[node].right].bounds);
        }
        // Release: the box is complete before this thread's visit of the parent.
        DeviceMemoryBarrierWithGroupSync();
        if (climbing)
        {
            node = nodes[node].parent;
            climbing = node >= 0;
        }
    }
}
