/*
 * Sets up the Vulkan instance and the render devices. The constructor loads Vulkan through volk
 * and creates the instance with the extensions, layers and validation settings taken from the
 * diagnostics. It optionally creates a debug messenger, then queries every physical device and
 * keeps those of the most preferred type that support timeline semaphores, making one DeviceVulkan
 * for each. Devices are stored by device ID and are destroyed before the instance. Frame capture,
 * once attached, is started and ended through the instance's dispatch pointer.
 */
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include "Render/Vulkan/NamePointersVulkan.h"
#include "Render/Vulkan/SurfaceVulkan.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace ko::render {
namespace {

// Device types in the order of preference; the render takes every device of the first type present.
constexpr VkPhysicalDeviceType kDeviceTypePreference[] = {
    VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
    VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
    VK_PHYSICAL_DEVICE_TYPE_CPU,
};

// Timeline semaphore support is read by chaining its feature struct into
// vkGetPhysicalDeviceFeatures2, which fills that struct in place.
PhysicalDeviceInfoVulkan GetPhysicalDeviceInfo(VkPhysicalDevice physicalDevice)
{
    PhysicalDeviceInfoVulkan info;
    vkGetPhysicalDeviceProperties(physicalDevice, &info.properties);
    VkPhysicalDeviceTimelineSemaphoreFeatures timeline{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &timeline;
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features);
    info.timelineSemaphores = timeline.timelineSemaphore == VK_TRUE;
    return info;
}

// Only windowed presentation needs surface extensions: the generic surface extension plus the
// platform's window-surface extension. Any other mode asks for none.
std::vector<std::string> GetWantedInstanceExtensions(int32_t presentationMode)
{
    if (presentationMode == kPresentationWindows) {
        return {"VK_KHR_surface", GetWindowSurfaceExtensionVulkan()};
    }
    return {};
}

// The wanted extensions, in wanted order, that the loader lists.
std::vector<std::string> FilterAvailableInstanceExtensions(const std::vector<std::string>& wanted)
{
    uint32_t count = 0;
    // This is the two-call enumeration: the count first, then the data. The resize trims the
    // vector if the second call reports fewer entries.
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    available.resize(count);
    std::vector<std::string> result;
    // The result keeps the order of wanted and drops names the loader does not list. A missing
    // surface extension therefore gives an instance without it rather than a failed
    // vkCreateInstance.
    for (const std::string& name : wanted) {
        const bool listed = std::any_of(available.begin(), available.end(),
                                        [&](const VkExtensionProperties& p) { return name == p.extensionName; });
        if (listed) {
            result.push_back(name);
        }
    }
    return result;
}

// The instance create info with everything it points to.
struct InstanceCreateInfo {
    // The constructor fills createInfo with pointers into this object's own members, which is why
    // copying is deleted. An object must be used where it was built.
    InstanceCreateInfo(int32_t presentationMode, const InstanceDiagnosticsVulkan& diagnostics)
        : extensions(FilterAvailableInstanceExtensions(GetWantedInstanceExtensions(presentationMode)))
        , layers(diagnostics.layers)
        , messenger(diagnostics.messenger)
    {
        // Diagnostic extensions are appended without being filtered against what the loader lists.
        extensions.insert(extensions.end(), diagnostics.extensions.begin(), diagnostics.extensions.end());
        // The pointer arrays are built only after extensions is complete, because appending could
        // move the strings they point into.
        extensionNames = ToNamePointers(extensions);
        layerNames = ToNamePointers(layers);
        applicationInfo.pEngineName = "Veltrano Framework";
        applicationInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
        applicationInfo.apiVersion = VK_API_VERSION_1_3;
        createInfo.pApplicationInfo = &applicationInfo;
        createInfo.enabledLayerCount = static_cast<uint32_t>(layerNames.size());
        createInfo.ppEnabledLayerNames = layerNames.empty() ? nullptr : layerNames.data();
        createInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
        createInfo.ppEnabledExtensionNames = extensionNames.empty() ? nullptr : extensionNames.data();
        // The messenger in the chain reports what instance creation and destruction find.
        if (messenger.pfnUserCallback) {
            // Each optional struct is pushed to the front of the pNext chain. With both present,
            // the chain reads validationFeatures, then messenger.
            messenger.pNext = createInfo.pNext;
            createInfo.pNext = &messenger;
        }
        if (!diagnostics.validationFeatures.empty()) {
            validationFeatures.enabledValidationFeatureCount =
                static_cast<uint32_t>(diagnostics.validationFeatures.size());
            // This points into diagnostics, which must outlive every use of createInfo. Init uses
            // createInfo only while its diagnostics argument is alive.
            validationFeatures.pEnabledValidationFeatures = diagnostics.validationFeatures.data();
            validationFeatures.pNext = createInfo.pNext;
            createInfo.pNext = &validationFeatures;
        }
    }
    InstanceCreateInfo(const InstanceCreateInfo&) = delete;
    InstanceCreateInfo& operator=(const InstanceCreateInfo&) = delete;

