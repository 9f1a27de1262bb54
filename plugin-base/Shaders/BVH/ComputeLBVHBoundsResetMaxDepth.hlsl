#include "LBVHBounds.hlsli"

[[vk::binding(16)]] RWStructuredBuffer<uint> bvhState : register(u0);

[numthreads(1, 1, 1)]
void CSComputeLBVHBoundsResetMaxDepth()
{
    bvhState[kStateMaxDepth] = 0;
}
