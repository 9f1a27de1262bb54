/*
 * Wraps one Vulkan physical device as a render Device. Construction queries its features, queue
 * families, memory and extensions, then creates a logical device with one graphics queue, a
 * pipeline cache and a memory allocator, and reads the limits. Init's order matters: extension
 * names must be listed before the feature chain and device creation test them, and the device must
 * exist before the cache, queue and allocator. The Create methods build the Vulkan resource types
 * around this device; descriptor views are stored in general descriptor ranges once their buffer
 * ranges pass the checks. Cleanup waits for the device under the queue mutex, then releases what
 * Init built.
 */
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorBufferRangeVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/ShaderLibraryVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include "Render/Vulkan/NamePointersVulkan.h"

#include <algorithm>
#include <utility>

namespace ko::render {
namespace {

// Used both to test availability and as the name that gets enabled, so one string serves both.
constexpr const char* kExtendedDynamicStateExtension = "VK_EXT_extended_dynamic_state";

} // namespace

// Sums only device-local heaps, using each heap's budget, or the heap size when the budget is 0.
// Example: device-local heaps with budgets 6 GiB and 0 (size 2 GiB) and usages 1 GiB and 0 give a
// total of 8 GiB, with 7 GiB available.
VideoMemoryInfo GetVideoMemoryInfoFromBudgets(const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                              const std::vector<VmaBudget>& budgets)
{
    uint64_t total = 0;
    uint64_t used = 0;
    // Stops at the shorter of the heap count and the budgets vector.
    for (uint32_t heap = 0; heap < memoryProperties.memoryHeapCount && heap < budgets.size(); ++heap) {
        if ((memoryProperties.memoryHeaps[heap].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) == 0) {
            continue;
        }
        total += budgets[heap].budget != 0 ? budgets[heap].budget : memoryProperties.memoryHeaps[heap].size;
        used += budgets[heap].usage;
    }
    VideoMemoryInfo info;
    // With no device-local heap, the default VideoMemoryInfo is returned without being marked
    // valid.
    if (total != 0) {
        info.totalBytes = total;
        info.valid = true;
        // Usage above the total reports 0 available instead of wrapping.
        info.availableBytes = used < total ? total - used : 0;
    }
    return info;
}

DeviceVulkan::DeviceVulkan(const std::string& name, RenderVulkan& render, VkPhysicalDevice physicalDevice,
                           const VkPhysicalDeviceProperties& properties)
    : Device(name, &render)
    , mRender(render)
    , mPhysicalDevice(physicalDevice)
    , mProperties(properties)
{
    Init();
}

DeviceVulkan::~DeviceVulkan()
{
    Cleanup();
}

void DeviceVulkan::Init()
{
    // Fills the supported features, queue families and memory properties that the later steps
    // read.
    QueryPhysicalDevice();

    uint32_t extCount = 0;
    // The first call only counts; a count of zero skips the second query and leaves the name list
    // empty.
    vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, nullptr);
    if (extCount != 0) {
        std::vector<VkExtensionProperties> extensions(extCount);
        KO_CHECK_VULKAN(
            vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, &extensions.front()),
            "vkEnumerateDeviceExtensionProperties( mPhysicalDevice, nullptr, &extCount, &extensions.front())");
        // The second call may report fewer extensions than the first, so the vector shrinks to
        // match.
        extensions.resize(extCount);
        for (const VkExtensionProperties& extension : extensions) {
            mDeviceExtensionNames.emplace_back(extension.extensionName);
        }
    }

    // chained stays alive through CreateLogicalDevice because the device create info points into
    // it.
    ChainedFeatures chained;
    std::vector<std::string> extensions;
    QueryChainedFeatures(chained, extensions);
    // The queried chain is passed as is, so each chained feature the device reports supported is
    // also requested.
    CreateLogicalDevice(GetFeaturesToEnable(), std::move(extensions), &chained.timelineSemaphore);
    // Read from the chain after device creation; it holds the supported value that was requested.
    mTimelineSemaphoreEnabled = chained.timelineSemaphore.timelineSemaphore == VK_TRUE;

    const VkPipelineCacheCreateInfo pipelineCacheCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    VkPipelineCache cache = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreatePipelineCache(mDevice.Get(), &pipelineCacheCreateInfo, nullptr, &cache),
                    "vkCreatePipelineCache( mDevice, &pipelineCacheCreateInfo, nullptr, &mPipelineCache)");
    mPipelineCache = MakeUniqueDeviceChild(mDevice.Get(), cache);

    // Queue 0 of the graphics family, the single queue requested in CreateLogicalDevice.
    vkGetDeviceQueue(mDevice.Get(), mGraphicsQueueFamilyIndex, 0, &mQueue);
    // Runs after the device exists, which the allocator needs.
    CreateAllocator();
    SetLimits();
}

