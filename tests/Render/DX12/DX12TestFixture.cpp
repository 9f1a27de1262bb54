/*
 * Runs every vkd3d Vulkan instance through a small interposer so that tests see the Khronos
 * validation layer's errors. The Vkd3dValidation constructor hands vkd3d GetInstanceProcAddr,
 * which swaps in CreateInstance and DestroyInstance and passes every other name to the real
 * loader. CreateInstance adds the layer, synchronisation validation and messengers that feed
 * OnMessage, which stores errors in the shared Interposer until TakeErrors drains them. DX12Test
 * builds on this: its Vkd3dValidation member is constructed before SetUp creates the render, and
 * TearDown destroys the render before checking that no errors were collected.
 */
#include "Render/DX12/DX12TestFixture.h"
#include "Support/VulkanLibraries.h"

#include <gmock/gmock.h>

#include <volk.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace ko::test {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
constexpr const char* kValidationFeaturesExtension = "VK_EXT_validation_features";
constexpr const char* kDebugUtilsExtension = "VK_EXT_debug_utils";

// What the interposed Vulkan entry points share; they take no user data.
struct Interposer {
    // Guards messengers and errors, which Vulkan callbacks and test code both touch;
    // getInstanceProcAddr is written only in the Vkd3dValidation constructor and read without the
    // lock.
    std::mutex mutex;
    // The loader's own entry point; every GetInstanceFunction lookup goes through it rather than
    // through the interposed GetInstanceProcAddr, so CreateInstance cannot end up calling itself.
    PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
    // One lifetime messenger per created instance, kept so DestroyInstance can destroy it before
    // the instance.
    std::unordered_map<VkInstance, VkDebugUtilsMessengerEXT> messengers;
    // Error-severity messages in arrival order, kept until TakeErrors empties the list.
    std::vector<std::string> errors;
};

Interposer& GetInterposer()
{
    // Built on first call, which makes construction thread-safe and independent of static
    // initialisation order.
    static Interposer interposer;
    return interposer;
}

PFN_vkGetInstanceProcAddr LoadGetInstanceProcAddr()
{
    // Opened once and never closed; when libvulkan.so.1 cannot be loaded the function returns
    // nullptr.
    static void* const loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    return loader ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr")) : nullptr;
}

VkBool32 VKAPI_PTR OnMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT,
                             const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    // Missing callback data or a null message becomes an empty string, so a null pointer is never
    // copied.
    const std::string message = data && data->pMessage ? data->pMessage : "";
    // Only error severity is collected; warnings, the other severity MakeMessengerInfo asks for,
    // are printed and never fail a test.
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
        Interposer& interposer = GetInterposer();
        std::lock_guard lock(interposer.mutex);
        interposer.errors.push_back(message);
    } else {
        std::printf("Validation warning: %s\n", message.c_str());
    }
    // VK_FALSE lets the Vulkan call that triggered the message carry on as normal.
    return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT MakeMessengerInfo()
{
    // The messenger chained into instance creation and the lifetime messenger both use this setup,
    // so the same messages reach OnMessage.
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    info.pfnUserCallback = &OnMessage;
    return info;
}

template <typename Function>
Function GetInstanceFunction(VkInstance instance, const char* name)
{
    return reinterpret_cast<Function>(GetInterposer().getInstanceProcAddr(instance, name));
}

