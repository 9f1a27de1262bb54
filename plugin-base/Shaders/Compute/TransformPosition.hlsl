// Transforms 3D positions stored inside vertices of any stride by an affine matrix, into a
// second buffer, or in place with KO_MODIFY_POSITION.
// Registers 0 repeat across classes, so the Vulkan bindings are spread apart by register class:
// b at 0, t at 8, u at 16.

cbuffer Constants : register(b0)
{
    float4x4 transform;
    uint positionCount;
    uint strideBytes;
    uint offsetBytes;
    uint padding;
};

#ifndef KO_MODIFY_POSITION
[[vk::binding(8)]] ByteAddressBuffer inPositions : register(t0);
#endif
[[vk::binding(16)]] RWByteAddressBuffer outPositions : register(u0);

float3 LoadPosition(uint address)
{
#ifdef KO_MODIFY_POSITION
    return asfloat(outPositions.Load3(address));
#else
    return asfloat(inPositions.Load3(address));
#endif
}

[numthreads(256, 1, 1)]
void CSTransformPosition(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= positionCount)
    {
        return;
    }
    uint address = id.x * strideBytes + offsetBytes;
    float3 position = mul(transform, float4(LoadPosition(address), 1.0)).xyz;
    outPositions.Store3(address, asuint(position));
}
