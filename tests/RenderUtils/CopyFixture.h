#pragma once

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Texture.h>

#include "Render/Fake/FakeCommands.h"
#include "Render/Fake/FakeDevice.h"
#include "Render/Fake/FakeResources.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ko::test {

// One submission as the queue saw it: the commands and the bytes of every constants slot bound,
// in binding order, read when the list was executed.
struct ExecutedList {
    std::string mName;
    std::vector<std::string> mCommands;
    std::vector<std::vector<std::byte>> mConstants;
};

class CopyTestDevice;

// Keeps a record of every list it executes.
class RecordingQueue : public FakeCommandQueue {
public:
    RecordingQueue(std::string name, CopyTestDevice& device)
        : FakeCommandQueue(std::move(name))
        , mDevice(device)
    {
    }

    OwningPtr<render::CommandQueueCompletionEvent> Execute(render::CommandList* commandList) override;

    std::vector<ExecutedList> mExecuted;

private:
    CopyTestDevice& mDevice;
};

// A fake device that lets tests see what the copy kernels produce: the live buffers by name, the
// define sets of the embedded shaders asked for, the root signatures, and the lists its queues executed.
class CopyTestDevice : public FakeDevice {
public:
    using FakeDevice::FakeDevice;
    // The contexts' utilities release buffers into the records below, so they go first.
    ~CopyTestDevice() override { ReleaseThreadContexts(); }

    OwningPtr<render::Buffer> CreateBuffer(const std::string& name, uint64_t size, render::MemoryType memoryType,
                                           const std::set<render::BufferUsage>& usages,
                                           render::BufferState initialState, render::BufferFlags flags) override
    {
        if (name == mFailingBuffer) {
            KO_THROW_AS(RenderException, kErrInternalStructDamaged, "Fake failure of buffer {}", name);
        }
        OwningPtr<render::Buffer> buffer =
            FakeDevice::CreateBuffer(name, size, memoryType, usages, initialState, flags);
        auto* fake = static_cast<FakeBuffer*>(buffer.get());
        mLiveBuffers[name] = fake;
        std::function<void(void*)> destroy = buffer.get_deleter();
        return OwningPtr<render::Buffer>(buffer.release(), [this, name, fake, destroy](void* object) {
            if (const auto found = mLiveBuffers.find(name); found != mLiveBuffers.end() && found->second == fake) {
                mLiveBuffers.erase(found);
            }
            destroy(object);
        });
    }

    OwningPtr<render::ShaderLibrary> CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                         const std::set<std::string>& defines) override
    {
        OwningPtr<render::ShaderLibrary> library = FakeDevice::CreateShaderLibraryFromEmbeddedData(name, defines);
        mShaderRequests.emplace_back(name, defines);
        return library;
    }

    OwningPtr<render::RootSignature> CreateRootSignature(const std::string& name) override
    {
        OwningPtr<render::RootSignature> rootSignature = FakeDevice::CreateRootSignature(name);
        mRootSignatures[name] = static_cast<FakeRootSignature*>(rootSignature.get());
        return rootSignature;
    }

    OwningPtr<render::CommandQueue> CreateCommandQueue(const std::string& name) override
    {
        return MakeOwningAs<render::CommandQueue, RecordingQueue>(name, *this);
    }

    bool HasBuffer(const std::string& name) const { return mLiveBuffers.contains(name); }

    FakeBuffer& GetBuffer(const std::string& name) const
    {
        const auto found = mLiveBuffers.find(name);
        if (found == mLiveBuffers.end()) {
            throw std::out_of_range("No live buffer \"" + name + "\"");
        }
        return *found->second;
    }

    // The 256 bytes of the slot that a "SetRootConstantBufferView <root> <buffer> <offset>" command binds.
    std::vector<std::byte> ReadSlot(const std::string& command) const
    {
        std::istringstream words(command);
        std::string operation, root, buffer;
        std::size_t offset = 0;
        words >> operation >> root >> buffer >> offset;
        const std::span<std::byte> bytes = GetBuffer(buffer).Bytes();
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + 256)};
    }

    std::map<std::string, FakeBuffer*> mLiveBuffers;
    std::map<std::string, FakeRootSignature*> mRootSignatures; // the latest of each name, while its owner lives
    std::string mFailingBuffer; // CreateBuffer of this name throws
    std::vector<std::pair<std::string, std::set<std::string>>> mShaderRequests;
};

