// Links the internal nodes over the sorted Morton codes (one radix-tree node per thread).
#include "LBVH2D.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> sortedCodes : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<Node2D> nodes : register(u0);

uint LoadSortedCode(int index)
{
    return sortedCodes[index];
}

#include "../Common/RadixTree.hlsli"

[numthreads(256, 1, 1)]
void CSHierarchy(uint3 id : SV_DispatchThreadID)
{
    if (id.x + 1 >= primitiveCount)
    {
        return;
    }
    int node = int(id.x);
    int2 children = FindChildren(node, int(primitiveCount));
    nodes[node].left = children.x;
    nodes[node].right = children.y;
    nodes[children.x].parent = node;
    nodes[children.y].parent = node;
}
