// Merges the boxes bottom-up in one pass: a thread climbs from its leaf, and at every internal
// node the first of the two arriving threads stops while the second, whose sibling box is then
// final, merges both and climbs on.
#include "LBVH2D.hlsli"

[[vk::binding(16)]] globallycoherent RWStructuredBuffer<Node2D> nodes : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> visitCounts : register(u1);

[numthreads(64, 1, 1)]
void CSBounds(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= primitiveCount)
    {
        return;
    }
    int node = nodes[primitiveCount - 1 + id.x].parent;
    while (node >= 0)
    {
        uint previousVisits;
        InterlockedAdd(visitCounts[node], 1, previousVisits);
        if (previousVisits == 0)
        {
            return;
        }
        nodes[node].bounds = MergeBounds(nodes[nodes[node].left].bounds, nodes[nodes[node].right].bounds);
        DeviceMemoryBarrier();
        node = nodes[node].parent;
    }
}