void DeviceVulkan::QueryPhysicalDevice()
{
    vkGetPhysicalDeviceFeatures(mPhysicalDevice, &mSupportedFeatures);
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(mPhysicalDevice, &familyCount, nullptr);
    mQueueFamilies.resize(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(mPhysicalDevice, &familyCount, mQueueFamilies.data());
    // Shrinks to the count the second query reports.
    mQueueFamilies.resize(familyCount);
    vkGetPhysicalDeviceMemoryProperties(mPhysicalDevice, &mMemoryProperties);
}

// Links the timeline-semaphore features, and the extended-dynamic-state features when that
// extension is available, and fills them with what the device supports. It also adds the
// extension's name so that device creation enables it.
void DeviceVulkan::QueryChainedFeatures(ChainedFeatures& features, std::vector<std::string>& extensions) const
{
    // The extended-dynamic-state record may only be chained where its extension exists and is enabled.
    const bool hasExtendedDynamicState = IsDeviceExtensionAvailable(kExtendedDynamicStateExtension);
    features.timelineSemaphore.pNext = hasExtendedDynamicState ? &features.extendedDynamicState : nullptr;
    features.extendedDynamicState.pNext = nullptr;
    VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    supported.pNext = &features.timelineSemaphore;
    vkGetPhysicalDeviceFeatures2(mPhysicalDevice, &supported);
    if (hasExtendedDynamicState) {
        extensions.emplace_back(kExtendedDynamicStateExtension);
    }
}

// Copies only these core features from the supported set, so an unsupported one is requested as
// VK_FALSE and device creation does not fail over it.
VkPhysicalDeviceFeatures DeviceVulkan::GetFeaturesToEnable() const
{
    VkPhysicalDeviceFeatures features{};
    features.fillModeNonSolid = mSupportedFeatures.fillModeNonSolid;
    features.vertexPipelineStoresAndAtomics = mSupportedFeatures.vertexPipelineStoresAndAtomics;
    features.fragmentStoresAndAtomics = mSupportedFeatures.fragmentStoresAndAtomics;
    features.shaderStorageImageReadWithoutFormat = mSupportedFeatures.shaderStorageImageReadWithoutFormat;
    // Write-only storage images are declared without a format; anisotropic samplers need their feature.
    features.shaderStorageImageWriteWithoutFormat = mSupportedFeatures.shaderStorageImageWriteWithoutFormat;
    features.samplerAnisotropy = mSupportedFeatures.samplerAnisotropy;
    return features;
}

// Picks the first family whose flags include graphics, and fails if there is none.
uint32_t DeviceVulkan::FindGraphicsQueueFamily() const
{
    const auto family = std::find_if(mQueueFamilies.begin(), mQueueFamilies.end(), [](const auto& properties) {
        return (properties.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
    });
    if (family == mQueueFamilies.end()) {
        KO_FAIL("Failed to find a graphics queue family");
    }
    // The index is the position in mQueueFamilies, which was filled in the order the query
    // returned.
    return static_cast<uint32_t>(family - mQueueFamilies.begin());
}

void DeviceVulkan::CreateLogicalDevice(const VkPhysicalDeviceFeatures& features, std::vector<std::string> extensions,
                                       void* featureChain)
{
    mGraphicsQueueFamilyIndex = FindGraphicsQueueFamily();
    // A single queue is requested, so no other queue shares its priority.
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = mGraphicsQueueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    // The swapchain extension is added only in window presentation mode and only when the device
    // offers it.
    if (mRender.GetPresentationMode() == kPresentationWindows && IsDeviceExtensionAvailable("VK_KHR_swapchain")) {
        extensions.emplace_back("VK_KHR_swapchain");
    }
    // Every requested name is checked, including those from QueryChainedFeatures.
    for (const std::string& extension : extensions) {
        if (!IsDeviceExtensionAvailable(extension)) {
            KO_FAIL("Enabled device extension \"{}\" is not present at device level", extension);
        }
    }
    const std::vector<const char*> extensionNames = ToNamePointers(extensions);

    // Core features travel in VkPhysicalDeviceFeatures2 on pNext, with the extension feature chain
    // behind it, so pEnabledFeatures stays unset.
    VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features2.features = features;
    features2.pNext = featureChain;
    VkDeviceCreateInfo deviceCreateInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceCreateInfo.pNext = &features2;
    deviceCreateInfo.queueCreateInfoCount = 1;
    deviceCreateInfo.pQueueCreateInfos = &queueInfo;
    deviceCreateInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    deviceCreateInfo.ppEnabledExtensionNames = extensionNames.empty() ? nullptr : extensionNames.data();
    // Recorded before creation, so it holds the requested features.
    mEnabledFeatures = features;

    VkDevice device = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateDevice(mPhysicalDevice, &deviceCreateInfo, nullptr, &device),
                    "vkCreateDevice(mPhysicalDevice, &deviceCreateInfo, nullptr, &mDevice)");
    mDevice = UniqueDevice(device, DeviceDestroyer{});
}

void DeviceVulkan::CreateAllocator()
{
    // Only the two loader entry points are filled in this struct; its other function pointers stay
    // null.
    const VmaVulkanFunctions functions{vkGetInstanceProcAddr, vkGetDeviceProcAddr};
    VmaAllocatorCreateInfo createInfo{};
    createInfo.physicalDevice = mPhysicalDevice;
    createInfo.device = mDevice.Get();
    createInfo.pVulkanFunctions = &functions;
    createInfo.instance = mRender.GetInstance();
    VmaAllocator allocator = nullptr;
    KO_CHECK_VULKAN(vmaCreateAllocator(&createInfo, &allocator), "vmaCreateAllocator(&createInfo, &mAllocator)");
    mAllocator = UniqueAllocator(allocator, AllocatorDestroyer{});
}

void DeviceVulkan::SetLimits()
{
    mMaxTextureSize = static_cast<int32_t>(mProperties.limits.maxImageDimension2D);
    mMaxBufferSize = mProperties.limits.maxStorageBufferRange;
    // Subgroup properties are read through the properties2 chain; wave operations count as
    // supported when basic subgroup operations are.
    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties.pNext = &subgroup;
    vkGetPhysicalDeviceProperties2(mPhysicalDevice, &properties);
    mWaveOpsSupported = (subgroup.supportedOperations & VK_SUBGROUP_FEATURE_BASIC_BIT) != 0;
}

// Also runs from the destructor; the idle wait is skipped when no device was created.
void DeviceVulkan::Cleanup()
{
    if (mDevice) {
        // The wait holds mQueueMutex, the mutex every command queue of this device is given.
        std::lock_guard lock(mQueueMutex);
        vkDeviceWaitIdle(mDevice.Get());
    }
    // Thread contexts go first, then the allocator and the pipeline cache, and the device last,
    // since the others were created from it.
    ReleaseThreadContexts();
    mAllocator.Reset();
    mPipelineCache.Reset();
    mDevice.Reset();
}

// A linear search over the names read in Init; an empty list finds nothing.
bool DeviceVulkan::IsDeviceExtensionAvailable(const std::string& name) const
{
    return std::find(mDeviceExtensionNames.begin(), mDeviceExtensionNames.end(), name) != mDeviceExtensionNames.end();
}

OwningPtr<RootSignature> DeviceVulkan::CreateRootSignature(const std::string& name)
{
    return MakeOwningAs<RootSignature, RootSignatureVulkan>(*this, name);
}

OwningPtr<Buffer> DeviceVulkan::CreateBuffer(const std::string& name, uint64_t size, MemoryType memoryType,
                                             const std::set<BufferUsage>& usages, BufferState initialState,
                                             BufferFlags flags)
{
    // The size is validated before any allocation.
    ValidateBufferSizeOrThrow(name, size);
    OwningPtr<Buffer> buffer =
        MakeOwningAs<Buffer, BufferVulkan>(*this, name, size, memoryType, usages, initialState, flags);
    // Counts each read-back buffer when it is created; mReadBackBufferCount is atomic, so creation
    // may run on several threads.
    if (memoryType == MemoryType::ReadBack) {
        mReadBackBufferCount.fetch_add(1);
    }
    return buffer;
}

OwningPtr<Texture> DeviceVulkan::CreateTexture(const std::string& name, const TextureDescription& description,
                                               MemoryType memoryType, TextureState initialState)
{
    ValidateTextureDescriptionOrThrow(name, description);
    return MakeOwningAs<Texture, TextureVulkan>(*this, name, description, memoryType, initialState);
}

OwningPtr<Sampler> DeviceVulkan::CreateSampler(const std::string& name, const SamplerDescription& description)
{
    return MakeOwningAs<Sampler, SamplerVulkan>(*this, name, description);
}

OwningPtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromSource(const std::string& name, const std::string& source,
                                                                     const ShaderCompileOptions& options)
{
    return MakeOwningAs<ShaderLibrary, ShaderLibraryFromSourceVulkan>(*this, name, source, options);
}

OwningPtr<ShaderLibrary> DeviceVulkan::CreateShaderLibraryFromEmbeddedData(const std::string& name,
                                                                           const std::set<std::string>& defines)
{
    const EmbeddedShaderVariant& variant = GetRender()->GetEmbeddedShaderData(name, defines);
    return MakeOwningAs<ShaderLibrary, ShaderLibraryFromEmbeddedDataVulkan>(*this, name, variant);
}

OwningPtr<DescriptorHeap> DeviceVulkan::CreateDescriptorHeap(const std::string& name, DescriptorHeapType type,
                                                             int32_t count)
{
    return MakeOwningAs<DescriptorHeap, DescriptorHeapGeneral>(name, type, count);
}

void DeviceVulkan::CreateConstantBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer, int32_t offset,
                                            int32_t size)
{
    auto* range = KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, dstRange);
    // The result is unused; the call runs only for its range checks.
    GetConstantBufferRangeVulkan(buffer, offset, size);
    // The range keeps the size as given; 0 means to the end of the buffer, as the check treats it.
    range->SetConstantBufferView(index, buffer, offset, static_cast<uint32_t>(size));
}

