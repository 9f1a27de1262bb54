/*
 * Runs the Vulkan render and device on whatever Vulkan implementation the machine offers. The
 * tests check device naming and description text, shader defines, limits and enabled features,
 * memory accounting, and the frame-capture hook. They also check descriptor heap types, that the
 * fixture captures validation messages, that teardown is clean, and the error text when instance
 * creation fails. All but the last use the VulkanTest fixture; the last builds a RenderVulkan
 * directly with a layer that is not present.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::ThrowsMessage;

using RenderVulkanTest = VulkanTest;

// The device is named after its physical device properties and needs at least Vulkan 1.3. When no
// discrete or integrated GPU is listed, the chosen device must be the CPU type.
TEST_F(RenderVulkanTest, ComesUpOnTheDeviceOfThisMachineAndNamesIt)
{
    const VkPhysicalDeviceProperties& properties = GetDevice().GetProperties();
    EXPECT_EQ(GetDevice().GetName(), properties.deviceName);
    const std::string description = GetRender().GetDescription();
    EXPECT_THAT(description, HasSubstr(std::string(properties.deviceName) + ":\n  Max Texture Size: "));
    EXPECT_THAT(description, HasSubstr("Available Video Memory: "));
    EXPECT_GE(properties.apiVersion, VK_API_VERSION_1_3);

    uint32_t count = 0;
    // The first call only reports the count. The second fills a vector of that size.
    vkEnumeratePhysicalDevices(GetRender().GetInstance(), &count, nullptr);
    std::vector<VkPhysicalDevice> physicalDevices(count);
    vkEnumeratePhysicalDevices(GetRender().GetInstance(), &count, physicalDevices.data());
    std::vector<VkPhysicalDeviceProperties> all(count);
    for (uint32_t i = 0; i < count; ++i) {
        vkGetPhysicalDeviceProperties(physicalDevices[i], &all[i]);
    }
    // A GPU means any discrete or integrated device among all enumerated ones, not just the one in
    // use.
    const bool hasGpu = std::any_of(all.begin(), all.end(), [](const VkPhysicalDeviceProperties& p) {
        return p.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ||
               p.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    });
    if (!hasGpu) {
        // A machine without a GPU, like this one, renders on its software device.
        EXPECT_EQ(properties.deviceType, VK_PHYSICAL_DEVICE_TYPE_CPU);
    }
    EXPECT_NE(GetDevice().GetNativeDevice(), VK_NULL_HANDLE);
    EXPECT_NE(GetDevice().GetQueue(), VK_NULL_HANDLE);
    EXPECT_NE(GetDevice().GetAllocator(), nullptr);
    EXPECT_NE(GetDevice().GetPipelineCache(), VK_NULL_HANDLE);
    EXPECT_EQ(GetDevice().GetRender(), &GetRender());
}

TEST_F(RenderVulkanTest, ShaderDefinesEndWithTheVulkanDefine)
{
    // The list holds exactly these two defines, in this order.
    EXPECT_THAT(GetRender().GetShaderDefines(), ElementsAre("KO_API_AE", "KO_GAPI_VULKAN"));
}

TEST_F(RenderVulkanTest, LimitsComeFromTheDevice)
{
    const VkPhysicalDeviceLimits& limits = GetDevice().GetProperties().limits;
    // The texture limit is the 2D image dimension cast to int32_t. The buffer limit is the storage
    // buffer range.
    EXPECT_EQ(GetDevice().mMaxTextureSize, static_cast<int32_t>(limits.maxImageDimension2D));
    EXPECT_EQ(GetDevice().mMaxBufferSize, limits.maxStorageBufferRange);
    EXPECT_TRUE(GetDevice().mWaveOpsSupported);
}

TEST_F(RenderVulkanTest, OnlySupportedFeaturesAreEnabled)
{
    // VkPhysicalDeviceFeatures consists only of VkBool32 members, so it can be copied into and
    // walked as a flat array of that many flags.
    constexpr std::size_t kCount = sizeof(VkPhysicalDeviceFeatures) / sizeof(VkBool32);
    VkBool32 supported[kCount];
    VkBool32 enabled[kCount];
    std::memcpy(supported, &GetDevice().GetSupportedFeatures(), sizeof(supported));
    std::memcpy(enabled, &GetDevice().GetEnabledFeatures(), sizeof(enabled));
    for (std::size_t i = 0; i < kCount; ++i) {
        // An enabled flag must also be supported. Its index is printed so a failure names the
        // feature's position.
        EXPECT_TRUE(!enabled[i] || supported[i]) << "feature " << i;
    }
    const VkPhysicalDeviceFeatures& features = GetDevice().GetEnabledFeatures();
    // These two features are enabled exactly when the device supports them, while geometry shaders
    // stay off.
    EXPECT_EQ(features.fillModeNonSolid, GetDevice().GetSupportedFeatures().fillModeNonSolid);
    EXPECT_EQ(features.shaderStorageImageReadWithoutFormat,
              GetDevice().GetSupportedFeatures().shaderStorageImageReadWithoutFormat);
    EXPECT_FALSE(features.geometryShader);
    EXPECT_TRUE(GetDevice().IsTimelineSemaphoreEnabled());
}

// A 1 MiB GPU-only buffer must lower available memory by at least its size and leave the total
// unchanged. Releasing it restores the available figure exactly.
TEST_F(RenderVulkanTest, VideoMemoryFollowsTheAllocations)
{
    const render::VideoMemoryInfo before = GetDevice().GetVideoMemoryInfo();
    ASSERT_TRUE(before.valid);
    EXPECT_GT(before.totalBytes, 0u);
    auto buffer = GetDevice().CreateBuffer("Big", 1 << 20, render::MemoryType::GpuOnly, {render::BufferUsage::Storage},
                                           render::BufferState::Common, render::BufferFlags::None);
    const render::VideoMemoryInfo during = GetDevice().GetVideoMemoryInfo();
    EXPECT_EQ(during.totalBytes, before.totalBytes);
    EXPECT_GE(before.availableBytes - during.availableBytes, uint64_t{1} << 20);
    buffer.reset();
    EXPECT_EQ(GetDevice().GetVideoMemoryInfo().availableBytes, before.availableBytes);
}

// Records the device and window pointer passed to each capture callback. The vectors are static,
// so they keep their contents for the rest of the process.
struct CaptureCalls {
    static inline std::vector<std::pair<void*, void*>> starts;
    static inline std::vector<std::pair<void*, void*>> ends;
    static void Start(void* device, void* window) { starts.emplace_back(device, window); }
    static void End(void* device, void* window) { ends.emplace_back(device, window); }
};

// Without an attached tool, capture reports unavailable and Begin and End call nothing. Once
// attached, each callback runs exactly once.
TEST_F(RenderVulkanTest, FrameCaptureCallsTheAttachedToolOnly)
{
    EXPECT_FALSE(GetDevice().IsFrameCaptureAvailable());
    GetDevice().BeginFrameCapture();
    GetDevice().EndFrameCapture();
    EXPECT_THAT(CaptureCalls::starts, IsEmpty());

    // The table is static so it stays valid for as long as the render may hold the tool that
    // points at it.
    static const render::FrameCaptureFunctionsVulkan functions{&CaptureCalls::Start, &CaptureCalls::End};
    auto tool = MakeOwning<render::FrameCaptureInterfaceVulkan>();
    tool->mFunctions = &functions;
    GetRender().AttachFrameCapture(std::move(tool));
    EXPECT_TRUE(GetDevice().IsFrameCaptureAvailable());
    GetDevice().BeginFrameCapture();
    GetDevice().EndFrameCapture();
    // Reads the first pointer stored in the dispatchable instance handle. The callbacks must
    // receive this as their device argument, with a null window.
    void* dispatch = *reinterpret_cast<void**>(GetRender().GetInstance());
    EXPECT_THAT(CaptureCalls::starts, ElementsAre(std::make_pair(dispatch, nullptr)));
    EXPECT_THAT(CaptureCalls::ends, ElementsAre(std::make_pair(dispatch, nullptr)));
}

// Descriptor heaps on this backend are DescriptorHeapGeneral objects that keep the requested type
// and capacity.
TEST_F(RenderVulkanTest, DescriptorHeapsAreSoftwareHeaps)
{
    auto heap = GetDevice().CreateDescriptorHeap("Heap", render::DescriptorHeapType::Sampler, 4);
    auto* general = dynamic_cast<render::DescriptorHeapGeneral*>(heap.get());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->GetCapacity(), 4);
    EXPECT_EQ(general->GetType(), render::DescriptorHeapType::Sampler);
}

TEST_F(RenderVulkanTest, TheFixtureCatchesValidationErrors)
{
    // Anisotropy far above the device's limit is invalid usage.
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.anisotropyEnable = VK_TRUE;
    info.maxAnisotropy = 1000.0f;
    info.maxLod = 1.0f;
    VkSampler sampler = VK_NULL_HANDLE;
    // If creation fails, sampler stays VK_NULL_HANDLE, which vkDestroySampler accepts.
    vkCreateSampler(GetDevice().GetNativeDevice(), &info, nullptr, &sampler);
    vkDestroySampler(GetDevice().GetNativeDevice(), sampler, nullptr);
    EXPECT_THAT(TakeValidationErrors(), Not(IsEmpty()));
}

TEST_F(RenderVulkanTest, TheTeardownReportsNoLeakAndNoError)
{
    auto buffer = GetDevice().CreateBuffer("Data", 256, render::MemoryType::Upload, {}, render::BufferState::GenericRead,
                                           render::BufferFlags::None);
    auto texture = GetDevice().CreateTexture("Image", {render::TextureDimension::Texture2D, render::Format::RGBA8Unorm, 4, 4},
                                             render::MemoryType::GpuOnly, render::TextureState::Common);
    buffer.reset();
    // The texture is still alive here; it must go before its device does.
    texture.reset();
    // The render is destroyed inside the test body, so any messages from its teardown are
    // collected by the check below.
    DestroyRender();
    EXPECT_THAT(TakeValidationErrors(), IsEmpty());
}

// Asking for a layer that is not present makes instance creation fail. The exception carries the
// Vulkan result name, its description and the failing call.
TEST(RenderVulkanInitTest, AFailedInstanceCreationThrowsTheVulkanText)
{
    render::InstanceDiagnosticsVulkan diagnostics;
    diagnostics.layers = {"VK_LAYER_KO_does_not_exist"};
    // The constructor throws, so no render is ever built.
    EXPECT_THAT([&] { render::RenderVulkan render(render::kPresentationOffscreen, diagnostics); },
                ThrowsMessage<RenderException>(HasSubstr(
                    "Throw in function ko::render::RenderVulkan::Init() with message \"Failed to call "
                    "Vulkan function (VK_ERROR_LAYER_NOT_PRESENT: A requested layer is not present or could not be "
                    "loaded): vkCreateInstance(&createInfo, nullptr, &mInstance)\"")));
}

} // namespace
} // namespace ko::test
