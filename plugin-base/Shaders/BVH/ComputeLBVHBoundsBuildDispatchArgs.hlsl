#include "LBVHBounds.hlsli"

[[vk::binding(16)]] RWStructuredBuffer<uint> bvhState : register(u0);

[numthreads(1, 1, 1)]
void CSComputeLBVHBoundsBuildDispatchArgs()
{
    bvhState[kStateDispatchArguments] = (bvhState[kStateLevelNodeCount] + kGroupSize - 1) / kGroupSize;
    bvhState[kStateDispatchArguments + 1] = 1;
    bvhState[kStateDispatchArguments + 2] = 1;
}
