/*
 * Wraps one Vulkan physical device as the render back end's Device: it owns the logical device,
 * its single graphics queue, a pipeline cache and the memory allocator, and it creates every
 * resource, view, pipeline and command queue through the Device interface. The constructor gets
 * the physical device and its properties and keeps them fixed; the private helpers query the
 * device, pick features and extensions, create the logical device with a feature chain, find the
 * graphics queue family and create the allocator. Submission shares mQueue under mQueueMutex.
 * Marker timing is a switch read without a lock, plus a list that command lists add to and
 * TakeMarkerTimings drains under its own mutex.
 */
#pragma once

#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <volk.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ko::render {

class RenderVulkan;

// Video memory from the allocator's heap budgets: the device-local heaps' budgets (their sizes
// where the budget is 0) and what is used of them.
VideoMemoryInfo GetVideoMemoryInfoFromBudgets(const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                              const std::vector<VmaBudget>& budgets);

// One Vulkan physical device in use: its logical device with one graphics queue, which all command
// queues share under the queue mutex, a pipeline cache and the memory allocator of its resources.
class DeviceVulkan : public Device {
public:
    // properties is copied into the const mProperties, so GetProperties answers from that copy and
    // never queries the driver.
    DeviceVulkan(const std::string& name, RenderVulkan& render, VkPhysicalDevice physicalDevice,
                 const VkPhysicalDeviceProperties& properties);
    // Waits until the device is idle before anything is destroyed.
    ~DeviceVulkan() override;

    OwningPtr<RootSignature> CreateRootSignature(const std::string& name) override;
    OwningPtr<Buffer> CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                   const std::set<BufferUsage>& usages, BufferState initialState,
                                   BufferFlags flags) override;
    OwningPtr<Texture> CreateTexture(const std::string& name, const TextureDescription& description,
                                     MemoryType memoryType, TextureState initialState) override;
    OwningPtr<Sampler> CreateSampler(const std::string& name, const SamplerDescription& description) override;
    OwningPtr<ShaderLibrary> CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                           const ShaderCompileOptions& options) override;
    OwningPtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                 const std::set<std::string>& defines) override;
    OwningPtr<DescriptorHeap> CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                   int32_t count) override;

    // The views are descriptor records of the software heaps. Buffer views are checked against the
    // buffer's size, in 64 bits.
    void CreateConstantBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t offset,
                                  int32_t size) override;
    void CreateShaderResourceBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t firstElement,
                                        int32_t elementCount, int32_t stride) override;
    void CreateUnorderedAccessBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                         int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateUnorderedAccessTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateSamplerView(DescriptorRange* descriptorRange, int32_t index, Sampler* sampler) override;
    void CreateRenderTargetView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;
    void CreateDepthStencilView(DescriptorRange* descriptorRange, int32_t index, Texture* texture) override;

    OwningPtr<RenderPass> CreateRenderPass(const std::string& name, const RenderPassDescription& description) override;
    OwningPtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        const std::string& name, const GraphicsPipelineStateDescription& description) override;
    OwningPtr<ComputePipelineState> CreateComputePipelineState(
        const std::string& name, const ComputePipelineStateDescription& description) override;
    VideoMemoryInfo GetVideoMemoryInfo() override;
    MemoryUsage GetMemoryUsage() override;
    void ResetPeakMemoryUsage() override;
    // Needs a graphics queue family that writes timestamps.
    void SetMarkerTimingEnabled(bool enabled) override;
    std::vector<MarkerTiming> TakeMarkerTimings() override;
    bool IsMarkerTimingEnabled() const override { return mMarkerTimingEnabled; }
    // Called by a command list once the GPU has finished it.
    void AddMarkerTimings(std::vector<MarkerTiming> timings);
    // Indexes mQueueFamilies with the graphics family index, so it holds only once both are
    // filled. In Vulkan, 0 valid bits means the family writes no timestamps, which is the case
    // SetMarkerTimingEnabled cannot serve.
    uint32_t GetTimestampValidBits() const { return mQueueFamilies[mGraphicsQueueFamilyIndex].timestampValidBits; }
    bool IsFrameCaptureAvailable() override;
    void BeginFrameCapture() override;
    void EndFrameCapture() override;
    OwningPtr<CommandQueue> CreateCommandQueue(const std::string& name) override;

    bool IsDeviceExtensionAvailable(const std::string& name) const;

    VkDevice GetNativeDevice() const { return mDevice.Get(); }
    VmaAllocator GetAllocator() const { return mAllocator.Get(); }
    VkPipelineCache GetPipelineCache() const { return mPipelineCache.Get(); }
    VkPhysicalDevice GetPhysicalDevice() const { return mPhysicalDevice; }
    const VkPhysicalDeviceProperties& GetProperties() const { return mProperties; }
    const VkPhysicalDeviceMemoryProperties& GetMemoryProperties() const { return mMemoryProperties; }
    // What the physical device reports; GetEnabledFeatures is the set the logical device was
    // created with. Code that needs an optional feature, such as fillModeNonSolid for
    // GetPolygonModeVulkan, must test the enabled set.
    const VkPhysicalDeviceFeatures& GetSupportedFeatures() const { return mSupportedFeatures; }
    const VkPhysicalDeviceFeatures& GetEnabledFeatures() const { return mEnabledFeatures; }
    bool IsTimelineSemaphoreEnabled() const { return mTimelineSemaphoreEnabled; }
    uint32_t GetGraphicsQueueFamilyIndex() const { return mGraphicsQueueFamilyIndex; }
    // The one queue behind every command queue. Vulkan needs external synchronization on a queue,
    // so a caller submits or presents on it only while holding GetQueueMutex.
    VkQueue GetQueue() const { return mQueue; }
    // Returned by reference so every caller locks the same mutex.
    std::mutex& GetQueueMutex() { return mQueueMutex; }
    RenderVulkan& GetRenderVulkan() const { return mRender; }

