/*
 * Opens the Vulkan loader privately and makes one instance with the validation layer, held in a
 * function-local static until the process ends. KeepVulkanLibrariesLoaded makes it on the first
 * call only. If the library does not open or the instance is refused, nothing else is held.
 */
#include "Support/VulkanLibraries.h"

#include <volk.h>

#include <dlfcn.h>

namespace ko::test {
namespace {

class IdleInstance {
public:
    IdleInstance()
        : mLoader(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL))
    {
        if (!mLoader) {
            return;
        }
        // Only vkGetInstanceProcAddr is looked up by name; asked with a null instance it gives the
        // global vkCreateInstance.
        const auto getInstanceProcAddr =
            reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(mLoader, "vkGetInstanceProcAddr"));
        const auto create =
            reinterpret_cast<PFN_vkCreateInstance>(getInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
        const char* const layer = "VK_LAYER_KHRONOS_validation";
        VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        application.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &application;
        info.enabledLayerCount = 1;
        info.ppEnabledLayerNames = &layer;
        // Without the instance, the tests' own renders fail and say why.
        if (create(&info, nullptr, &mInstance) == VK_SUCCESS) {
            // mDestroy is set only on success, so the destructor destroys an instance only when
            // one was made.
            mDestroy = reinterpret_cast<PFN_vkDestroyInstance>(getInstanceProcAddr(mInstance, "vkDestroyInstance"));
        }
    }

    ~IdleInstance()
    {
        if (mDestroy) {
            mDestroy(mInstance, nullptr);
        }
        if (mLoader) {
            dlclose(mLoader);
        }
    }

    IdleInstance(const IdleInstance&) = delete;
    IdleInstance& operator=(const IdleInstance&) = delete;

private:
    void* mLoader;
    VkInstance mInstance = VK_NULL_HANDLE;
    PFN_vkDestroyInstance mDestroy = nullptr;
};

} // namespace

void KeepVulkanLibrariesLoaded()
{
    // The language makes this static once, even when first calls race, and destroys it at exit.
    static const IdleInstance instance;
}

} // namespace ko::test
