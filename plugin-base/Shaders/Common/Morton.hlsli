#ifndef KO_MORTON_HLSLI
#define KO_MORTON_HLSLI

// Spreads the low 10 bits of v so that two zero bits follow each one.
uint SpreadBits3(uint v)
{
    v &= 0x3FFu;
    v = (v | (v << 16)) & 0x030000FFu;
    v = (v | (v << 8)) & 0x0300F00Fu;
    v = (v | (v << 4)) & 0x030C30C3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

// Spreads the low 16 bits of v so that one zero bit follows each one.
uint SpreadBits2(uint v)
{
    v &= 0xFFFFu;
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

// 30-bit code of a point given in 0..1 on each axis.
uint MortonCode3D(float3 unitPosition)
{
    uint3 cell = uint3(clamp(unitPosition * 1024.0, 0.0, 1023.0));
    return (SpreadBits3(cell.x) << 2) | (SpreadBits3(cell.y) << 1) | SpreadBits3(cell.z);
}

// 32-bit code of a point given in 0..1 on each axis.
uint MortonCode2D(float2 unitPosition)
{
    uint2 cell = uint2(clamp(unitPosition * 65536.0, 0.0, 65535.0));
    return (SpreadBits2(cell.x) << 1) | SpreadBits2(cell.y);
}

// Position of p inside a box, 0..1 on each axis; a flat axis maps to 0.5.
float3 NormalizeInBox(float3 p, float3 minimum, float3 maximum)
{
    float3 extent = maximum - minimum;
    return float3(extent.x > 0.0 ? (p.x - minimum.x) / extent.x : 0.5,
                  extent.y > 0.0 ? (p.y - minimum.y) / extent.y : 0.5,
                  extent.z > 0.0 ? (p.z - minimum.z) / extent.z : 0.5);
}

#endif
