#ifndef KO_TRIANGLES_HLSLI
#define KO_TRIANGLES_HLSLI

#include "Bvh.hlsli"

// Triangles as three vertex indices each; positions are three floats inside vertices of any stride.
[[vk::binding(8)]] ByteAddressBuffer vertices : register(t0);
[[vk::binding(9)]] StructuredBuffer<uint> triangleIndices : register(t1);

float3 LoadVertexPosition(uint vertexIndex)
{
    return asfloat(vertices.Load3(vertexIndex * vertexStrideBytes + positionOffsetBytes));
}

void LoadTriangle(uint triangleIndex, out float3 p0, out float3 p1, out float3 p2)
{
    p0 = LoadVertexPosition(triangleIndices[triangleIndex * 3]);
    p1 = LoadVertexPosition(triangleIndices[triangleIndex * 3 + 1]);
    p2 = LoadVertexPosition(triangleIndices[triangleIndex * 3 + 2]);
}

#endif