void DeviceVulkan::CreateShaderResourceBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                                  int32_t firstElement, int32_t elementCount, int32_t stride)
{
    auto* range = KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, dstRange);
    // A stride of 0 is checked as 4-byte raw elements.
    GetBufferViewRangeVulkan(buffer, firstElement, elementCount, stride);
    range->SetShaderResourceBufferView(index, buffer, firstElement, elementCount, static_cast<uint32_t>(stride));
}

void DeviceVulkan::CreateUnorderedAccessBufferView(DescriptorRange* dstRange, int32_t index, Buffer* buffer,
                                                   int32_t firstElement, int32_t elementCount, int32_t stride)
{
    auto* range = KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, dstRange);
    GetBufferViewRangeVulkan(buffer, firstElement, elementCount, stride);
    range->SetUnorderedAccessBufferView(index, buffer, firstElement, elementCount, static_cast<uint32_t>(stride));
}

void DeviceVulkan::CreateTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, descriptorRange)->SetTextureView(index, texture);
}

void DeviceVulkan::CreateUnorderedAccessTextureView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, descriptorRange)
        ->SetUnorderedAccessTextureView(index, texture);
}

void DeviceVulkan::CreateSamplerView(DescriptorRange* descriptorRange, int32_t index, Sampler* sampler)
{
    KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, descriptorRange)->SetSamplerView(index, sampler);
}

