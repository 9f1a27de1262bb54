// For every query point: how many primitive boxes contain it, and the lowest such primitive
// index (-1 when none does).
#include "LBVH2D.hlsli"

[[vk::binding(8)]] StructuredBuffer<Node2D> nodes : register(t0);
[[vk::binding(9)]] StructuredBuffer<float2> queryPoints : register(t1);
[[vk::binding(16)]] RWStructuredBuffer<int> firstHits : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> hitCounts : register(u1);

static const uint kStackSize = 64;

bool Contains(float4 bounds, float2 p)
{
    return all(p >= bounds.xy) && all(p <= bounds.zw);
}

[numthreads(64, 1, 1)]
void CSTraversal(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= queryCount)
    {
        return;
    }
    float2 p = queryPoints[id.x];
    int firstHit = -1;
    uint hitCount = 0;

    int stack[kStackSize];
    uint stackSize = 0;
    if (primitiveCount > 0)
    {
        stack[stackSize++] = 0;
    }
    // A Morton-built tree over 32-bit codes is at most 64 levels deep, so the stack cannot overflow.
    while (stackSize > 0)
    {
        Node2D node = nodes[stack[--stackSize]];
        if (!Contains(node.bounds, p))
        {
            continue;
        }
        if (node.primitive >= 0)
        {
            ++hitCount;
            firstHit = firstHit < 0 ? node.primitive : min(firstHit, node.primitive);
        }
        else if (stackSize + 2 <= kStackSize)
        {
            stack[stackSize++] = node.right;
            stack[stackSize++] = node.left;
        }
    }
    firstHits[id.x] = firstHit;
    hitCounts[id.x] = hitCount;
}
