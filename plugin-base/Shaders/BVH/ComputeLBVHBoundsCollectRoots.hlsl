// Collects the internal nodes of the level levelFromBottom above the deepest one: the roots of
// the subtrees whose boxes are merged next.
#include "LBVHBounds.hlsli"

[[vk::binding(8)]] StructuredBuffer<uint> nodeLevels : register(t0);
[[vk::binding(16)]] RWStructuredBuffer<uint> bvhState : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> levelNodes : register(u1);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsCollectRoots(uint3 id : SV_DispatchThreadID)
{
    if (id.x + 1 >= elementCount || nodeLevels[id.x] + levelFromBottom != bvhState[kStateMaxDepth])
    {
        return;
    }
    uint slot;
    InterlockedAdd(bvhState[kStateLevelNodeCount], 1, slot);
    levelNodes[slot] = id.x;
}
