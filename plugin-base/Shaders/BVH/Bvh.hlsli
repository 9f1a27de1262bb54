#ifndef KO_BVH_HLSLI
#define KO_BVH_HLSLI

// Bounding-volume hierarchy over 3D primitives. Every kernel of the family takes the same
// constants. Registers 0 repeat across classes, so the Vulkan bindings of the family are spread
// apart by register class: b at 0, t at 8, u at 16.

struct Aabb
{
    float4 minimum;
    float4 maximum;
};

// Internal nodes are 0 to n - 2 and leaf k is node n - 1 + k; -1 marks a missing link.
struct BvhNode
{
    float4 minimum;
    float4 maximum;
    int left;
    int right;
    int parent;
    int primitive;
};

cbuffer Constants : register(b0)
{
    uint elementCount;
    uint vertexStrideBytes;
    uint positionOffsetBytes;
    uint levelFromBottom;
};

static const uint kGroupSize = 256;

Aabb MakeEmptyAabb()
{
    Aabb box;
    box.minimum = float4(3.402823e38, 3.402823e38, 3.402823e38, 0.0);
    box.maximum = float4(-3.402823e38, -3.402823e38, -3.402823e38, 0.0);
    return box;
}

Aabb MakePointAabb(float3 p)
{
    Aabb box;
    box.minimum = float4(p, 0.0);
    box.maximum = float4(p, 0.0);
    return box;
}

Aabb MergeAabb(Aabb a, Aabb b)
{
    Aabb box;
    box.minimum = float4(min(a.minimum.xyz, b.minimum.xyz), 0.0);
    box.maximum = float4(max(a.maximum.xyz, b.maximum.xyz), 0.0);
    return box;
}

groupshared float3 gReduceMinimum[kGroupSize];
groupshared float3 gReduceMaximum[kGroupSize];

// Union of the boxes of all threads of the group; every thread must call it.
Aabb ReduceAabbInGroup(Aabb box, uint threadIndex)
{
    gReduceMinimum[threadIndex] = box.minimum.xyz;
    gReduceMaximum[threadIndex] = box.maximum.xyz;
    GroupMemoryBarrierWithGroupSync();
    for (uint stride = kGroupSize / 2; stride > 0; stride /= 2)
    {
        if (threadIndex < stride)
        {
            gReduceMinimum[threadIndex] = min(gReduceMinimum[threadIndex], gReduceMinimum[threadIndex + stride]);
            gReduceMaximum[threadIndex] = max(gReduceMaximum[threadIndex], gReduceMaximum[threadIndex + stride]);
        }
        GroupMemoryBarrierWithGroupSync();
    }
    Aabb result;
    result.minimum = float4(gReduceMinimum[0], 0.0);
    result.maximum = float4(gReduceMaximum[0], 0.0);
    return result;
}

#endif
