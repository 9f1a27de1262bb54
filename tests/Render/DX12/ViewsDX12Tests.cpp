/*
 * Drives the view-creating calls of DeviceDX12 on the DX12 test device and checks what reaches the
 * native device. The first test makes heaps, ranges, a buffer, two textures and a sampler, then
 * issues each view call once. It compares the recorded call names, destination CPU handles,
 * resources and descriptor fields in the order the calls were made. The second test checks that an
 * index outside a range, a null range and a null buffer are refused with their messages. Two
 * helpers read the DX12 CPU handle of a range element and the native resource of a texture.
 */
#include "Render/DX12/DX12TestFixture.h"
#include "Render/DX12/RecordingDeviceDX12.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/DescriptorRangeDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using Microsoft::WRL::ComPtr;
using ::testing::ThrowsMessage;
using render::DescriptorHeapType;
using render::Format;
using render::MemoryType;
using render::TextureDescription;
using render::TextureState;
using render::TextureUsage;

using ViewsDX12Test = DX12Test;

// A 16×16 GPU-only texture in the Common state; only format and usage vary, so the depth texture
// can get a depth usage.
OwningPtr<render::Texture> MakeTexture(render::Device& device, Format format, TextureUsage usage)
{
    TextureDescription description;
    description.format = format;
    description.width = 16;
    description.height = 16;
    description.usage = usage;
    return device.CreateTexture("Viewed", description, MemoryType::GpuOnly, TextureState::Common);
}

// The first adapter of the DXGI stand-in, the one the render runs on.
ComPtr<IDXGIAdapter1> GetAdapter()
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; on failure the returned adapter is null.
    ComPtr<IDXGIFactory6> factory;
    EXPECT_EQ(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)), S_OK);
    ComPtr<IDXGIAdapter1> adapter;
    EXPECT_EQ(factory->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&adapter)),
              S_OK);
    return adapter;
}

// dynamic_cast to a reference throws std::bad_cast if the range belongs to another back end. The
// raw ptr value is what the recorded destination is compared with.
uint64_t Handle(render::DescriptorRange& range, int32_t index)
{
    return dynamic_cast<render::DescriptorRangeDX12&>(range).GetCPUHandle(index).ptr;
}

ID3D12Resource* Native(render::Texture& texture)
{
    return dynamic_cast<render::TextureDX12&>(texture).GetNativeResource();
}

