#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/DescriptorHeapSizes.h>
#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/ShaderLibrary.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace ko::render {

class Buffer;
class CommandQueue;
class ComputePipelineState;
class DescriptorHeap;
class DescriptorRange;
class DeviceCache;
class FontManager;
class GraphicsPipelineState;
class Render;
class RenderPass;
class RenderUtilitiesCache;
class RootSignature;
class Sampler;
class Texture;
class ThreadContextPool;

// Kinds of device thread context: high-quality and smart renders, and draft renders. Every
// non-zero kind counts as a draft render.
inline constexpr int32_t kContextKindHighQuality = 0;
inline constexpr int32_t kContextKindDraft = 1;

// One GPU: the factory of every other GPU object and the owner of the per-thread contexts through
// which host threads record GPU work. A back end derives from it, fills the limits and heap sizes
// before any context exists, and calls ReleaseThreadContexts while its native device still exists.
class Device : public ObjectWithName {
public:
    // The GPU objects of one recording thread. Contexts are made on demand and then move between
    // the threads that use them and the pool; they live as long as the device.
    struct ThreadContext {
        OwningPtr<CommandQueue> mCommandQueue;
        OwningPtr<DescriptorHeap> mResourceHeap;
        OwningPtr<DescriptorHeap> mRenderTargetHeap;
        OwningPtr<DescriptorHeap> mDepthStencilHeap;
        OwningPtr<DescriptorHeap> mSamplerHeap;
        // Declared after the heaps and the queue, so released before them: they hold ranges and
        // GPU objects.
        OwningPtr<DeviceCache> mDeviceCache;
        OwningPtr<RenderUtilitiesCache> mRenderUtilities;
        int32_t mIndex = 0;
        int32_t mKind = kContextKindHighQuality;
    };

    // Makes the font manager; a FreeType failure fails the device.
    Device(std::string name, Render* render);
    ~Device() override;

