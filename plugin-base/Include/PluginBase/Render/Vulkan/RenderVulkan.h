#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <volk.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

// Diagnostics added to the instance, for tests and debugging: layers and instance extensions
// (enabled whether or not the loader lists them), validation features, and a debug messenger that
// reports from instance creation until the instance is destroyed when its callback is set.
struct InstanceDiagnosticsVulkan {
    std::vector<std::string> layers;
    std::vector<std::string> extensions;
    std::vector<VkValidationFeatureEnableEXT> validationFeatures;
    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
};

// The function table of an external frame-capture tool.
struct FrameCaptureFunctionsVulkan {
    void (*startCapture)(void* device, void* window);
    void (*endCapture)(void* device, void* window);
};

// The tool's interface object: its second pointer-sized member points to its function table.
struct FrameCaptureInterfaceVulkan {
    void* mTool = nullptr;
    const FrameCaptureFunctionsVulkan* mFunctions = nullptr;
};

// What device choice needs to know of a physical device.
struct PhysicalDeviceInfoVulkan {
    VkPhysicalDeviceProperties properties{};
    // Every queue counts its submissions on a timeline semaphore: a device without them cannot serve.
    bool timelineSemaphores = false;
};

// The positions, in enumeration order, of the physical devices the render uses: of the devices with
// timeline semaphores, the discrete GPUs, else the integrated GPUs, else, on a machine without a
// GPU, the CPU devices.
std::vector<std::size_t> ChoosePhysicalDevicesVulkan(const std::vector<PhysicalDeviceInfoVulkan>& devices);

// Why no device was chosen: "No suitable render device was found.", naming the devices of a usable
// type that were refused for lacking timeline semaphores.
std::string DescribeNoSuitableDeviceVulkan(const std::vector<PhysicalDeviceInfoVulkan>& devices);

// The Vulkan render: loads the loader, creates the instance and one DeviceVulkan per chosen
// physical device, keyed by its device id. A failure anywhere leaves nothing behind.
class RenderVulkan : public Render {
public:
    explicit RenderVulkan(int32_t presentationMode, const InstanceDiagnosticsVulkan& diagnostics = {});
    ~RenderVulkan() override;

    std::vector<std::string> GetShaderDefines() const override;

    bool IsFrameCaptureAvailable() const { return static_cast<bool>(mFrameCapture); }
    // Call the attached tool with the instance's dispatch pointer and no window; nothing without one.
    void BeginFrameCapture();
    void EndFrameCapture();
    void AttachFrameCapture(OwningPtr<FrameCaptureInterfaceVulkan> frameCapture);

    VkInstance GetInstance() const { return mInstance.Get(); }

private:
    void Init(const InstanceDiagnosticsVulkan& diagnostics);
    void CreateDevices(const std::vector<VkPhysicalDevice>& physicalDevices,
                       const std::vector<VkPhysicalDeviceProperties>& properties,
                       const std::vector<std::size_t>& chosen);
    void* GetDispatchPointer() const;

    // Declared before the messenger, which must go first.
    UniqueInstance mInstance;
    UniqueDebugMessenger mMessenger;
    OwningPtr<FrameCaptureInterfaceVulkan> mFrameCapture;
};

} // namespace ko::render