    std::vector<std::string> extensions;
    std::vector<std::string> layers;
    std::vector<const char*> extensionNames;
    std::vector<const char*> layerNames;
    VkApplicationInfo applicationInfo{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    // This is a copy of the diagnostics' messenger info, so its pNext can be rewired without
    // touching the caller's struct.
    VkDebugUtilsMessengerCreateInfoEXT messenger;
    VkValidationFeaturesEXT validationFeatures{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    VkInstanceCreateInfo createInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
};

} // namespace

// Walks the preferred types in order and returns the indices of every device of the first type
// that has at least one device with timeline semaphores. For example, a discrete GPU without them
// and an integrated GPU with them yield only the integrated GPU's index. Devices of other types
// are never chosen, and an empty result means none qualified.
std::vector<std::size_t> ChoosePhysicalDevicesVulkan(const std::vector<PhysicalDeviceInfoVulkan>& devices)
{
    for (VkPhysicalDeviceType type : kDeviceTypePreference) {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].properties.deviceType == type && devices[i].timelineSemaphores) {
                chosen.push_back(i);
            }
        }
        if (!chosen.empty()) {
            return chosen;
        }
    }
    return {};
}

// Names only devices of a preferred type that were refused for lacking timeline semaphores. For
// example, the result might read: No suitable render device was found. Without timeline
// semaphores: "A", "B". Devices of types outside the preference list are not named.
std::string DescribeNoSuitableDeviceVulkan(const std::vector<PhysicalDeviceInfoVulkan>& devices)
{
    std::vector<std::string> refused;
    for (const PhysicalDeviceInfoVulkan& device : devices) {
        if (std::ranges::find(kDeviceTypePreference, device.properties.deviceType) != std::end(kDeviceTypePreference) &&
            !device.timelineSemaphores) {
            refused.push_back(fmt::format("\"{}\"", device.properties.deviceName));
        }
    }
    if (refused.empty()) {
        return "No suitable render device was found.";
    }
    return fmt::format("No suitable render device was found. Without timeline semaphores: {}.",
                       fmt::join(refused, ", "));
}

RenderVulkan::RenderVulkan(int32_t presentationMode, const InstanceDiagnosticsVulkan& diagnostics)
    : Render(presentationMode)
{
    Init(diagnostics);
}

RenderVulkan::~RenderVulkan()
{
    // Devices first: the instance they were made from must outlive them.
    mDevices.clear();
}

std::vector<std::string> RenderVulkan::GetShaderDefines() const
{
    std::vector<std::string> defines = Render::GetShaderDefines();
    defines.emplace_back("KO_GAPI_VULKAN");
    return defines;
}

void RenderVulkan::BeginFrameCapture()
{
    // Without an attached capture interface, beginning and ending a capture do nothing.
    if (mFrameCapture) {
        mFrameCapture->mFunctions->startCapture(GetDispatchPointer(), nullptr);
    }
}

void RenderVulkan::EndFrameCapture()
{
    if (mFrameCapture) {
        mFrameCapture->mFunctions->endCapture(GetDispatchPointer(), nullptr);
    }
}

void RenderVulkan::AttachFrameCapture(OwningPtr<FrameCaptureInterfaceVulkan> frameCapture)
{
    mFrameCapture = std::move(frameCapture);
}