    virtual OwningPtr<RootSignature> CreateRootSignature(const std::string& name) = 0;
    // Implementations call ValidateBufferSizeOrThrow first and count read-back buffers.
    virtual OwningPtr<Buffer> CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                           const std::set<BufferUsage>& usages, BufferState initialState,
                                           BufferFlags flags) = 0;
    virtual OwningPtr<Texture> CreateTexture(const std::string& name, const TextureDescription& description,
                                             MemoryType memoryType, TextureState initialState) = 0;
    virtual OwningPtr<Sampler> CreateSampler(const std::string& name, const SamplerDescription& description) = 0;
    virtual OwningPtr<ShaderLibrary> CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                                   const ShaderCompileOptions& options) = 0;
    // Over the variant that the render's embedded shader registry gives for the name and defines.
    virtual OwningPtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                         const std::set<std::string>& defines) = 0;
    virtual OwningPtr<DescriptorHeap> CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                           int32_t count) = 0;

    // The view operations write one descriptor at index (below the range's size) of the range.
    virtual void CreateConstantBufferView(DescriptorRange* range, int32_t index, Buffer* buffer, int32_t offset,
                                          int32_t size) = 0;
    // A stride of 0 makes a raw byte view.
    virtual void CreateShaderResourceBufferView(DescriptorRange* range, int32_t index, Buffer* buffer,
                                                int32_t firstElement, int32_t elementCount, int32_t stride) = 0;
    virtual void CreateUnorderedAccessBufferView(DescriptorRange* range, int32_t index, Buffer* buffer,
                                                 int32_t firstElement, int32_t elementCount, int32_t stride) = 0;
    virtual void CreateTextureView(DescriptorRange* range, int32_t index, Texture* texture) = 0;
    virtual void CreateUnorderedAccessTextureView(DescriptorRange* range, int32_t index, Texture* texture) = 0;
    virtual void CreateSamplerView(DescriptorRange* range, int32_t index, Sampler* sampler) = 0;
    virtual void CreateRenderTargetView(DescriptorRange* range, int32_t index, Texture* texture) = 0;
    virtual void CreateDepthStencilView(DescriptorRange* range, int32_t index, Texture* texture) = 0;

    // A plain render pass holding the description.
    virtual OwningPtr<RenderPass> CreateRenderPass(const std::string& name, const RenderPassDescription& description);
    virtual OwningPtr<GraphicsPipelineState>
    CreateGraphicsPipelineState(const std::string& name, const GraphicsPipelineStateDescription& description) = 0;
    virtual OwningPtr<ComputePipelineState>
    CreateComputePipelineState(const std::string& name, const ComputePipelineStateDescription& description) = 0;
    // All zero (not valid) unless the back end can tell.
    virtual VideoMemoryInfo GetVideoMemoryInfo();
    // Not valid unless the back end counts its allocations.
    virtual MemoryUsage GetMemoryUsage();
    // Starts the peak of GetMemoryUsage again from the bytes held now.
    virtual void ResetPeakMemoryUsage();
    // While on, the debug-marker regions of the command lists recorded from then on are timed on the
    // GPU with timestamp queries. Back ends without timestamp queries throw on enabling.
    virtual void SetMarkerTimingEnabled(bool enabled);
    // Whether marker timing is on; false for back ends without timestamp queries.
    virtual bool IsMarkerTimingEnabled() const;
    // The regions timed in lists the GPU has finished, in the order the lists were destroyed, each
    // list's in the order the regions closed; they are forgotten here.
    virtual std::vector<MarkerTiming> TakeMarkerTimings();
    // The name, limits, features, context count and video memory, one per line.
    virtual std::string GetDescription();
    // Hooks for an external frame-capture tool; begin and end only after availability answered true.
    virtual bool IsFrameCaptureAvailable() = 0;
    virtual void BeginFrameCapture() = 0;
    virtual void EndFrameCapture() = 0;
    virtual OwningPtr<CommandQueue> CreateCommandQueue(const std::string& name) = 0;

    // Binds a context of the kind to the calling thread, waiting while the kind is at its limit.
    // False, changing nothing, when the thread already has one.
    bool BeginUsingContextByCurrentThread(int32_t kind);
    // Returns the calling thread's context to the pool and wakes the waiting threads.
    void EndUsingContextByCurrentThread();
    // The calling thread's context; valid until the thread ends it.
    ThreadContext& GetCurrentThreadContext();
    // The calling thread's render utilities, made on first use.
    RenderUtilitiesCache& GetRenderUtilities();
    // Limits of contexts bound at once, for high-quality (kind 0) and draft renders; 0 is unlimited.
    void SetMaxContextsPerKind(int32_t highQuality, int32_t draft);
    std::array<int32_t, 2> GetMaxContextsPerKind();
    // The number of threads in BeginUsingContextByCurrentThread waiting for their kind's limit.
    int32_t GetWaitingThreadCount();

    // The heap sizes of the contexts made from now on; contexts made before keep theirs.
    void SetDescriptorHeapSizes(const DescriptorHeapSizes& sizes);

    // Throws unless size is above 0, fits a signed 64-bit value and is within the maximum buffer size.
    void ValidateBufferSizeOrThrow(const std::string& name, uint64_t size) const;
    // Throws for a description that no back end can make: an unknown format, a width, height or
    // sample count below 1, a 1D texture taller than 1, or a sample count that is no power of two.
    // The back ends call it before anything is created, and check the depth or array size and the
    // mip levels themselves, which each reads its own way.
    void ValidateTextureDescriptionOrThrow(const std::string& name, const TextureDescription& description) const;

    Render* GetRender() const { return mRender; }

    std::atomic<uint64_t> mReadBackBufferCount{0};
    int32_t mMaxTextureSize = 0; // texels per side
    uint64_t mMaxBufferSize = 0; // bytes; 0 is no limit
    bool mWaveOpsSupported = false;
    // For new contexts; written directly only before any context exists, else through the setter.
    DescriptorHeapSizes mDescriptorHeapSizes;

protected:
    // Destroys every context, bound or pooled, with all it holds.
    void ReleaseThreadContexts();

private:
    // A new context with its queue and heaps; nothing is kept when one of them fails.
    ThreadContext MakeThreadContext(int32_t index, int32_t kind, const DescriptorHeapSizes& sizes);
    // The sizes for a context made now, read under the lock that SetDescriptorHeapSizes takes.
    DescriptorHeapSizes GetDescriptorHeapSizes();

    Render* const mRender;
    std::mutex mDescriptorHeapSizesMutex;
    OwningPtr<ThreadContextPool> mThreadContexts;
    OwningPtr<FontManager> mFontManager;
};

// Binds a device thread context to the calling thread for its lifetime, unless the thread already
// has one: nested guards share the outer guard's context.
class CurrentThreadContextGuard {
public:
    CurrentThreadContextGuard(Device& device, int32_t kind);
    ~CurrentThreadContextGuard();
    CurrentThreadContextGuard(const CurrentThreadContextGuard&) = delete;
    CurrentThreadContextGuard& operator=(const CurrentThreadContextGuard&) = delete;

private:
    Device& mDevice;
    bool mAlreadyHadContext;
};

} // namespace ko::render
