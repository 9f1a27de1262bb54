// Leaves take the boxes of the primitives in Morton order; internal nodes start unlinked and empty.
#include "Bvh.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> sortedPrimitives : register(t0);
[[vk::binding(9)]] StructuredBuffer<Aabb> primitiveBoxes : register(t1);
[[vk::binding(16)]] RWStructuredBuffer<BvhNode> nodes : register(u0);

[numthreads(256, 1, 1)]
void CSComputeLBVHInitNodes(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= elementCount)
    {
        return;
    }
    uint primitive = sortedPrimitives[id.x];
    Aabb box = primitiveBoxes[primitive];
    BvhNode leaf;
    leaf.minimum = box.minimum;
    leaf.maximum = box.maximum;
    leaf.left = -1;
    leaf.right = -1;
    leaf.parent = -1;
    leaf.primitive = int(primitive);
    nodes[elementCount - 1 + id.x] = leaf;

    if (id.x + 1 < elementCount)
    {
        Aabb empty = MakeEmptyAabb();
        BvhNode node;
        node.minimum = empty.minimum;
        node.maximum = empty.maximum;
        node.left = -1;
        node.right = -1;
        node.parent = -1;
        node.primitive = -1;
        nodes[id.x] = node;
    }
}
