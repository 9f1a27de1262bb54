// Morton codes of the primitive centroids inside the scene box, with the primitive indices that
// the sort carries along as payload.
#include "Bvh.hlsli"
#include "../Common/Morton.hlsli"

[[vk::binding(8)]] StructuredBuffer<float4> centroids : register(t0);
[[vk::binding(9)]] StructuredBuffer<Aabb> sceneBounds : register(t1);
[[vk::binding(16)]] RWStructuredBuffer<uint> mortonCodes : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> primitiveIndices : register(u1);

[numthreads(256, 1, 1)]
void CSComputeMortonCodes(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= elementCount)
    {
        return;
    }
    Aabb scene = sceneBounds[0];
    mortonCodes[id.x] = MortonCode3D(NormalizeInBox(centroids[id.x].xyz, scene.minimum.xyz, scene.maximum.xyz));
    primitiveIndices[id.x] = id.x;
}