// Each view operation writes its own kind of descriptor of its resource at its element of the range,
// seen through a device that records what reaches the native device.
TEST_F(ViewsDX12Test, EveryViewWritesItsDescriptorAtItsElement)
{
    RecordingDeviceDX12 recording(GetDevice().GetNativeDevice());
    // The views go through this second device, whose native device is the recording one; the
    // fixture's own device is not used for them.
    render::DeviceDX12 device("Recording", GetRender(), ComPtr<ID3D12Device>(&recording), GetAdapter());
    auto resources = device.CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 16);
    auto targets = device.CreateDescriptorHeap("Targets", DescriptorHeapType::RenderTarget, 4);
    auto depths = device.CreateDescriptorHeap("Depths", DescriptorHeapType::DepthStencil, 4);
    auto samplers = device.CreateDescriptorHeap("Samplers", DescriptorHeapType::Sampler, 4);
    // Six elements of the 16-descriptor resource heap; elements 0 to 4 get the buffer and texture
    // views below.
    auto range = resources->GetDescriptorRange(6);
    // 1024 bytes with unordered access allowed, so one buffer can back a constant, a raw shader
    // resource and a structured unordered access view.
    auto buffer = device.CreateBuffer("Viewed", 1024, MemoryType::GpuOnly, {render::BufferUsage::Storage},
                                      render::BufferState::UnorderedAccess, render::BufferFlags::AllowUnorderedAccess);
    auto texture = MakeTexture(device, Format::RGBA8Unorm, TextureUsage::RenderTargetUnorderedAccess);
    auto depth = MakeTexture(device, Format::D32Float, TextureUsage::DepthStencil);
    auto targetRange = targets->GetDescriptorRange(2);
    auto depthRange = depths->GetDescriptorRange(2);
    auto samplerRange = samplers->GetDescriptorRange(2);
    render::SamplerDescription description;
    // Anisotropy 16 so the recorded filter is ANISOTROPIC; the address modes stay at their
    // default, which comes out as CLAMP.
    description.maxAnisotropy = 16;
    auto sampler = device.CreateSampler("Anisotropic", description);
    const D3D12_GPU_VIRTUAL_ADDRESS address = dynamic_cast<render::BufferDX12&>(*buffer).GetGPUVirtualAddress();
    ID3D12Resource* bufferResource = dynamic_cast<render::BufferDX12&>(*buffer).GetNativeResource();

    // Offset 256 with size 0 means the rest of the buffer: 1024 − 256 = 768 bytes, starting at
    // address + 256.
    device.CreateConstantBufferView(range.get(), 0, buffer.get(), 256, 0);
    // A raw view of words 4 to 63 (bytes 16 to 255), then a structured view of elements 2 to 31 of
    // 16 bytes (bytes 32 to 511).
    device.CreateShaderResourceBufferView(range.get(), 1, buffer.get(), 4, 60, 0);
    device.CreateUnorderedAccessBufferView(range.get(), 2, buffer.get(), 2, 30, 16);
    device.CreateTextureView(range.get(), 3, texture.get());
    device.CreateUnorderedAccessTextureView(range.get(), 4, texture.get());
    device.CreateRenderTargetView(targetRange.get(), 1, texture.get());
    device.CreateDepthStencilView(depthRange.get(), 1, depth.get());
    device.CreateSamplerView(samplerRange.get(), 1, sampler.get());

    const std::vector<RecordedViewDX12>& views = recording.views;
    // One record per view call, in call order, so each index below is the position of its call
    // above.
    ASSERT_EQ(views.size(), 8u);
    const auto expectView = [&](std::size_t i, const char* call, uint64_t destination, ID3D12Resource* resource) {
        EXPECT_EQ(views[i].call, call) << i;
        EXPECT_EQ(views[i].destination, destination) << i;
        EXPECT_EQ(views[i].resource, resource) << i;
    };
    // A native constant buffer view or sampler is made from its description alone, so no resource
    // is recorded for them.
    expectView(0, "CreateConstantBufferView", Handle(*range, 0), nullptr);
    EXPECT_EQ(views[0].constantBuffer->BufferLocation, address + 256);
    EXPECT_EQ(views[0].constantBuffer->SizeInBytes, 768u);

    expectView(1, "CreateShaderResourceView", Handle(*range, 1), bufferResource);
    EXPECT_EQ(views[1].shaderResource->ViewDimension, D3D12_SRV_DIMENSION_BUFFER);
    EXPECT_EQ(views[1].shaderResource->Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(views[1].shaderResource->Buffer.FirstElement, 4u);
    EXPECT_EQ(views[1].shaderResource->Buffer.NumElements, 60u);
    EXPECT_EQ(views[1].shaderResource->Buffer.Flags, D3D12_BUFFER_SRV_FLAG_RAW);

    expectView(2, "CreateUnorderedAccessView", Handle(*range, 2), bufferResource);
    EXPECT_EQ(views[2].unorderedAccess->ViewDimension, D3D12_UAV_DIMENSION_BUFFER);
    EXPECT_EQ(views[2].unorderedAccess->Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(views[2].unorderedAccess->Buffer.FirstElement, 2u);
    EXPECT_EQ(views[2].unorderedAccess->Buffer.NumElements, 30u);
    EXPECT_EQ(views[2].unorderedAccess->Buffer.StructureByteStride, 16u);

    expectView(3, "CreateShaderResourceView", Handle(*range, 3), Native(*texture));
    EXPECT_EQ(views[3].shaderResource->ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(views[3].shaderResource->Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(views[3].shaderResource->Texture2D.MipLevels, 1u);

    expectView(4, "CreateUnorderedAccessView", Handle(*range, 4), Native(*texture));
    EXPECT_EQ(views[4].unorderedAccess->ViewDimension, D3D12_UAV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(views[4].unorderedAccess->Format, DXGI_FORMAT_R8G8B8A8_UNORM);

    // Render target, depth and sampler views go to element 1 of ranges in heaps of their own type.
    expectView(5, "CreateRenderTargetView", Handle(*targetRange, 1), Native(*texture));
    EXPECT_EQ(views[5].renderTarget->ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(views[5].renderTarget->Format, DXGI_FORMAT_R8G8B8A8_UNORM);

    expectView(6, "CreateDepthStencilView", Handle(*depthRange, 1), Native(*depth));
    EXPECT_EQ(views[6].depthStencil->ViewDimension, D3D12_DSV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(views[6].depthStencil->Format, DXGI_FORMAT_D32_FLOAT);

    expectView(7, "CreateSampler", Handle(*samplerRange, 1), nullptr);
    EXPECT_EQ(views[7].sampler->Filter, D3D12_FILTER_ANISOTROPIC);
    EXPECT_EQ(views[7].sampler->MaxAnisotropy, 16u);
    EXPECT_EQ(views[7].sampler->AddressU, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
}

TEST_F(ViewsDX12Test, IndicesOutsideTheRangeAndForeignObjectsAreRefused)
{
    render::DeviceDX12& device = GetDevice();
    // Ranges of 2 descriptors accept indices 0 and 1, so −1 and 2 are the first values past each
    // end.
    auto resources = device.CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 16);
    auto range = resources->GetDescriptorRange(2);
    auto neighbour = resources->GetDescriptorRange(2);
    auto texture = MakeTexture(device, Format::RGBA8Unorm, TextureUsage::ShaderResource);
    for (int32_t index : {-1, 2}) {
        EXPECT_THAT([&] { device.CreateTextureView(range.get(), index, texture.get()); },
                    ThrowsMessage<Exception>(HasSubstr("lies outside the range of 2 descriptors")));
    }
    // A null range fails at the conversion to the DX12 range type, and the message names the
    // parameter.
    EXPECT_THAT([&] { device.CreateTextureView(nullptr, 0, texture.get()); },
                ThrowsMessage<Exception>(HasSubstr("Failed to convert \"descriptorRange\" of type "
                                                   "\"DescriptorRange\" to type \"DescriptorRangeDX12\".")));
    // A null buffer fails the same way, at its conversion to BufferDX12.
    EXPECT_THAT([&] { device.CreateConstantBufferView(range.get(), 0, nullptr, 0, 0); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to convert \"buffer\" of type \"Buffer\" to type \"BufferDX12\".")));
}

} // namespace
} // namespace ko::test