private:
    // Features in the device-creation chain, each enabled only where the device reports it.
    struct ChainedFeatures {
        // Only sType is given; value-initialization sets pNext to null and every feature to false,
        // so a feature stays off unless QueryChainedFeatures finds it supported.
        VkPhysicalDeviceTimelineSemaphoreFeatures timelineSemaphore{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES};
        VkPhysicalDeviceExtendedDynamicStateFeaturesEXT extendedDynamicState{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
    };

    void Init();
    void QueryPhysicalDevice();
    // The supported chained features, with the chain linked through the record.
    void QueryChainedFeatures(ChainedFeatures& features, std::vector<std::string>& extensions) const;
    VkPhysicalDeviceFeatures GetFeaturesToEnable() const;
    // The extension list is taken by value; featureChain is the head of the pNext chain built in
    // ChainedFeatures and must outlive this call.
    void CreateLogicalDevice(const VkPhysicalDeviceFeatures& features, std::vector<std::string> extensions,
                             void* featureChain);
    // Returns an index into mQueueFamilies.
    uint32_t FindGraphicsQueueFamily() const;
    void CreateAllocator();
    void SetLimits();
    void Cleanup();

    RenderVulkan& mRender;
    // Both fixed at construction, for the device's lifetime.
    const VkPhysicalDevice mPhysicalDevice;
    const VkPhysicalDeviceProperties mProperties;
    VkPhysicalDeviceFeatures mSupportedFeatures{};
    VkPhysicalDeviceFeatures mEnabledFeatures{};
    bool mTimelineSemaphoreEnabled = false;
    VkPhysicalDeviceMemoryProperties mMemoryProperties{};
    // Indexed by queue family index.
    std::vector<VkQueueFamilyProperties> mQueueFamilies;
    uint32_t mGraphicsQueueFamilyIndex = 0;
    // Not owned: a Vulkan queue goes away with its logical device, so no wrapper destroys it.
    VkQueue mQueue = VK_NULL_HANDLE;
    std::mutex mQueueMutex;
    // Atomic so IsMarkerTimingEnabled can read it from any thread without taking a mutex.
    std::atomic<bool> mMarkerTimingEnabled = false;
    // Separate from mQueueMutex, so adding or taking timings never waits on a submission.
    std::mutex mMarkerTimingsMutex;
    std::vector<MarkerTiming> mMarkerTimings;
    std::vector<std::string> mDeviceExtensionNames;
    // Destroyed in reverse order: allocator, pipeline cache, device.
    UniqueDevice mDevice;
    // Both depend on mDevice; declaring them after it makes C++ destroy them before the device
    // they belong to.
    UniqueDeviceChild<VkPipelineCache> mPipelineCache;
    UniqueAllocator mAllocator;
};

} // namespace ko::render
