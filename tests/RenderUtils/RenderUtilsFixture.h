/*
 * Shared setup for the RenderUtils tests. TestRender installs one BufferTrackingDevice and embeds
 * the "TestDraw" and "TestKernel" shader data. RenderUtilsTest binds that device's thread context
 * to the test's thread and records into a command list named "Frame". It also offers helpers that
 * make fixture-owned textures and buffers and read back the fake command log and descriptor heap
 * use. Its members are initialized in declaration order, each from the one above, so their order
 * must be kept.
 */
#pragma once

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Texture.h>

#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ko::test {

// A fake device that also logs the name of every buffer it made when that buffer is destroyed.
class BufferTrackingDevice : public FakeDevice {
public:
    using FakeDevice::FakeDevice;

    // Releases the fake's buffer and wraps it in a new deleter. The new deleter reads the buffer's
    // name before calling the original deleter, so the name is taken while the object still
    // exists.
    OwningPtr<render::Buffer> CreateBuffer(const std::string& name, uint64_t size, render::MemoryType memoryType,
                                           const std::set<render::BufferUsage>& usages,
                                           render::BufferState initialState, render::BufferFlags flags) override
    {
        OwningPtr<render::Buffer> buffer =
            FakeDevice::CreateBuffer(name, size, memoryType, usages, initialState, flags);
        // Kept by value so that the wrapping lambda can still call it after the original pointer
        // has released ownership.
        std::function<void(void*)> destroy = buffer.get_deleter();
        return OwningPtr<render::Buffer>(buffer.release(), [this, destroy](void* object) {
            mDestroyedBuffers.push_back(static_cast<render::Buffer*>(object)->GetName());
            destroy(object);
        });
    }

    // Names in the order their buffers were destroyed.
    std::vector<std::string> mDestroyedBuffers;
};

// A render with one BufferTrackingDevice and the small shaders the pass tests run:
// "TestDraw" (vertex and pixel stages) and "TestKernel" (compute stage), each without defines and
// with KO_MSAA=1, whose entry points tell the variants apart.
class TestRender : public render::Render {
public:
    TestRender()
        : Render(render::kPresentationOffscreen)
    {
        // The device gets the render's descriptor heap sizes before it is registered under key 1.
        auto device = MakeOwningAs<render::Device, BufferTrackingDevice>("Fake Device", this);
        device->mDescriptorHeapSizes = mDescriptorHeapSizes;
        mDevices.emplace(1, std::move(device));
        // The Plain variant has no defines and the Msaa variant has KO_MSAA=1. Only their entry
        // point names differ, and tests check those names to see which variant was picked.
        SetEmbeddedShaderData("TestDraw", {DrawVariant({}, "Plain"), DrawVariant({{"KO_MSAA", "1"}}, "Msaa")});
        SetEmbeddedShaderData("TestKernel", {KernelVariant({}, "CSMain"), KernelVariant({{"KO_MSAA", "1"}}, "CSMsaa")});
    }

    // The constructor registers only a BufferTrackingDevice, which is what makes this downcast
    // valid.
    BufferTrackingDevice& GetDevice() const { return static_cast<BufferTrackingDevice&>(*GetAnyDevice()); }

private:
    // Every stage of every variant shares these four bytes.
    static constexpr std::array<uint8_t, 4> kCode{1, 2, 3, 4};

    static render::EmbeddedShaderVariant DrawVariant(std::map<std::string, std::string> defines,
                                                     const std::string& suffix)
    {
        render::EmbeddedShaderVariant variant;
        variant.mDefines = std::move(defines);
        variant.mVertex = {"VS" + suffix, kCode.size(), kCode.data()};
        variant.mPixel = {"PS" + suffix, kCode.size(), kCode.data()};
        return variant;
    }

    static render::EmbeddedShaderVariant KernelVariant(std::map<std::string, std::string> defines,
                                                       const std::string& entryPoint)
    {
        render::EmbeddedShaderVariant variant;
        variant.mDefines = std::move(defines);
        variant.mCompute = {entryPoint, kCode.size(), kCode.data()};
        return variant;
    }
};

// A device thread context bound to the test's thread, with a command list being recorded.
class RenderUtilsTest : public ::testing::Test {
protected:
    // The default size of 64x32 is the "64x32" in the BeginRenderPass lines. The clear color set
    // here is what a render pass built from the texture as an attachment takes as its clear value.
    render::Texture* MakeTexture(const std::string& name, render::TextureState state, int32_t width = 64,
                                 int32_t height = 32, render::Format format = render::Format::RGBA8Unorm)
    {
        render::TextureDescription description;
        description.format = format;
        description.width = width;
        description.height = height;
        description.usage = render::TextureUsage::RenderTarget;
        description.clearColor = {0.0, 0.5, 1.0, 0.25};
        textures.push_back(device.CreateTexture(name, description, render::MemoryType::GpuOnly, state));
        return textures.back().get();
    }

    // The fixture owns the buffer, so it is destroyed, and logged by the device, when the test
    // ends.
    render::Buffer* MakeBuffer(const std::string& name, uint64_t size, std::set<render::BufferUsage> usages,
                               render::BufferState state = render::BufferState::Common)
    {
        buffers.push_back(device.CreateBuffer(name, size, render::MemoryType::GpuOnly, usages, state,
                                              render::BufferFlags::None));
        return buffers.back().get();
    }

    OwningPtr<render::CommandList> MakeList(const std::string& name) { return queue.CreateCommandList(name); }

    static const std::vector<std::string>& Commands(render::CommandList& commandList)
    {
        return dynamic_cast<FakeCommandList&>(commandList).Commands();
    }

    // Slots in use are capacity minus free slots. The heap must be a DescriptorHeapGeneral, or
    // dynamic_cast throws.
    static int32_t UsedSlots(const OwningPtr<render::DescriptorHeap>& heap)
    {
        const auto& general = dynamic_cast<const render::DescriptorHeapGeneral&>(*heap);
        return general.GetCapacity() - general.GetFreeCount();
    }

    TestRender render;
    BufferTrackingDevice& device = render.GetDevice();
    // Binds the device's thread context to this thread for the test's lifetime. The context, queue
    // and list below all depend on that binding.
    render::CurrentThreadContextGuard guard{device, render::kContextKindHighQuality};
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    FakeCommandQueue& queue = dynamic_cast<FakeCommandQueue&>(*context.mCommandQueue);
    std::vector<OwningPtr<render::Texture>> textures;
    std::vector<OwningPtr<render::Buffer>> buffers;
    OwningPtr<render::CommandList> list = MakeList("Frame");
};

} // namespace ko::test