void DeviceVulkan::CreateRenderTargetView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, descriptorRange)->SetRenderTargetView(index, texture);
}

void DeviceVulkan::CreateDepthStencilView(DescriptorRange* descriptorRange, int32_t index, Texture* texture)
{
    KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, descriptorRange)->SetDepthStencilView(index, texture);
}

OwningPtr<RenderPass> DeviceVulkan::CreateRenderPass(const std::string& name, const RenderPassDescription& description)
{
    return MakeOwningAs<RenderPass, RenderPassVulkan>(*this, name, description);
}

OwningPtr<GraphicsPipelineState> DeviceVulkan::CreateGraphicsPipelineState(
    const std::string& name, const GraphicsPipelineStateDescription& description)
{
    return MakeOwningAs<GraphicsPipelineState, GraphicsPipelineStateVulkan>(*this, name, description);
}

OwningPtr<ComputePipelineState> DeviceVulkan::CreateComputePipelineState(
    const std::string& name, const ComputePipelineStateDescription& description)
{
    return MakeOwningAs<ComputePipelineState, ComputePipelineStateVulkan>(*this, name, description);
}

// Without an allocator, a default VideoMemoryInfo is returned.
VideoMemoryInfo DeviceVulkan::GetVideoMemoryInfo()
{
    if (!mAllocator) {
        return {};
    }
    // One budget per memory heap, the number vmaGetHeapBudgets fills.
    std::vector<VmaBudget> budgets(mMemoryProperties.memoryHeapCount);
    vmaGetHeapBudgets(mAllocator.Get(), budgets.data());
    return GetVideoMemoryInfoFromBudgets(mMemoryProperties, budgets);
}

