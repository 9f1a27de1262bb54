// Morton codes of the primitives' box centres inside the scene box, with the primitive indices
// that the sort carries along as payload.
#include "LBVH2D.hlsli"
#include "../Common/Morton.hlsli"

[[vk::binding(8)]] StructuredBuffer<float4> primitiveBounds : register(t0);
[[vk::binding(9)]] StructuredBuffer<uint> sceneBounds : register(t1);
[[vk::binding(16)]] RWStructuredBuffer<uint> mortonCodes : register(u0);
[[vk::binding(17)]] RWStructuredBuffer<uint> primitiveIndices : register(u1);

[numthreads(64, 1, 1)]
void CSMorton(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= primitiveCount)
    {
        return;
    }
    float2 sceneMinimum = float2(OrderedUintToFloat(sceneBounds[0]), OrderedUintToFloat(sceneBounds[1]));
    float2 sceneMaximum = float2(OrderedUintToFloat(sceneBounds[2]), OrderedUintToFloat(sceneBounds[3]));
    float4 bounds = primitiveBounds[id.x];
    float2 centre = (bounds.xy + bounds.zw) * 0.5;
    float3 unit = NormalizeInBox(float3(centre, 0.0), float3(sceneMinimum, 0.0), float3(sceneMaximum, 0.0));
    mortonCodes[id.x] = MortonCode2D(unit.xy);
    primitiveIndices[id.x] = id.x;
}
