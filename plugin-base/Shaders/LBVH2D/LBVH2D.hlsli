#ifndef KO_LBVH2D_HLSLI
#define KO_LBVH2D_HLSLI

// Bounding-volume hierarchy over 2D boxes (minX, minY, maxX, maxY), queried with points. Every
// kernel of the family takes the same constants. Registers 0 repeat across classes, so the
// Vulkan bindings of the family are spread apart by register class: b at 0, t at 8, u at 16.

// Internal nodes are 0 to n - 2 and leaf k is node n - 1 + k; -1 marks a missing link.
struct Node2D
{
    float4 bounds;
    int left;
    int right;
    int parent;
    int primitive;
};

cbuffer Constants : register(b0)
{
    uint primitiveCount;
    uint queryCount;
    uint2 padding;
};

static const float kFloatMax = 3.402823e38;

// Floats mapped to unsigned integers of the same order, so that atomic min and max work on them.
uint FloatToOrderedUint(float value)
{
    uint bits = asuint(value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

float OrderedUintToFloat(uint value)
{
    return asfloat((value & 0x80000000u) != 0 ? value & 0x7FFFFFFFu : ~value);
}

float4 MergeBounds(float4 a, float4 b)
{
    return float4(min(a.xy, b.xy), max(a.zw, b.zw));
}

#endif