MemoryUsage DeviceVulkan::GetMemoryUsage()
{
    if (!mAllocator) {
        return {};
    }
    VmaTotalUsage usage{};
    vmaGetTotalUsage(mAllocator.Get(), &usage);
    // The third field marks the result valid, unlike the default one returned when no allocator
    // exists.
    return {usage.usage, usage.peak, true};
}

void DeviceVulkan::ResetPeakMemoryUsage()
{
    if (mAllocator) {
        vmaResetPeakUsage(mAllocator.Get());
    }
}

void DeviceVulkan::SetMarkerTimingEnabled(bool enabled)
{
    // Timing needs a queue that writes timestamps; disabling is always allowed.
    if (enabled && GetTimestampValidBits() == 0) {
        KO_FAIL("Device \"{}\" cannot time debug markers: its queue writes no timestamps", GetName());
    }
    mMarkerTimingEnabled = enabled;
}

std::vector<MarkerTiming> DeviceVulkan::TakeMarkerTimings()
{
    std::lock_guard lock(mMarkerTimingsMutex);
    // Hands over all collected timings and leaves the list empty, under the mutex that
    // AddMarkerTimings also takes.
    return std::exchange(mMarkerTimings, {});
}

void DeviceVulkan::AddMarkerTimings(std::vector<MarkerTiming> timings)
{
    std::lock_guard lock(mMarkerTimingsMutex);
    // Appends by moving, so repeated calls accumulate until TakeMarkerTimings drains them.
    mMarkerTimings.insert(mMarkerTimings.end(), std::make_move_iterator(timings.begin()),
                          std::make_move_iterator(timings.end()));
}

bool DeviceVulkan::IsFrameCaptureAvailable()
{
    return mRender.IsFrameCaptureAvailable();
}

void DeviceVulkan::BeginFrameCapture()
{
    mRender.BeginFrameCapture();
}

void DeviceVulkan::EndFrameCapture()
{
    mRender.EndFrameCapture();
}

OwningPtr<CommandQueue> DeviceVulkan::CreateCommandQueue(const std::string& name)
{
    // Every command queue gets the same native queue and the same mQueueMutex, the mutex Cleanup
    // holds while it waits for the device.
    return MakeOwningAs<CommandQueue, CommandQueueVulkan>(*this, name, mGraphicsQueueFamilyIndex, mQueue, &mQueueMutex);
}

} // namespace ko::render
