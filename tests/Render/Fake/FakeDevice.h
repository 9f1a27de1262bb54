#pragma once

#include <PluginBase/Render/Device.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ko::test {

class FakeCommandList;

// A device whose objects live in CPU memory: buffers are FakeBuffer, textures FakeTexture, heaps
// the software descriptor heap, queues FakeCommandQueue. Every factory call is logged as
// "<operation> <name>" in Calls(), and an operation named in FailOn throws ko::RenderException
// "Fake failure of <operation>" instead of creating anything.
class FakeDevice : public render::Device {
public:
    FakeDevice(std::string name, render::Render* render);
    ~FakeDevice() override;

    OwningPtr<render::RootSignature> CreateRootSignature(const std::string& name) override;
    OwningPtr<render::Buffer> CreateBuffer(const std::string& name, uint64_t size, render::MemoryType memoryType,
                                           const std::set<render::BufferUsage>& usages,
                                           render::BufferState initialState, render::BufferFlags flags) override;
    OwningPtr<render::Texture> CreateTexture(const std::string& name, const render::TextureDescription& description,
                                             render::MemoryType memoryType, render::TextureState initialState) override;
    OwningPtr<render::Sampler> CreateSampler(const std::string& name,
                                             const render::SamplerDescription& description) override;
    OwningPtr<render::ShaderLibrary>
    CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                  const render::ShaderCompileOptions& options) override;
    OwningPtr<render::ShaderLibrary> CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                         const std::set<std::string>& defines) override;
    OwningPtr<render::DescriptorHeap> CreateDescriptorHeap(const std::string& name, render::DescriptorHeapType type,
                                                           int32_t count) override;
    void CreateConstantBufferView(render::DescriptorRange* range, int32_t index, render::Buffer* buffer, int32_t offset,
                                  int32_t size) override;
    void CreateShaderResourceBufferView(render::DescriptorRange* range, int32_t index, render::Buffer* buffer,
                                        int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateUnorderedAccessBufferView(render::DescriptorRange* range, int32_t index, render::Buffer* buffer,
                                         int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateTextureView(render::DescriptorRange* range, int32_t index, render::Texture* texture) override;
    void CreateUnorderedAccessTextureView(render::DescriptorRange* range, int32_t index,
                                          render::Texture* texture) override;
    void CreateSamplerView(render::DescriptorRange* range, int32_t index, render::Sampler* sampler) override;
    void CreateRenderTargetView(render::DescriptorRange* range, int32_t index, render::Texture* texture) override;
    void CreateDepthStencilView(render::DescriptorRange* range, int32_t index, render::Texture* texture) override;
    OwningPtr<render::RenderPass> CreateRenderPass(const std::string& name,
                                                   const render::RenderPassDescription& description) override;
    OwningPtr<render::GraphicsPipelineState>
    CreateGraphicsPipelineState(const std::string& name,
                                const render::GraphicsPipelineStateDescription& description) override;
    OwningPtr<render::ComputePipelineState>
    CreateComputePipelineState(const std::string& name,
                               const render::ComputePipelineStateDescription& description) override;
    render::VideoMemoryInfo GetVideoMemoryInfo() override { return mVideoMemoryInfo; }
    bool IsFrameCaptureAvailable() override { return false; }
    void BeginFrameCapture() override { }
    void EndFrameCapture() override { }
    OwningPtr<render::CommandQueue> CreateCommandQueue(const std::string& name) override;

    // The factory calls so far; safe to read while no other thread creates objects.
    const std::vector<std::string>& Calls() const { return mCalls; }
    // The number of calls of one operation so far.
    int CountCalls(const std::string& operation) const;
    void FailOn(const std::string& operation) { mFailingOperations.insert(operation); }
    // Runs at the start of every factory call, with the operation, on the calling thread and without
    // any lock of the fake: a test can hold a call there.
    void SetCallHook(std::function<void(const std::string& operation)> hook) { mCallHook = std::move(hook); }
    void StopFailing() { mFailingOperations.clear(); }
    // Runs whenever a queue of the device executes a list, with the list as recorded.
    void SetExecuteHook(std::function<void(const FakeCommandList& list)> hook) { mExecuteHook = std::move(hook); }
    // Marker timing is a flag here: nothing is timed, and lists record their markers either way.
    void SetMarkerTimingEnabled(bool enabled) override { mMarkerTimingEnabled = enabled; }
    bool IsMarkerTimingEnabled() const override { return mMarkerTimingEnabled; }

    render::VideoMemoryInfo mVideoMemoryInfo;

private:
    void Call(const std::string& operation, const std::string& name);

    std::mutex mCallsMutex;
    std::vector<std::string> mCalls;
    std::set<std::string> mFailingOperations;
    std::function<void(const std::string& operation)> mCallHook;
    std::function<void(const FakeCommandList& list)> mExecuteHook;
    std::atomic<bool> mMarkerTimingEnabled = false;
};

} // namespace ko::test
