// Leaves take the boxes of the primitives in Morton order; internal nodes start unlinked with no
// visits.
#include "LBVH2D.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> sortedPrimitives : register(t0);
[[vk::binding(9)]] StructuredBuffer<float4> primitiveBounds : register(t1);
[[vk::binding(16)]] RWStructuredBuffer<Node2D> nodes : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> visitCounts : register(u1);

[numthreads(64, 1, 1)]
void CSInit(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= primitiveCount)
    {
        return;
    }
    uint primitive = sortedPrimitives[id.x];
    Node2D leaf;
    leaf.bounds = primitiveBounds[primitive];
    leaf.left = -1;
    leaf.right = -1;
    leaf.parent = -1;
    leaf.primitive = int(primitive);
    nodes[primitiveCount - 1 + id.x] = leaf;

    if (id.x + 1 < primitiveCount)
    {
        Node2D node;
        node.bounds = float4(kFloatMax, kFloatMax, -kFloatMax, -kFloatMax);
        node.left = -1;
        node.right = -1;
        node.parent = -1;
        node.primitive = -1;
        nodes[id.x] = node;
        visitCounts[id.x] = 0;
    }
}