inline OwningPtr<render::CommandQueueCompletionEvent> RecordingQueue::Execute(render::CommandList* commandList)
{
    const auto& list = dynamic_cast<const FakeCommandList&>(*commandList);
    ExecutedList executed{list.GetName(), list.Commands(), {}};
    for (const std::string& command : list.Commands()) {
        if (command.starts_with("SetRootConstantBufferView ")) {
            executed.mConstants.push_back(mDevice.ReadSlot(command));
        }
    }
    mExecuted.push_back(std::move(executed));
    return FakeCommandQueue::Execute(commandList);
}

// A render with one CopyTestDevice; the built-in shaders hold the copy kernels.
class CopyTestRender : public render::Render {
public:
    CopyTestRender()
        : Render(render::kPresentationOffscreen)
    {
        auto device = MakeOwningAs<render::Device, CopyTestDevice>("Fake Device", this);
        device->mDescriptorHeapSizes = mDescriptorHeapSizes;
        mDevices.emplace(1, std::move(device));
    }

    CopyTestDevice& GetDevice() const { return static_cast<CopyTestDevice&>(*GetAnyDevice()); }
};

// A constant block as the kernel reads it from a slot's bytes.
template <typename Constants>
Constants ToConstants(const std::vector<std::byte>& bytes)
{
    Constants constants;
    std::memcpy(&constants, bytes.data(), sizeof(constants));
    return constants;
}

// A device thread context bound to the test's thread, with a command list being recorded.
class CopyTest : public ::testing::Test {
protected:
    render::Texture* MakeTexture(const std::string& name, int32_t width, int32_t height,
                                 render::TextureState state = render::TextureState::Common,
                                 render::Format format = render::Format::RGBA32Float, int32_t slices = 1,
                                 bool isArray = true)
    {
        render::TextureDescription description;
        description.format = format;
        description.width = width;
        description.height = height;
        description.depthOrArraySize = slices;
        description.isArray = isArray;
        description.usage = render::TextureUsage::UnorderedAccess;
        textures.push_back(device.CreateTexture(name, description, render::MemoryType::GpuOnly, state));
        return textures.back().get();
    }

    const std::vector<std::string>& Commands() const { return dynamic_cast<FakeCommandList&>(*list).Commands(); }

    // The slot bound by the index-th constants binding of the list.
    template <typename Constants>
    Constants BoundConstants(std::size_t index = 0) const
    {
        std::size_t seen = 0;
        for (const std::string& command : Commands()) {
            if (command.starts_with("SetRootConstantBufferView ") && seen++ == index) {
                return ToConstants<Constants>(device.ReadSlot(command));
            }
        }
        throw std::out_of_range("Too few constants bindings");
    }

    int32_t UsedResourceDescriptors() const
    {
        const auto& heap = dynamic_cast<const render::DescriptorHeapGeneral&>(*context.mResourceHeap);
        return heap.GetCapacity() - heap.GetFreeCount();
    }

    CopyTestRender render;
    CopyTestDevice& device = render.GetDevice();
    render::CurrentThreadContextGuard guard{device, render::kContextKindHighQuality};
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    RecordingQueue& queue = dynamic_cast<RecordingQueue&>(*context.mCommandQueue);
    std::vector<OwningPtr<render::Texture>> textures;
    OwningPtr<render::CommandList> list = queue.CreateCommandList("Frame");
};

} // namespace ko::test
