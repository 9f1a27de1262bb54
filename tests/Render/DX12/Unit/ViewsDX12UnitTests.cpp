/*
 * Checks the functions that turn plug-in buffer, texture and sampler descriptions into D3D12 view
 * descriptor structs, with no device involved. Each test passes chosen values, often from a table
 * of cases, and compares fields of the returned struct. Input that would put a view outside its
 * buffer, or that names a value the mapping lacks, must throw an Exception. Constant buffer cases
 * show a 256-byte rule: offsets must already be multiples of 256 and sizes are rounded up to one.
 * Raw buffer views count 4-byte words and structured ones count elements of the given stride.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ViewsDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A nonzero base address, so an offset added to it shows up in BufferLocation instead of being
// lost against zero.
constexpr D3D12_GPU_VIRTUAL_ADDRESS kAddress = 0x10000;

TEST(ViewsDX12UnitTest, ConstantBufferViewsStartAlignedAndSpanWholeAlignedBlocksInsideTheBuffer)
{
    // One accepted constant buffer view. A size of 0 asks for the rest of the buffer after the
    // offset, and any other size is rounded up to a multiple of 256. For example 1024 − 256 = 768,
    // 100 becomes 256, and 1024 stays 1024. expectedSize is the SizeInBytes that should result.
    struct Case {
        uint64_t bufferSize;
        int32_t offset;
        int32_t size;
        UINT expectedSize;
    };
    const std::vector<Case> cases{
        {1024, 256, 0, 768}, // to the end
        {1024, 0, 100, 256}, // rounded up
        {1024, 768, 256, 256},
        {1024, 0, 1024, 1024},
    };
    for (const Case& c : cases) {
        const D3D12_CONSTANT_BUFFER_VIEW_DESC desc =
            GetConstantBufferViewDescDX12(kAddress, c.bufferSize, c.offset, c.size);
        // The offset is added as given, with no rounding; an unaligned offset is refused below
        // instead.
        EXPECT_EQ(desc.BufferLocation, kAddress + static_cast<uint64_t>(c.offset)) << c.offset;
        EXPECT_EQ(desc.SizeInBytes, c.expectedSize) << c.offset << " " << c.size;
    }

    // A negative size is reported with its value as passed, not converted to a huge UINT.
    EXPECT_THAT([] { GetConstantBufferViewDescDX12(kAddress, 1024, 0, -1); },
                ThrowsMessage<Exception>(HasSubstr("\"DX12 CBV size size -1 doesn't fit in UINT.\"")));
    // Each of these must throw. An offset of −256, widened to 64 bits unsigned, lies far past any
    // buffer. 768 with 257 rounds up to 512 bytes and ends at 1280, past 1024. In a 1000-byte
    // buffer the 232 bytes after 768 round up to 256 and end at 1024, past 1000.
    struct Refused {
        uint64_t bufferSize;
        int32_t offset;
        int32_t size;
    };
    const std::vector<Refused> refused{
        {1024, -256, 256}, // sign-extended below the buffer
        {1024, 100, 256},  // unaligned
        {1024, 1024, 0},   // at the end
        {1024, 768, 257},  // rounded past the end
        {1000, 768, 0},    // the rest rounds past the end
    };
    for (const Refused& r : refused) {
        EXPECT_THROW(GetConstantBufferViewDescDX12(kAddress, r.bufferSize, r.offset, r.size), Exception)
            << r.offset << " " << r.size;
    }
}

TEST(ViewsDX12UnitTest, BufferViewsAreRawWithoutStrideAndStructuredWithOne)
{
    // With stride 0 the view is raw and counts 4-byte words: 4 + 252 = 256 words are exactly the
    // 1024 bytes.
    const D3D12_SHADER_RESOURCE_VIEW_DESC raw = GetBufferShaderResourceViewDescDX12(1024, 4, 252, 0);
    EXPECT_EQ(raw.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(raw.ViewDimension, D3D12_SRV_DIMENSION_BUFFER);
    EXPECT_EQ(raw.Shader4ComponentMapping, static_cast<UINT>(D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING));
    EXPECT_EQ(raw.Buffer.FirstElement, 4u);
    EXPECT_EQ(raw.Buffer.NumElements, 252u);
    EXPECT_EQ(raw.Buffer.StructureByteStride, 0u);
    EXPECT_EQ(raw.Buffer.Flags, D3D12_BUFFER_SRV_FLAG_RAW);

    // With a stride the view is structured, with no format and the stride as element size: (1 +
    // 63) × 16 = 1024 bytes, again the whole buffer.
    const D3D12_SHADER_RESOURCE_VIEW_DESC structured = GetBufferShaderResourceViewDescDX12(1024, 1, 63, 16);
    EXPECT_EQ(structured.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(structured.Buffer.StructureByteStride, 16u);
    EXPECT_EQ(structured.Buffer.Flags, D3D12_BUFFER_SRV_FLAG_NONE);

    // Unordered access views follow the same raw or structured choice by stride, with the counter
    // offset left at 0.
    const D3D12_UNORDERED_ACCESS_VIEW_DESC rawAccess = GetBufferUnorderedAccessViewDescDX12(1024, 0, 256, 0);
    EXPECT_EQ(rawAccess.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(rawAccess.ViewDimension, D3D12_UAV_DIMENSION_BUFFER);
    EXPECT_EQ(rawAccess.Buffer.Flags, D3D12_BUFFER_UAV_FLAG_RAW);
    EXPECT_EQ(rawAccess.Buffer.CounterOffsetInBytes, 0u);
    const D3D12_UNORDERED_ACCESS_VIEW_DESC structuredAccess = GetBufferUnorderedAccessViewDescDX12(1024, 0, 64, 16);
    EXPECT_EQ(structuredAccess.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(structuredAccess.Buffer.StructureByteStride, 16u);
    EXPECT_EQ(structuredAccess.Buffer.Flags, D3D12_BUFFER_UAV_FLAG_NONE);
}

TEST(ViewsDX12UnitTest, BufferViewsMustLieInsideTheBuffer)
{
    // Both the shader resource and the unordered access builders must refuse every case. Negative
    // values would turn huge if widened to unsigned, and 257 raw words are 1028 bytes. (1 + 64) ×
    // 16 is 1040 bytes. INT32_MAX + 2 elements overflow a 32-bit sum, so the end of the view is
    // caught only if it is computed in a wider type.
    struct Case {
        int32_t firstElement;
        int32_t elementCount;
        int32_t stride;
    };
    const std::vector<Case> cases{
        {-1, 4, 0},         // sign-extended first element
        {0, -1, 16},        // negative count
        {0, 4, -16},        // negative stride
        {0, 257, 0},        // one word past the end
        {1, 64, 16},        // one element past the end
        {INT32_MAX, 2, 16}, // wraps in 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_THROW(GetBufferShaderResourceViewDescDX12(1024, c.firstElement, c.elementCount, c.stride), Exception)
            << c.firstElement << " " << c.elementCount << " " << c.stride;
        EXPECT_THROW(GetBufferUnorderedAccessViewDescDX12(1024, c.firstElement, c.elementCount, c.stride), Exception)
            << c.firstElement << " " << c.elementCount << " " << c.stride;
    }
}

// A 64×64 RGBA16Float description; the texture view tests vary only the dimension, array flag,
// depth or array size, mip count and sample count.
TextureDescription MakeTexture(TextureDimension dimension, bool isArray, int32_t depthOrArraySize, int32_t mipLevels,
                               int32_t sampleCount)
{
    TextureDescription description;
    description.dimension = dimension;
    description.format = Format::RGBA16Float;
    description.width = 64;
    description.height = 64;
    description.isArray = isArray;
    description.depthOrArraySize = depthOrArraySize;
    description.mipLevels = mipLevels;
    description.sampleCount = sampleCount;
    return description;
}

TEST(ViewsDX12UnitTest, TextureShaderResourceViewsCoverEveryMipAndSlice)
{
    // Shader resource views start at mip 0 and slice 0 and cover every mip and slice. A 2D array
    // of 6 slices and 3 mips gives ArraySize 6 and MipLevels 3.
    const auto array = GetTextureShaderResourceViewDescDX12(MakeTexture(TextureDimension::Texture2D, true, 6, 3, 1));
    EXPECT_EQ(array.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(array.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(array.Texture2DArray.ArraySize, 6u);
    EXPECT_EQ(array.Texture2DArray.MipLevels, 3u);
    EXPECT_EQ(array.Texture2DArray.FirstArraySlice, 0u);
    EXPECT_EQ(array.Texture2DArray.MostDetailedMip, 0u);

    const auto plain = GetTextureShaderResourceViewDescDX12(MakeTexture(TextureDimension::Texture2D, false, 1, 4, 1));
    EXPECT_EQ(plain.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(plain.Texture2D.MipLevels, 4u);

    const auto volume = GetTextureShaderResourceViewDescDX12(MakeTexture(TextureDimension::Texture3D, false, 8, 2, 1));
    EXPECT_EQ(volume.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE3D);
    EXPECT_EQ(volume.Texture3D.MipLevels, 2u);

    const auto lines = GetTextureShaderResourceViewDescDX12(MakeTexture(TextureDimension::Texture1D, true, 5, 2, 1));
    EXPECT_EQ(lines.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE1DARRAY);
    EXPECT_EQ(lines.Texture1DArray.ArraySize, 5u);
    EXPECT_EQ(lines.Texture1DArray.MipLevels, 2u);

    // A sample count above 1 picks the multisampled array dimension instead of the plain 2D array.
    const auto samples =
        GetTextureShaderResourceViewDescDX12(MakeTexture(TextureDimension::Texture2D, true, 4, 1, 4));
    EXPECT_EQ(samples.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY);
    EXPECT_EQ(samples.Texture2DMSArray.ArraySize, 4u);
}

TEST(ViewsDX12UnitTest, TextureUnorderedAccessViewsTakeMipZeroOfEverySlice)
{
    // With 4 samples and no array flag, the unordered access dimension is the multisampled 2D one.
    const auto samples =
        GetTextureUnorderedAccessViewDescDX12(MakeTexture(TextureDimension::Texture2D, false, 1, 1, 4));
    EXPECT_EQ(samples.ViewDimension, D3D12_UAV_DIMENSION_TEXTURE2DMS);

    // The 6-slice, 3-mip array gives one view of all 6 slices at mip 0 only.
    const auto array =
        GetTextureUnorderedAccessViewDescDX12(MakeTexture(TextureDimension::Texture2D, true, 6, 3, 1));
    EXPECT_EQ(array.ViewDimension, D3D12_UAV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(array.Texture2DArray.ArraySize, 6u);
    EXPECT_EQ(array.Texture2DArray.MipSlice, 0u);

    // For a volume, the depth of 8 becomes the W range, starting at slice 0.
    const auto volume =
        GetTextureUnorderedAccessViewDescDX12(MakeTexture(TextureDimension::Texture3D, false, 8, 1, 1));
    EXPECT_EQ(volume.ViewDimension, D3D12_UAV_DIMENSION_TEXTURE3D);
    EXPECT_EQ(volume.Texture3D.FirstWSlice, 0u);
    EXPECT_EQ(volume.Texture3D.WSize, 8u);

    const auto plain = GetTextureUnorderedAccessViewDescDX12(MakeTexture(TextureDimension::Texture2D, false, 1, 3, 1));
    EXPECT_EQ(plain.ViewDimension, D3D12_UAV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(plain.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
}

TEST(ViewsDX12UnitTest, UnsupportedTextureDimensionsAreRefused)
{
    // A dimension value the view builders do not handle; both must throw rather than return a
    // half-filled struct.
    const TextureDescription unknown = MakeTexture(static_cast<TextureDimension>(3), false, 1, 1, 1);
    EXPECT_THAT([&] { GetTextureShaderResourceViewDescDX12(unknown); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to create a texture view due to unsupported SRV diamension")));
    EXPECT_THAT([&] { GetTextureUnorderedAccessViewDescDX12(unknown); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to create a texture view due to unsupported UAV diamension")));
}

TEST(ViewsDX12UnitTest, RenderTargetAndDepthViewsAreMipZeroOfA2DTexture)
{
    // Even a 4-slice array with 3 mips gets a plain 2D render target view of mip 0; the array flag
    // and the mip count are not used.
    TextureDescription description = MakeTexture(TextureDimension::Texture2D, true, 4, 3, 1);
    const D3D12_RENDER_TARGET_VIEW_DESC target = GetRenderTargetViewDescDX12(description);
    EXPECT_EQ(target.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(target.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(target.Texture2D.MipSlice, 0u);

    // The depth view reads the same description with a depth format swapped in, and it sets no
    // flags.
    description.format = Format::D24UnormS8Uint;
    const D3D12_DEPTH_STENCIL_VIEW_DESC depth = GetDepthStencilViewDescDX12(description);
    EXPECT_EQ(depth.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(depth.ViewDimension, D3D12_DSV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(depth.Flags, D3D12_DSV_FLAG_NONE);
}

TEST(ViewsDX12UnitTest, SamplerFiltersAreComposedBelowAnisotropyTwo)
{
    struct Case {
        Filter min;
        Filter mag;
        Filter mip;
        int32_t maxAnisotropy;
        D3D12_FILTER expectedFilter;
        UINT expectedAnisotropy;
    };
    // Below anisotropy 2, min, mag and mip each pick point or linear on their own, and the cast
    // values are compared as they stand. From 8 up the filter no longer follows the three filters.
    // MaxAnisotropy passes 0, 1 and 8 through, and 64 is clamped to 16.
    const std::vector<Case> cases{
        {Filter::Linear, Filter::Linear, Filter::Linear, 1, static_cast<D3D12_FILTER>(0x15), 1},
        {Filter::Nearest, Filter::Nearest, Filter::Nearest, 0, D3D12_FILTER_MIN_MAG_MIP_POINT, 0},
        {Filter::Linear, Filter::Nearest, Filter::Nearest, 1, D3D12_FILTER_MIN_LINEAR_MAG_MIP_POINT, 1},
        {Filter::Nearest, Filter::Linear, Filter::Nearest, 1, D3D12_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT, 1},
        {Filter::Nearest, Filter::Nearest, Filter::Linear, 1, D3D12_FILTER_MIN_MAG_POINT_MIP_LINEAR, 1},
        {Filter::Nearest, Filter::Nearest, Filter::Nearest, 8, static_cast<D3D12_FILTER>(0x55), 8},
        {Filter::Nearest, Filter::Nearest, Filter::Nearest, 64, D3D12_FILTER_ANISOTROPIC, 16},
    };
    for (const Case& c : cases) {
        SamplerDescription description;
        description.minFilter = c.min;
        description.magFilter = c.mag;
        description.mipFilter = c.mip;
        description.maxAnisotropy = c.maxAnisotropy;
        const D3D12_SAMPLER_DESC desc = GetSamplerDescDX12(description);
        EXPECT_EQ(desc.Filter, c.expectedFilter) << c.maxAnisotropy;
        EXPECT_EQ(desc.MaxAnisotropy, c.expectedAnisotropy) << c.maxAnisotropy;
    }
}

TEST(ViewsDX12UnitTest, SamplerAddressesAndLevelsOfDetail)
{
    // Address modes map one to one. The other fields come back fixed: no LOD bias, a NEVER
    // comparison, a fixed LOD range and an all-zero border colour.
    SamplerDescription description;
    description.addressU = AddressMode::Wrap;
    description.addressV = AddressMode::Mirror;
    description.addressW = AddressMode::Clamp;
    const D3D12_SAMPLER_DESC desc = GetSamplerDescDX12(description);
    EXPECT_EQ(desc.AddressU, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
    EXPECT_EQ(desc.AddressV, D3D12_TEXTURE_ADDRESS_MODE_MIRROR);
    EXPECT_EQ(desc.AddressW, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(desc.MipLODBias, 0.0f);
    EXPECT_EQ(desc.ComparisonFunc, D3D12_COMPARISON_FUNC_NEVER);
    EXPECT_EQ(desc.MinLOD, 0.0f);
    EXPECT_EQ(desc.MaxLOD, 3.402823466e+38f);
    for (float channel : desc.BorderColor) {
        EXPECT_EQ(channel, 0.0f);
    }

    // An address mode value with no mapping is refused with its number in the message, even when
    // only V is wrong.
    description.addressV = static_cast<AddressMode>(3);
    EXPECT_THAT([&] { GetSamplerDescDX12(description); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 texture address mode for the value of 3")));
}

TEST(ViewsDX12UnitTest, AnInvalidFilterIsIgnoredWhenAnisotropicAndRefusedOtherwise)
{
    SamplerDescription description;
    // An unmapped min filter value. At anisotropy 16 it is ignored and the result is ANISOTROPIC;
    // at 1 the filter is built from it and the call throws.
    description.minFilter = static_cast<Filter>(7);
    description.maxAnisotropy = 16;
    EXPECT_EQ(GetSamplerDescDX12(description).Filter, D3D12_FILTER_ANISOTROPIC);
    description.maxAnisotropy = 1;
    EXPECT_THAT([&] { GetSamplerDescDX12(description); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 texture filter type for the value of 7")));
}

} // namespace
} // namespace ko::render
