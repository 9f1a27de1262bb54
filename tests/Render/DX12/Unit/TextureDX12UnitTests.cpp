/*
 * Checks the DX12 texture, descriptor and buffer helpers. For textures these pick the first
 * resource state, the optimised clear value and the shader-resource view dimension, and build
 * subresource indices and the native resource description. Other helpers step descriptor handles,
 * choose buffer heap types and compute mapped read ranges. Table-driven tests list inputs with
 * expected outputs and print the differing case on failure.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(TextureDX12UnitTest, GpuOnlyTexturesAskedForStateZeroStartAsTheirUsageIsFirstUsed)
{
    struct Case {
        MemoryType memoryType;
        TextureUsage usage;
        TextureState requested;
        TextureState expected;
    };
    // Only GPU-only textures requested in Common change. Render-target usages start as
    // RenderTarget, depth-stencil as DepthWrite, and shader-resource or unordered-access ones as
    // CopyDest. A requested ShaderResource state is kept, as is Common for an upload texture.
    const std::vector<Case> cases{
        {MemoryType::GpuOnly, TextureUsage::RenderTarget, TextureState::Common, TextureState::RenderTarget},
        {MemoryType::GpuOnly, TextureUsage::RenderTargetOnly, TextureState::Common, TextureState::RenderTarget},
        {MemoryType::GpuOnly, TextureUsage::RenderTargetUnorderedAccess, TextureState::Common,
         TextureState::RenderTarget},
        {MemoryType::GpuOnly, TextureUsage::DepthStencil, TextureState::Common, TextureState::DepthWrite},
        {MemoryType::GpuOnly, TextureUsage::ShaderResource, TextureState::Common, TextureState::CopyDest},
        {MemoryType::GpuOnly, TextureUsage::UnorderedAccess, TextureState::Common, TextureState::CopyDest},
        {MemoryType::GpuOnly, TextureUsage::RenderTarget, TextureState::ShaderResource, TextureState::ShaderResource},
        {MemoryType::Upload, TextureUsage::RenderTarget, TextureState::Common, TextureState::Common},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetInitialTextureStateDX12(c.memoryType, c.usage, c.requested), c.expected)
            << static_cast<int>(c.usage);
    }
}

TEST(TextureDX12UnitTest, ClearValuesForRenderTargetsAndDepth)
{
    TextureDescription depth;
    depth.format = Format::D32Float;
    depth.usage = TextureUsage::DepthStencil;
    // The doubles are narrowed to float; 0.5 is exact, so equality holds.
    depth.clearDepth = 0.5;
    depth.clearStencil = 7;
    const auto depthValue = GetClearValueDX12(depth);
    ASSERT_TRUE(depthValue);
    EXPECT_EQ(depthValue->Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(depthValue->DepthStencil.Depth, 0.5f);
    EXPECT_EQ(depthValue->DepthStencil.Stencil, 7);

    // The same description without depth-stencil usage gets no clear value.
    depth.usage = TextureUsage::ShaderResource;
    EXPECT_FALSE(GetClearValueDX12(depth));

    TextureDescription color;
    color.format = Format::RGBA8Unorm;
    color.usage = TextureUsage::RenderTarget;
    color.clearColor = {0.25, 0.5, 0.75, 1.0};
    const auto colorValue = GetClearValueDX12(color);
    ASSERT_TRUE(colorValue);
    EXPECT_EQ(colorValue->Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(colorValue->Color[0], 0.25f);
    EXPECT_EQ(colorValue->Color[3], 1.0f);
}

TEST(TextureDX12UnitTest, ViewDimensions)
{
    struct Case {
        TextureDimension dimension;
        bool isArray;
        int32_t samples;
        D3D12_SRV_DIMENSION expected;
    };
    // With 4 samples the 2D cases pick the multisampled views, isArray picks the ARRAY variants,
    // and a dimension value outside the listed ones yields UNKNOWN.
    const std::vector<Case> cases{
        {TextureDimension::Texture1D, false, 1, D3D12_SRV_DIMENSION_TEXTURE1D},
        {TextureDimension::Texture1D, true, 1, D3D12_SRV_DIMENSION_TEXTURE1DARRAY},
        {TextureDimension::Texture2D, false, 1, D3D12_SRV_DIMENSION_TEXTURE2D},
        {TextureDimension::Texture2D, true, 1, D3D12_SRV_DIMENSION_TEXTURE2DARRAY},
        {TextureDimension::Texture2D, false, 4, D3D12_SRV_DIMENSION_TEXTURE2DMS},
        {TextureDimension::Texture2D, true, 4, D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY},
        {TextureDimension::Texture3D, false, 1, D3D12_SRV_DIMENSION_TEXTURE3D},
        {static_cast<TextureDimension>(3), false, 1, D3D12_SRV_DIMENSION_UNKNOWN},
    };
    for (const Case& c : cases) {
        TextureDescription description;
        description.dimension = c.dimension;
        description.isArray = c.isArray;
        description.sampleCount = c.samples;
        EXPECT_EQ(GetShaderResourceViewDimensionDX12(description), c.expected) << static_cast<int>(c.dimension);
    }
}

TEST(TextureDX12UnitTest, SubresourcesExistOrThrow)
{
    // The index is mip + slice * mipLevels, so mip 1 of slice 2 with 3 mips gives 1 + 2 * 3 = 7.
    // The last argument is the slice count.
    EXPECT_EQ(GetSubresourceIndexDX12({1, 2}, 3, 4), 7u);
    EXPECT_EQ(GetSubresourceIndexDX12({0, 0}, 1, 1), 0u);
    // Mip 3 with 3 mips, and slice 4 with 4 slices, are each one past the end and throw.
    EXPECT_THAT([] { GetSubresourceIndexDX12({3, 0}, 3, 4); },
                ThrowsMessage<Exception>(HasSubstr("has no mip level 3 of slice 0")));
    EXPECT_THAT([] { GetSubresourceIndexDX12({0, 4}, 3, 4); },
                ThrowsMessage<Exception>(HasSubstr("has no mip level 0 of slice 4")));
}

TEST(TextureDX12UnitTest, NativeDescriptionsKeepSixteenBitFieldsWhole)
{
    TextureDescription description;
    description.format = Format::RGBA8Unorm;
    description.width = 16384;
    description.height = 2;
    // 65535 is the largest value of the 16-bit DepthOrArraySize, so it must arrive without
    // truncation.
    description.depthOrArraySize = 65535;
    description.isArray = true;
    description.mipLevels = 3;
    const D3D12_RESOURCE_DESC desc = GetTextureResourceDescDX12(description);
    EXPECT_EQ(desc.Width, 16384u);
    EXPECT_EQ(desc.DepthOrArraySize, 65535);
    EXPECT_EQ(desc.MipLevels, 3);
    EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_TEXTURE2D);
}

TEST(DescriptorRangeDX12UnitTest, HandlesStepByTheIncrementAndNoHandleStaysNone)
{
    // The handle is base + increment * index, 1000 + 32 * 3 = 1096. A zero base means no handle
    // and stays zero for any index.
    EXPECT_EQ(GetDescriptorHandleDX12(1000, 32, 0), 1000u);
    EXPECT_EQ(GetDescriptorHandleDX12(1000, 32, 3), 1096u);
    EXPECT_EQ(GetDescriptorHandleDX12(0, 32, 3), 0u);
}

TEST(BufferDX12UnitTest, BuffersOfUnknownMemoryTypesAreGpuOnly)
{
    EXPECT_EQ(GetBufferHeapTypeDX12(MemoryType::GpuOnly), D3D12_HEAP_TYPE_DEFAULT);
    EXPECT_EQ(GetBufferHeapTypeDX12(MemoryType::Upload), D3D12_HEAP_TYPE_UPLOAD);
    EXPECT_EQ(GetBufferHeapTypeDX12(MemoryType::ReadBack), D3D12_HEAP_TYPE_READBACK);
    // An unlisted memory type maps to the default heap.
    EXPECT_EQ(GetBufferHeapTypeDX12(static_cast<MemoryType>(7)), D3D12_HEAP_TYPE_DEFAULT);
}

TEST(BufferDX12UnitTest, MapReadRangesEndPastTwoGibibytesWithoutWrapping)
{
    constexpr uint64_t kBufferSize = 3ull << 30;
    constexpr int32_t kOffset = 2147483392; // the last multiple of 256 below 2^31
    // The end, 2147483392 + 1024 = 2147484416, lies past 2^31, so the sum must not be done in
    // 32-bit signed arithmetic.
    const D3D12_RANGE range = GetMapReadRangeDX12(kBufferSize, kOffset, 1024);
    EXPECT_EQ(range.Begin, static_cast<SIZE_T>(kOffset));
    EXPECT_EQ(range.End, static_cast<SIZE_T>(2147484416ull));
    // A size of zero reads from the offset to the end of the buffer.
    const D3D12_RANGE rest = GetMapReadRangeDX12(kBufferSize, kOffset, 0);
    EXPECT_EQ(rest.End, static_cast<SIZE_T>(kBufferSize));
    const D3D12_RANGE small = GetMapReadRangeDX12(1024, 256, 64);
    EXPECT_EQ(small.Begin, 256u);
    EXPECT_EQ(small.End, 320u);
}

} // namespace
} // namespace ko::render
