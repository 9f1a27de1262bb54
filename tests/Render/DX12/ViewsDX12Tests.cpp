#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::DescriptorHeapType;
using render::Format;
using render::MemoryType;
using render::TextureDescription;
using render::TextureState;
using render::TextureUsage;

using ViewsDX12Test = DX12Test;

OwningPtr<render::Texture> MakeTexture(render::Device& device, Format format, TextureUsage usage)
{
    TextureDescription description;
    description.format = format;
    description.width = 16;
    description.height = 16;
    description.usage = usage;
    return device.CreateTexture("Viewed", description, MemoryType::GpuOnly, TextureState::Common);
}

TEST_F(ViewsDX12Test, EveryViewIsWrittenIntoItsRange)
{
    render::DeviceDX12& device = GetDevice();
    auto resources = device.CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 16);
    auto targets = device.CreateDescriptorHeap("Targets", DescriptorHeapType::RenderTarget, 4);
    auto depths = device.CreateDescriptorHeap("Depths", DescriptorHeapType::DepthStencil, 4);
    auto samplers = device.CreateDescriptorHeap("Samplers", DescriptorHeapType::Sampler, 4);
    auto range = resources->GetDescriptorRange(6);
    auto buffer = device.CreateBuffer("Viewed", 1024, MemoryType::GpuOnly, {render::BufferUsage::Storage},
                                      render::BufferState::UnorderedAccess, render::BufferFlags::AllowUnorderedAccess);
    auto texture = MakeTexture(device, Format::RGBA8Unorm, TextureUsage::RenderTargetUnorderedAccess);
    auto depth = MakeTexture(device, Format::D32Float, TextureUsage::DepthStencil);

    device.CreateConstantBufferView(range.get(), 0, buffer.get(), 256, 0);
    device.CreateShaderResourceBufferView(range.get(), 1, buffer.get(), 0, 256, 0);
    device.CreateUnorderedAccessBufferView(range.get(), 2, buffer.get(), 0, 64, 16);
    device.CreateTextureView(range.get(), 3, texture.get());
    device.CreateUnorderedAccessTextureView(range.get(), 4, texture.get());
    auto targetRange = targets->GetDescriptorRange(1);
    device.CreateRenderTargetView(targetRange.get(), 0, texture.get());
    auto depthRange = depths->GetDescriptorRange(1);
    device.CreateDepthStencilView(depthRange.get(), 0, depth.get());
    auto samplerRange = samplers->GetDescriptorRange(1);
    render::SamplerDescription description;
    description.maxAnisotropy = 32;
    auto sampler = device.CreateSampler("Anisotropic", description);
    device.CreateSamplerView(samplerRange.get(), 0, sampler.get());
}

TEST_F(ViewsDX12Test, IndicesOutsideTheRangeAndForeignObjectsAreRefused)
{
    render::DeviceDX12& device = GetDevice();
    auto resources = device.CreateDescriptorHeap("Resources", DescriptorHeapType::CbvSrvUav, 16);
    auto range = resources->GetDescriptorRange(2);
    auto neighbour = resources->GetDescriptorRange(2);
    auto texture = MakeTexture(device, Format::RGBA8Unorm, TextureUsage::ShaderResource);
    for (int32_t index : {-1, 2}) {
        EXPECT_THAT([&] { device.CreateTextureView(range.get(), index, texture.get()); },
                    ThrowsMessage<Exception>(HasSubstr("lies outside the range of 2 descriptors")));
    }
    EXPECT_THAT([&] { device.CreateTextureView(nullptr, 0, texture.get()); },
                ThrowsMessage<Exception>(HasSubstr("Failed to convert \"descriptorRange\" of type "
                                                   "\"DescriptorRange\" to type \"DescriptorRangeDX12\".")));
    EXPECT_THAT([&] { device.CreateConstantBufferView(range.get(), 0, nullptr, 0, 0); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to convert \"buffer\" of type \"Buffer\" to type \"BufferDX12\".")));
}

} // namespace
} // namespace ko::test
