// Depth of every internal node below the root (the root has depth 0).
#include "LBVHBounds.hlsli"

[[vk::binding(8)]] StructuredBuffer<BvhNode> nodes : register(t0);
[[vk::binding(17)]] RWStructuredBuffer<uint> nodeLevels : register(u1);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsNodeLevels(uint3 id : SV_DispatchThreadID)
{
    if (id.x + 1 >= elementCount)
    {
        return;
    }
    uint depth = 0;
    int node = nodes[id.x].parent;
    // A tree of n leaves is at most n - 1 levels deep; the bound also stops a broken link cycle.
    while (node >= 0 && depth < elementCount)
    {
        ++depth;
        node = nodes[node].parent;
    }
    nodeLevels[id.x] = depth;
}