// vkd3d's instance with the validation layer, its features and a messenger for the whole lifetime.
VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* createInfo,
                                              const VkAllocationCallbacks* allocator, VkInstance* instance)
{
    // The caller's layers and extensions are copied and extended rather than changed in place,
    // since createInfo belongs to vkd3d.
    std::vector<const char*> layers(createInfo->ppEnabledLayerNames,
                                    createInfo->ppEnabledLayerNames + createInfo->enabledLayerCount);
    layers.push_back(kValidationLayer);
    std::vector<const char*> extensions(createInfo->ppEnabledExtensionNames,
                                        createInfo->ppEnabledExtensionNames + createInfo->enabledExtensionCount);
    extensions.push_back(kValidationFeaturesExtension);
    // Synchronisation validation is the single extra feature, hence the count of 1 below.
    const VkValidationFeatureEnableEXT enabled[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    features.enabledValidationFeatureCount = 1;
    features.pEnabledValidationFeatures = enabled;
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo = MakeMessengerInfo();
    // Chain order is validated, then features, then messengerInfo, then vkd3d's own pNext chain,
    // so nothing vkd3d passed is dropped. A messenger in pNext covers messages from
    // vkCreateInstance and vkDestroyInstance themselves, which the lifetime messenger cannot.
    messengerInfo.pNext = createInfo->pNext;
    features.pNext = &messengerInfo;

    VkInstanceCreateInfo validated = *createInfo;
    validated.pNext = &features;
    validated.enabledLayerCount = static_cast<uint32_t>(layers.size());
    validated.ppEnabledLayerNames = layers.data();
    validated.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    validated.ppEnabledExtensionNames = extensions.data();
    // Fetched with a null instance, as global commands such as vkCreateInstance require, from the
    // real loader.
    const auto create = GetInstanceFunction<PFN_vkCreateInstance>(VK_NULL_HANDLE, "vkCreateInstance");
    const VkResult result = create(&validated, allocator, instance);
    // On failure no messenger is made and nothing is stored, so DestroyInstance finds no entry for
    // this instance.
    if (result != VK_SUCCESS) {
        return result;
    }
    const VkDebugUtilsMessengerCreateInfoEXT lifetimeInfo = MakeMessengerInfo();
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    // If this call leaves messenger at VK_NULL_HANDLE, DestroyInstance skips destroying it.
    GetInstanceFunction<PFN_vkCreateDebugUtilsMessengerEXT>(*instance, "vkCreateDebugUtilsMessengerEXT")(
        *instance, &lifetimeInfo, nullptr, &messenger);
    Interposer& interposer = GetInterposer();
    std::lock_guard lock(interposer.mutex);
    interposer.messengers[*instance] = messenger;
    return result;
}

VKAPI_ATTR void VKAPI_CALL DestroyInstance(VkInstance instance, const VkAllocationCallbacks* allocator)
{
    Interposer& interposer = GetInterposer();
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    {
        std::lock_guard lock(interposer.mutex);
        // operator[] inserts a null entry for an unknown instance, which the erase then removes,
        // so an instance never seen yields VK_NULL_HANDLE.
        messenger = std::exchange(interposer.messengers[instance], VK_NULL_HANDLE);
        interposer.messengers.erase(instance);
    }
    // The messenger goes before the instance that owns it. The lock was released first because
    // these Vulkan calls may call OnMessage, which locks the same non-recursive mutex.
    if (messenger != VK_NULL_HANDLE) {
        GetInstanceFunction<PFN_vkDestroyDebugUtilsMessengerEXT>(instance, "vkDestroyDebugUtilsMessengerEXT")(
            instance, messenger, nullptr);
    }
    GetInstanceFunction<PFN_vkDestroyInstance>(instance, "vkDestroyInstance")(instance, allocator);
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance, const char* name)
{
    const std::string_view function(name);
    // Only these two names are replaced; vkd3d gets everything else, the messenger functions
    // included, straight from the loader.
    if (function == "vkCreateInstance") {
        return reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance);
    }
    if (function == "vkDestroyInstance") {
        return reinterpret_cast<PFN_vkVoidFunction>(&DestroyInstance);
    }
    return GetInterposer().getInstanceProcAddr(instance, name);
}

} // namespace

Vkd3dValidation::Vkd3dValidation()
{
    KeepVulkanLibrariesLoaded();
    // Stored before vkd3d can receive GetInstanceProcAddr below, since that function forwards
    // through it.
    GetInterposer().getInstanceProcAddr = LoadGetInstanceProcAddr();
    platform::Vkd3dInstanceOptions options;
    options.getInstanceProcAddr = reinterpret_cast<void*>(&GetInstanceProcAddr);
    // CreateInstance looks up vkCreateDebugUtilsMessengerEXT on each instance but adds only the
    // validation features extension itself, so debug utils is requested here.
    options.extensions = {kDebugUtilsExtension};
    // The options in force before are kept so the destructor can put them back.
    mReplaced = platform::SetVkd3dInstanceOptions(std::move(options));
}

