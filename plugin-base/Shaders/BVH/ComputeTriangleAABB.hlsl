#include "Triangles.hlsli"

[[vk::binding(16)]] RWStructuredBuffer<Aabb> triangleBoxes : register(u0);

[numthreads(256, 1, 1)]
void CSComputeTriangleAABB(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= elementCount)
    {
        return;
    }
    float3 p0, p1, p2;
    LoadTriangle(id.x, p0, p1, p2);
    triangleBoxes[id.x] = MergeAabb(MergeAabb(MakePointAabb(p0), MakePointAabb(p1)), MakePointAabb(p2));
}
