/*
 * Table lookups for render enums: bytes per texel for each Format, the primitive class for each
 * topology, and the shader-model target prefix for each shader type. Each table is indexed by the
 * enum's numeric value, so its entries must stay in enum order. Out-of-range values fail through
 * KO_FAIL. A full mip chain length comes from the largest dimension. A graphics pipeline's vertex
 * size is its explicit stride or, failing that, the end of its farthest input element.
 */
#include <PluginBase/Render/RenderTypes.h>

#include <PluginBase/Exception.h>

#include <algorithm>
#include <array>
#include <bit>

namespace ko::render {
namespace {

// Its length is kFormatCount, so adding a Format without an entry does not compile. The Unknown
// entry only fills index 0, because GetFormatSizeInBytes rejects Unknown before reading the table.
constexpr std::array<uint8_t, kFormatCount> kFormatSizes{
    0,                   // Unknown
    16, 16, 16,          // RGBA32Float, RGBA32Uint, RGBA32Sint
    12,                  // RGB32Float
    8,  8,  8,  8, 8,    // RGBA16Float, RGBA16Unorm, RGBA16Uint, RGBA16Snorm, RGBA16Sint
    8,  8,  8,           // RG32Float, RG32Uint, RG32Sint
    4,  4,  4,  4, 4,    // RGBA8Unorm, RGBA8UnormSrgb, RGBA8Uint, RGBA8Snorm, RGBA8Sint
    4,  4,  4,  4, 4,    // RG16Float, RG16Unorm, RG16Uint, RG16Snorm, RG16Sint
    4,  4,  4,  4, 4, 4, // D32Float, R32Float, R32Uint, R32Sint, D24UnormS8Uint, X24G8Uint
    2,  2,  2,  2, 2, 2, // R16Float, D16Unorm, R16Unorm, R16Uint, R16Snorm, R16Sint
    1,  1,  1,  1, 1,    // R8Unorm, R8Uint, R8Snorm, R8Sint, A8Unorm
    4,  4,               // BGRA8Unorm, BGRA8UnormSrgb
    2,                   // RG8Unorm
};

// Undefined is treated as a triangle topology.
constexpr std::array<PrimitiveTopologyType, 6> kTopologyTypes{
    PrimitiveTopologyType::Triangle, // Undefined
    PrimitiveTopologyType::Point,    // PointList
    PrimitiveTopologyType::Line,     // LineList
    PrimitiveTopologyType::Line,     // LineStrip
    PrimitiveTopologyType::Triangle, // TriangleList
    PrimitiveTopologyType::Triangle, // TriangleStrip
};

// Entries follow the ShaderType values in order.
constexpr std::array<const char*, 3> kTargetPrefixes{"vs_", "ps_", "cs_"};

} // namespace

uint32_t GetFormatSizeInBytes(Format format)
{
    const auto value = static_cast<uint32_t>(format);
    if (format == Format::Unknown) {
        KO_FAIL("Failed to get size of Format::Unknown");
    }
    // The value is unsigned, so a negative enum value wraps to a large number and also fails here.
    if (value >= kFormatSizes.size()) {
        KO_FAIL("Failed to get format size for the value of {}", value);
    }
    return kFormatSizes[value];
}

uint32_t GetFullMipLevelCount(uint32_t width, uint32_t height, uint32_t depth)
{
    // The count is the bit width of the largest dimension. For 1920x1080x1, 1920 needs 11 bits,
    // giving 11 levels from 1920 down to 1. If all three dimensions are 0, the result is 0.
    return static_cast<uint32_t>(std::bit_width(std::max({width, height, depth})));
}

PrimitiveTopologyType GetPrimitiveTopologyType(PrimitiveTopology topology)
{
    const auto value = static_cast<uint32_t>(topology);
    // The unsigned cast also makes negative values fail.
    if (value >= kTopologyTypes.size()) {
        KO_FAIL("Failed to get primitive topology type of primitive topology of {}", static_cast<int32_t>(topology));
    }
    return kTopologyTypes[value];
}

std::string GetTargetPrefixForShaderType(ShaderType type)
{
    const auto value = static_cast<uint32_t>(type);
    if (value >= kTargetPrefixes.size()) {
        KO_FAIL("Failed to get target prefix for shader type {}", static_cast<int32_t>(type));
    }
    return kTargetPrefixes[value];
}

int32_t GraphicsPipelineStateDescription::GetVertexSize() const
{
    // An explicit stride of 1 or more wins. Otherwise the size is the farthest byte any element
    // reaches. For example, RGBA32Float at offset 0 (16 bytes) and RG32Float at offset 16 (8
    // bytes) give 24. With no elements the size is 0.
    if (stride >= 1) {
        return stride;
    }
    uint32_t size = 0;
    for (const InputElement& element : inputElements) {
        size = std::max(size, element.alignedByteOffset + GetFormatSizeInBytes(element.format));
    }
    return static_cast<int32_t>(size);
}

} // namespace ko::render
