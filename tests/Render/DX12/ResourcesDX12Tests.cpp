/*
 * Tests the creation of buffers, textures and descriptor heaps on the Direct3D 12 device supplied
 * by the DX12Test fixture. Buffers are checked for nested mapping and for the read-back counter.
 * Textures are checked for supported formats and footprints, and for how their descriptions become
 * native ones. The texture tests also cover which descriptions are refused before the native call
 * and the start state each usage forces. Heaps are checked for best-fit range handout. Objects
 * come from the device's generic interface and are cast to the DX12 classes to reach native
 * details.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::BufferDX12;
using render::DescriptorHeapType;
using render::DescriptorRangeDX12;
using render::Format;
using render::MemoryType;
using render::TextureDescription;
using render::TextureDX12;
using render::TextureState;
using render::TextureUsage;

using ResourcesDX12Test = DX12Test;

TEST_F(ResourcesDX12Test, BuffersOfEveryHeapTypeMapNestedAndKeepTheirBytes)
{
    // Counts the read-back buffers the device has made.
    const uint64_t countBefore = GetDevice().mReadBackBufferCount;
    // Upload heaps start readable and read-back heaps as copy destinations, as Direct3D 12 requires.
    for (auto [memoryType, state] : {std::pair{MemoryType::Upload, render::BufferState::GenericRead},
                                     std::pair{MemoryType::ReadBack, render::BufferState::CopyDest}}) {
        auto buffer = GetDevice().CreateBuffer("Mapped", 256, memoryType, {render::BufferUsage::Storage}, state,
                                               render::BufferFlags::None);
        auto& native = dynamic_cast<BufferDX12&>(*buffer);
        // Map(0, 0) and Map(16, 16) both return the buffer's base, not the base plus the offset.
        // The second call only raises the map count to 2.
        auto* bytes = static_cast<uint8_t*>(buffer->Map(0, 0));
        auto* again = static_cast<uint8_t*>(buffer->Map(16, 16));
        EXPECT_EQ(bytes, again);
        for (int i = 0; i < 256; ++i) {
            bytes[i] = static_cast<uint8_t>(i);
        }
        // One Unmap leaves the count at 1. The buffer is therefore still mapped, and CheckUnmapped
        // throws.
        buffer->Unmap();
        EXPECT_EQ(native.GetMapCount(), 1);
        EXPECT_THAT([&] { native.CheckUnmapped(); },
                    ThrowsMessage<Exception>(HasSubstr("The buffer Mapped must be unmapped.")));
        buffer->Unmap();
        native.CheckUnmapped();
        // Mapping again after a full unmap sees the bytes written earlier, so read[200] is 200.
        const auto* read = static_cast<const uint8_t*>(buffer->Map(0, 256));
        EXPECT_EQ(read[200], 200);
        buffer->Unmap();
        // Unmapping at count 0 throws, and the count stays at 0.
        EXPECT_THAT([&] { buffer->Unmap(); }, ThrowsMessage<Exception>(HasSubstr("The buffer Mapped is not mapped.")));
        EXPECT_EQ(native.GetMapCount(), 0);
    }
    // Two buffers were made, but only the read-back one counts. That buffer has already been
    // destroyed, so the counter records creations, not live buffers.
    EXPECT_EQ(GetDevice().mReadBackBufferCount, countBefore + 1);

    auto gpuOnly = GetDevice().CreateBuffer("GpuOnly", 1024, MemoryType::GpuOnly, {render::BufferUsage::Storage},
                                            render::BufferState::UnorderedAccess,
                                            render::BufferFlags::AllowUnorderedAccess);
    // A GPU-only buffer still has a nonzero GPU virtual address.
    EXPECT_NE(dynamic_cast<BufferDX12&>(*gpuOnly).GetGPUVirtualAddress(), 0u);
}

TEST_F(ResourcesDX12Test, FailedBuffersAreNotCounted)
{
    const uint64_t countBefore = GetDevice().mReadBackBufferCount;
    // Both creations throw, one for its flags value and one for its size of 0. Neither moves the
    // counter, so only successful creations count.
    EXPECT_THROW(GetDevice().CreateBuffer("Bad", 64, MemoryType::ReadBack, {}, render::BufferState::CopyDest,
                                          static_cast<render::BufferFlags>(3)),
                 Exception);
    EXPECT_THROW(GetDevice().CreateBuffer("Empty", 0, MemoryType::ReadBack, {}, render::BufferState::CopyDest,
                                          render::BufferFlags::None),
                 Exception);
    EXPECT_EQ(GetDevice().mReadBackBufferCount, countBefore);
}

TEST_F(ResourcesDX12Test, TexturesOfEverySupportedFormat)
{
    int made = 0;
    // Value 0 is skipped, and every other Format is tried.
    for (int value = 1; value < render::kFormatCount; ++value) {
        const auto format = static_cast<Format>(value);
        const bool depth = render::IsDepthFormatDX12(format);
        // Brace initialization sets Format to the native format and zeroes the support fields,
        // which CheckFeatureSupport then fills.
        D3D12_FEATURE_DATA_FORMAT_SUPPORT support{render::GetFormatDX12(format)};
        // Formats the runtime cannot use as a 2D texture are skipped rather than failed. So are
        // depth formats it cannot use for depth-stencil.
        if (FAILED(GetDevice().GetNativeDevice()->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support,
                                                                      sizeof(support))) ||
            (support.Support1 & D3D12_FORMAT_SUPPORT1_TEXTURE2D) == 0 ||
            (depth && (support.Support1 & D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL) == 0)) {
            continue;
        }
        TextureDescription description;
        description.format = format;
        description.width = 16;
        description.height = 8;
        description.usage = depth ? TextureUsage::DepthStencil : TextureUsage::ShaderResource;
        auto texture = GetDevice().CreateTexture("Format", description, MemoryType::GpuOnly, TextureState::Common);
        // Common was requested, yet depth textures start in DepthWrite and all others in CopyDest.
        EXPECT_EQ(texture->mCurrentState, depth ? TextureState::DepthWrite : TextureState::CopyDest) << value;
        ++made;
    }
    // At least 31 formats must get past the support checks.
    EXPECT_GT(made, 30);
}

TEST_F(ResourcesDX12Test, ArraysMipsAndFootprints)
{
    TextureDescription description;
    description.format = Format::RGBA8Unorm;
    description.width = 100;
    description.height = 30;
    description.depthOrArraySize = 3;
    description.isArray = true;
    description.mipLevels = 3;
    auto texture = GetDevice().CreateTexture("Array", description, MemoryType::GpuOnly, TextureState::CopyDest);
    // The argument is {mip, slice}: mip 1 of slice 2, the last slice.
    const render::Footprint mip1 = texture->GetFootprint({1, 2});
    EXPECT_EQ(mip1.width, 50u);
    EXPECT_EQ(mip1.height, 15u);
    EXPECT_EQ(mip1.depth, 1u);
    // Rows are padded to multiples of 256 bytes. Mip 1 is 50 texels × 4 bytes = 200, padded to
    // 256; mip 0 is 400, padded to 512.
    EXPECT_EQ(mip1.rowPitch, 256u);
    // The last row is not padded: 14 rows of 256 bytes plus 200 gives 3784.
    EXPECT_EQ(mip1.totalBytes, 256u * 14 + 200);
    EXPECT_EQ(texture->GetFootprint({0, 0}).rowPitch, 512u);
    // With 3 mips and 3 slices, index 3 is out of range for either one.
    EXPECT_THROW(texture->GetFootprint({3, 0}), Exception);
    EXPECT_THROW(texture->GetFootprint({0, 3}), Exception);
    EXPECT_EQ(dynamic_cast<TextureDX12&>(*texture).GetShaderResourceViewDimension(),
              D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
}

// The description goes to the native call as Direct3D 12 reads it: the low 16 bits of the depth or
// array size and of the mip levels, 0 mip levels for a full chain; a 3D texture's array flag changes
// nothing. A texture that is neither 3D nor an array has one slice. Its views see what was made.
TEST_F(ResourcesDX12Test, DescriptionsAreMadeAsDirect3D12ReadsThem)
{
    // Eight descriptors, because each of the four textures below writes two views.
    auto resources = GetDevice().CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 8);
    auto range = resources->GetDescriptorRange(8);
    int32_t view = 0;
    const auto make = [&](render::TextureDimension dimension, int32_t depth, bool isArray, int32_t mipLevels) {
        TextureDescription description;
        description.dimension = dimension;
        description.format = Format::RGBA8Unorm;
        description.width = 8;
        description.height = 8;
        description.depthOrArraySize = depth;
        description.isArray = isArray;
        description.mipLevels = mipLevels;
        description.usage = TextureUsage::UnorderedAccess;
        auto texture = GetDevice().CreateTexture("Read", description, MemoryType::GpuOnly, TextureState::Common);
        // view is captured by reference, so each texture takes the next two slots, filling 0 to 7.
        GetDevice().CreateTextureView(range.get(), view++, texture.get());
        GetDevice().CreateUnorderedAccessTextureView(range.get(), view++, texture.get());
        return texture;
    };

    // Mip levels of 0 on an 8x8 texture give the full chain 8, 4, 2, 1. Mip 3 is one texel wide,
    // and mip 4 does not exist.
    auto fullChain = make(render::TextureDimension::Texture2D, 1, false, 0);
    EXPECT_EQ(fullChain->GetFootprint({3, 0}).width, 1u);
    EXPECT_THROW(fullChain->GetFootprint({4, 0}), Exception);

    // The texture is neither 3D nor an array, so the depth of 4 is dropped and only slice 0
    // exists.
    auto single = make(render::TextureDimension::Texture2D, 4, false, 1);
    EXPECT_EQ(single->GetFootprint({0, 0}).depth, 1u);
    EXPECT_THROW(single->GetFootprint({0, 1}), Exception);

    // isArray is ignored for 3D textures: the 4 stays a depth, and the view is a 3D one.
    auto volume = make(render::TextureDimension::Texture3D, 4, true, 1);
    EXPECT_EQ(volume->GetFootprint({0, 0}).depth, 4u);
    EXPECT_EQ(dynamic_cast<TextureDX12&>(*volume).GetShaderResourceViewDimension(), D3D12_SRV_DIMENSION_TEXTURE3D);

    // 65538 keeps two slices, 65538 mip levels two mips.
    auto truncated = make(render::TextureDimension::Texture2D, 65538, true, 65538);
    // Mip 1 of an 8-wide texture is 4 wide. Slice 2 and mip 2 lie past the two that are kept.
    EXPECT_EQ(truncated->GetFootprint({1, 1}).width, 4u);
    EXPECT_THROW(truncated->GetFootprint({0, 2}), Exception);
    EXPECT_THROW(truncated->GetFootprint({2, 0}), Exception);
}

// What Direct3D 12 refuses, and vkd3d would hand to Vulkan as it is, is refused before the call. The
// 2D textures are arrays.
TEST_F(ResourcesDX12Test, DescriptionsDirect3D12RefusesAreRefusedBeforeTheNativeCall)
{
    struct Case {
        render::TextureDimension dimension;
        int32_t width;
        int32_t depth;
        int32_t mipLevels;
        const char* message;
    };
    // The low 16 bits of 65536 and of -65536 are 0. 2049 exceeds the 2048 limit on array size and
    // on 3D depth, and 16385 exceeds the 16384 side limit. An 8x8 texture allows at most 4 mips,
    // so 5, 65541 (low bits 5) and -1 (low bits 65535) are all refused.
    const Case cases[] = {
        {render::TextureDimension::Texture3D, 8, 65536, 1,
         "\"Texture \"Refused\" cannot be 8x8x0 with 1 mip levels on Direct3D 12: the low 16 bits of its depth or "
         "array size are 0\""},
        {render::TextureDimension::Texture2D, 8, -65536, 1, "the low 16 bits of its depth or array size are 0"},
        {render::TextureDimension::Texture2D, 8, 2049, 1, "it is larger than a Direct3D 12 texture can be"},
        {render::TextureDimension::Texture2D, 16385, 1, 1, "it is larger than a Direct3D 12 texture can be"},
        {render::TextureDimension::Texture3D, 8, 2049, 1, "it is larger than a Direct3D 12 texture can be"},
        {render::TextureDimension::Texture2D, 8, 1, 5, "the mip levels end at one texel along the largest side"},
        {render::TextureDimension::Texture2D, 8, 1, 65541, "the mip levels end at one texel along the largest side"},
        {render::TextureDimension::Texture2D, 8, 1, -1, "the mip levels end at one texel along the largest side"},
    };
    for (const Case& c : cases) {
        TextureDescription description;
        description.dimension = c.dimension;
        description.format = Format::RGBA8Unorm;
        description.width = c.width;
        description.height = 8;
        description.depthOrArraySize = c.depth;
        // Only the 2D cases are arrays, so their depth counts as an array size.
        description.isArray = c.dimension == render::TextureDimension::Texture2D;
        description.mipLevels = c.mipLevels;
        EXPECT_THAT(
            [&] { GetDevice().CreateTexture("Refused", description, MemoryType::GpuOnly, TextureState::Common); },
            ThrowsMessage<Exception>(HasSubstr(c.message)))
            << c.width << " " << c.depth << " " << c.mipLevels;
    }
}

TEST_F(ResourcesDX12Test, RenderTargetsStartAsRenderTargetsAndWrapOnlyWithTheirFormat)
{
    TextureDescription description;
    description.format = Format::RGBA16Float;
    description.width = 32;
    description.height = 32;
    description.usage = TextureUsage::RenderTarget;
    description.clearColor = {0, 0, 0, 1};
    auto texture = GetDevice().CreateTexture("Target", description, MemoryType::GpuOnly, TextureState::Common);
    // Render-target usage overrides the requested Common start state.
    EXPECT_EQ(texture->mCurrentState, TextureState::RenderTarget);

    // The ComPtr holds its own reference, so the native resource can be wrapped again
    // independently of texture.
    Microsoft::WRL::ComPtr<ID3D12Resource> resource = dynamic_cast<TextureDX12&>(*texture).GetNativeResource();
    EXPECT_THAT(
        [&] {
            // Wrapping checks the requested Format against the resource's own format, so RGBA8
            // against an RGBA16Float resource throws.
            TextureDX12(*GetDevice().GetNativeDevice(), "Wrong", resource, Format::RGBA8Unorm, TextureState::Common,
                        {});
        },
        ThrowsMessage<Exception>(HasSubstr("Unexpected texture format")));
    const TextureDX12 wrapped(*GetDevice().GetNativeDevice(), "Wrapped", resource, Format::RGBA16Float,
                              TextureState::Common, {0, 0, 0, 1});
    // The wrapper is given no description, yet it reports the 32 width and render-target usage.
    // Its start state follows that usage, not the Common passed in.
    EXPECT_EQ(wrapped.mDescription.width, 32);
    EXPECT_EQ(wrapped.mDescription.usage, TextureUsage::RenderTarget);
    EXPECT_EQ(wrapped.mCurrentState, TextureState::RenderTarget);

    TextureDescription depth;
    depth.format = Format::D24UnormS8Uint;
    depth.width = 32;
    depth.height = 32;
    depth.usage = TextureUsage::DepthStencil;
    depth.clearDepth = 1.0;
    auto depthTexture = GetDevice().CreateTexture("Depth", depth, MemoryType::GpuOnly, TextureState::Common);
    // Depth-stencil usage likewise starts in DepthWrite.
    EXPECT_EQ(depthTexture->mCurrentState, TextureState::DepthWrite);
}

TEST_F(ResourcesDX12Test, HeapsHandOutRangesBestFit)
{
    struct Case {
        DescriptorHeapType type;
        bool shaderVisible;
    };
    for (const Case& c : {Case{DescriptorHeapType::CbvSrvUav, true}, Case{DescriptorHeapType::RenderTarget, false},
                          Case{DescriptorHeapType::DepthStencil, false}, Case{DescriptorHeapType::Sampler, true}}) {
        // The 24 descriptors split into three ranges of 8, at offsets 0, 8 and 16.
        auto heap = GetDevice().CreateDescriptorHeap("Heap", c.type, 24);
        auto first = heap->GetDescriptorRange(8);
        auto middle = heap->GetDescriptorRange(8);
        auto last = heap->GetDescriptorRange(8);
        auto& range = dynamic_cast<DescriptorRangeDX12&>(*middle);
        // Of these four types, only CBV/SRV/UAV and sampler heaps are expected to give a nonzero
        // GPU handle.
        EXPECT_EQ(range.GetGPUHandle(0).ptr != 0, c.shaderVisible);
        EXPECT_EQ(range.GetCPUHandle(1).ptr - range.GetCPUHandle(0).ptr,
                  dynamic_cast<render::DescriptorHeapDX12&>(*heap).GetHandleIncrement());
        // Indices run from 0 to 7, so 8 and -1 both throw.
        EXPECT_THROW(range.GetCPUHandle(8), Exception);
        EXPECT_THROW(range.GetGPUHandle(-1), Exception);
        // Freeing the middle range leaves an 8-slot hole at offset 8. The next request for 8 fits
        // it exactly and gets first index 8.
        middle.reset();
        auto again = heap->GetDescriptorRange(8);
        EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*again).GetFirst(), 8);
    }

    auto samplers = GetDevice().CreateDescriptorHeap("Samplers", DescriptorHeapType::Sampler, 128);
    // A request for 129 descriptors cannot fit in a 128-descriptor heap, so it throws.
    EXPECT_THAT([&] { samplers->GetDescriptorRange(129); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get range of size 129")));
    // A type value of 4, outside the four used above, is refused when the heap is created.
    EXPECT_THAT([&] { GetDevice().CreateDescriptorHeap("Bad", static_cast<DescriptorHeapType>(4), 8); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get the DX12 descriptor heap type for the value of 4")));
}

} // namespace
} // namespace ko::test
