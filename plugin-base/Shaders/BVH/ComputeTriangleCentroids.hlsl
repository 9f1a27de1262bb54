#include "Triangles.hlsli"

[[vk::binding(16)]] RWStructuredBuffer<float4> centroids : register(u0);

[numthreads(256, 1, 1)]
void CSComputeTriangleCentroids(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= elementCount)
    {
        return;
    }
    float3 p0, p1, p2;
    LoadTriangle(id.x, p0, p1, p2);
    centroids[id.x] = float4((p0 + p1 + p2) / 3.0, 0.0);
}