Vkd3dValidation::~Vkd3dValidation()
{
    // Puts back the options that the constructor replaced.
    platform::SetVkd3dInstanceOptions(std::move(mReplaced));
}

std::vector<std::string> Vkd3dValidation::TakeErrors()
{
    Interposer& interposer = GetInterposer();
    std::lock_guard lock(interposer.mutex);
    // Swaps in an empty list under the lock, so each error is returned once and messages arriving
    // later go to the next take.
    return std::exchange(interposer.errors, {});
}

void Vkd3dValidation::ProvokeError(ID3D12Device* device)
{
    using GetVkDevice = VkDevice (*)(ID3D12Device*);
    using GetVkInstance = VkInstance (*)(void*);
    using InstanceFromDevice = void* (*)(ID3D12Device*);
    // RTLD_NOLOAD only returns a handle if vkd3d is already in the process, which a live device
    // implies; nothing new is loaded here.
    void* const vkd3d = dlopen("libvkd3d.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // ASSERT_NE returns from this void function on failure, so the lookups below never run with a
    // null handle.
    ASSERT_NE(vkd3d, nullptr);
    const auto getVkDevice = reinterpret_cast<GetVkDevice>(dlsym(vkd3d, "vkd3d_get_vk_device"));
    const auto instanceFromDevice = reinterpret_cast<InstanceFromDevice>(dlsym(vkd3d, "vkd3d_instance_from_device"));
    const auto getVkInstance = reinterpret_cast<GetVkInstance>(dlsym(vkd3d, "vkd3d_instance_get_vk_instance"));
    dlclose(vkd3d);
    const VkDevice vkDevice = getVkDevice(device);
    // The Vulkan instance is reached through vkd3d's instance object for this device, so
    // vkGetDeviceProcAddr comes from the instance that owns vkDevice.
    const VkInstance vkInstance = getVkInstance(instanceFromDevice(device));
    const auto getDeviceProcAddr = GetInstanceFunction<PFN_vkGetDeviceProcAddr>(vkInstance, "vkGetDeviceProcAddr");
    const auto createBuffer = reinterpret_cast<PFN_vkCreateBuffer>(getDeviceProcAddr(vkDevice, "vkCreateBuffer"));
    const auto destroyBuffer = reinterpret_cast<PFN_vkDestroyBuffer>(getDeviceProcAddr(vkDevice, "vkDestroyBuffer"));
    // A buffer of size 0 is invalid.
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    // Creation is expected to fail with a validation error; if it succeeds anyway, the buffer is
    // destroyed so nothing is left on the device.
    if (createBuffer(vkDevice, &info, nullptr, &buffer) == VK_SUCCESS) {
        destroyBuffer(vkDevice, buffer, nullptr);
    }
}

render::RenderCreatorRegistration RegisterDX12Render()
{
    // The first factory argument is ignored; only the presentation mode reaches RenderDX12.
    return render::RenderCreatorRegistration(render::kRenderTypeDirect3D12, [](uint32_t, int32_t presentationMode) {
        return MakeOwningAs<render::Render, render::RenderDX12>(presentationMode);
    });
}

void DX12Test::SetUp()
{
    // The registration lives only until SetUp returns, long enough for Render::Create to find the
    // creator.
    const render::RenderCreatorRegistration registration = RegisterDX12Render();
    mRender = render::Render::Create(render::kRenderTypeDirect3D12, 0, render::kPresentationOffscreen);
    // dynamic_cast yields null if the device is not a DeviceDX12, and ASSERT_NE then fails the
    // test during setup.
    mDevice = dynamic_cast<render::DeviceDX12*>(mRender->GetAnyDevice());
    ASSERT_NE(mDevice, nullptr);
}

void DX12Test::DestroyRender()
{
    // The device pointer is cleared first because it points into the render being destroyed.
    mDevice = nullptr;
    mRender.reset();
}

void DX12Test::TearDown()
{
    // The render goes first so errors raised by its destruction are among those taken.
    DestroyRender();
    EXPECT_THAT(mValidation.TakeErrors(), ::testing::IsEmpty()) << "validation errors";
}

} // namespace ko::test