// Only valid after Init has created the instance, because it dereferences mInstance.
void* RenderVulkan::GetDispatchPointer() const
{
    // A dispatchable handle points to an object whose first member is the loader's dispatch table.
    return *reinterpret_cast<void* const*>(mInstance.Get());
}

void RenderVulkan::Init(const InstanceDiagnosticsVulkan& diagnostics)
{
    // volk must load the loader's entry points before any Vulkan call, including the extension
    // enumeration inside InstanceCreateInfo.
    KO_CHECK_VULKAN(volkInitialize(), "volkInitialize()");

    InstanceCreateInfo instanceInfo(GetPresentationMode(), diagnostics);
    VkInstance instance = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateInstance(&instanceInfo.createInfo, nullptr, &instance),
                    "vkCreateInstance(&createInfo, nullptr, &mInstance)");
    mInstance = UniqueInstance(instance, InstanceDestroyer{});
    // Loads the instance-level function pointers that vkCreateDebugUtilsMessengerEXT and the
    // device enumeration below need.
    volkLoadInstance(instance);
    // The lasting messenger is created from the caller's struct unchanged, while the copy chained
    // into createInfo covers only instance creation and destruction.
    if (diagnostics.messenger.pfnUserCallback) {
        VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
        KO_CHECK_VULKAN(vkCreateDebugUtilsMessengerEXT(instance, &diagnostics.messenger, nullptr, &messenger),
                        "vkCreateDebugUtilsMessengerEXT(mInstance, &diagnostics.messenger, nullptr, &messenger)");
        // The destroyer keeps the instance handle because destroying the messenger needs it.
        mMessenger = UniqueDebugMessenger(messenger, DebugMessengerDestroyer{instance});
    }

    uint32_t deviceCount = 0;
    KO_CHECK_VULKAN(vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr),
                    "vkEnumeratePhysicalDevices(mInstance, &deviceCount, nullptr)");
    std::vector<VkPhysicalDevice> physicalDevices(deviceCount);
    KO_CHECK_VULKAN(vkEnumeratePhysicalDevices(instance, &deviceCount, physicalDevices.data()),
                    "vkEnumeratePhysicalDevices( mInstance, &deviceCount, physicalDevices.data())");
    physicalDevices.resize(deviceCount);
    std::vector<PhysicalDeviceInfoVulkan> infos(physicalDevices.size());
    // Properties are also kept as a separate list in the same order as the handles, because
    // CreateDevices takes them that way.
    std::vector<VkPhysicalDeviceProperties> properties(physicalDevices.size());
    for (std::size_t i = 0; i < physicalDevices.size(); ++i) {
        infos[i] = GetPhysicalDeviceInfo(physicalDevices[i]);
        properties[i] = infos[i].properties;
    }
    const std::vector<std::size_t> chosen = ChoosePhysicalDevicesVulkan(infos);
    // The failure message names devices that lacked timeline semaphores, when there were any.
    if (chosen.empty()) {
        KO_FAIL("{}", DescribeNoSuitableDeviceVulkan(infos));
    }
    CreateDevices(physicalDevices, properties, chosen);
}

void RenderVulkan::CreateDevices(const std::vector<VkPhysicalDevice>& physicalDevices,
                                 const std::vector<VkPhysicalDeviceProperties>& properties,
                                 const std::vector<std::size_t>& chosen)
{
    // Built aside, so that a failing device takes the ones made before it down while the instance lives.
    std::unordered_map<uint64_t, OwningPtr<Device>> devices;
    // Devices that share a deviceID overwrite each other in the map, so only the last of them
    // remains.
    for (std::size_t index : chosen) {
        OwningPtr<Device> device = MakeOwningAs<Device, DeviceVulkan>(properties[index].deviceName, *this,
                                                                      physicalDevices[index], properties[index]);
        // Each device copies the render's current descriptor heap sizes when it is created.
        device->mDescriptorHeapSizes = mDescriptorHeapSizes;
        devices.insert_or_assign(static_cast<uint64_t>(properties[index].deviceID), std::move(device));
    }
    mDevices = std::move(devices);
}

} // namespace ko::render
