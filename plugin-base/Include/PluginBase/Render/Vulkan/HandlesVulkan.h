/*
 * Gives each kind of Vulkan handle used by the back end one owner that destroys it, through
 * UniqueHandle and a small destroyer per kind. A destroyer stores, by value, whatever parent its
 * destroy call needs (instance, device, descriptor pool or allocator), so the wrapper can destroy
 * its handle without reaching back to its owner; that parent must still be alive when the wrapper
 * is reset or destroyed. Buffers and images are kept with their allocator memory as an
 * AllocatedResource pair, so one destroy call frees both. The aliases at the end name each
 * wrapper, and MakeUniqueDeviceChild builds a device child's wrapper from the device and the
 * handle.
 */
#pragma once

#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include <volk.h>

#include <utility>

namespace ko::render {

// Owns one Vulkan handle and destroys it with the destroyer, which carries whatever the handle's
// owner objects the destruction needs. Move-only; an empty wrapper holds the null handle.
template <typename Handle, typename Destroyer>
class UniqueHandle {
public:
    // Empty, with a default destroyer whose parent handle is null.
    UniqueHandle() = default;
    UniqueHandle(Handle handle, Destroyer destroyer)
        : mHandle(handle)
        , mDestroyer(destroyer)
    {
    }
    ~UniqueHandle() { Reset(); }
    // The moved-from wrapper is left empty, so its destructor does nothing; it keeps a copy of the
    // destroyer, which is harmless.
    UniqueHandle(UniqueHandle&& other) noexcept
        : mHandle(std::exchange(other.mHandle, Handle{}))
        , mDestroyer(other.mDestroyer)
    {
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        // Without this, a self-move would destroy the handle in Reset and then take back the null
        // handle.
        if (this != &other) {
            // The old handle is destroyed before mDestroyer is overwritten, so it is destroyed
            // with its own parent and not the incoming one.
            Reset();
            mHandle = std::exchange(other.mHandle, Handle{});
            mDestroyer = other.mDestroyer;
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    const Handle& Get() const { return mHandle; }
    // Needs only operator==, which AllocatedResource gets by default: an allocated pair counts as
    // empty only when both the resource and the allocation are null.
    explicit operator bool() const { return !(mHandle == Handle{}); }

    void Reset()
    {
        if (*this) {
            // The member is set to null before the destroyer runs, so a second Reset, or the
            // destructor after Reset, does nothing.
            mDestroyer(std::exchange(mHandle, Handle{}));
        }
    }

    // Gives up ownership: the caller destroys the handle.
    Handle Release() { return std::exchange(mHandle, Handle{}); }

private:
    Handle mHandle{};
    Destroyer mDestroyer{};
};

// Vulkan requires every child of the instance, such as messengers and surfaces, to be destroyed
// before this runs.
struct InstanceDestroyer {
    void operator()(VkInstance instance) const { vkDestroyInstance(instance, nullptr); }
};

struct DebugMessengerDestroyer {
    VkInstance instance = VK_NULL_HANDLE;
    void operator()(VkDebugUtilsMessengerEXT messenger) const
    {
        // The instance is needed because the messenger and surface destroy calls both take the
        // instance that created the handle.
        vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
    }
};

struct SurfaceDestroyer {
    VkInstance instance = VK_NULL_HANDLE;
    void operator()(VkSurfaceKHR surface) const { vkDestroySurfaceKHR(instance, surface, nullptr); }
};

struct DeviceDestroyer {
    void operator()(VkDevice device) const { vkDestroyDevice(device, nullptr); }
};

struct AllocatorDestroyer {
    void operator()(VmaAllocator allocator) const { vmaDestroyAllocator(allocator); }
};

inline void DestroyDeviceChild(VkDevice device, VkPipelineCache cache)
{
    vkDestroyPipelineCache(device, cache, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkImageView view)
{
    vkDestroyImageView(device, view, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkSampler sampler)
{
    vkDestroySampler(device, sampler, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkDescriptorPool pool)
{
    vkDestroyDescriptorPool(device, pool, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkShaderModule module)
{
    vkDestroyShaderModule(device, module, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkDescriptorSetLayout layout)
{
    vkDestroyDescriptorSetLayout(device, layout, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkPipelineLayout layout)
{
    vkDestroyPipelineLayout(device, layout, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkPipeline pipeline)
{
    vkDestroyPipeline(device, pipeline, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkRenderPass renderPass)
{
    vkDestroyRenderPass(device, renderPass, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkFramebuffer framebuffer)
{
    vkDestroyFramebuffer(device, framebuffer, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkCommandPool pool)
{
    vkDestroyCommandPool(device, pool, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkSemaphore semaphore)
{
    vkDestroySemaphore(device, semaphore, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkSwapchainKHR swapChain)
{
    vkDestroySwapchainKHR(device, swapChain, nullptr);
}
inline void DestroyDeviceChild(VkDevice device, VkQueryPool pool)
{
    vkDestroyQueryPool(device, pool, nullptr);
}

// Destroys an object that belongs to a logical device through the DestroyDeviceChild overload of its type.
template <typename Handle>
struct DeviceChildDestroyer {
    VkDevice device = VK_NULL_HANDLE;
    void operator()(Handle handle) const { DestroyDeviceChild(device, handle); }
};

// A descriptor set goes back to the pool it came from.
struct DescriptorSetDestroyer {
    VkDevice device = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    // Vulkan allows freeing single sets only from a pool created with
    // VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT.
    void operator()(VkDescriptorSet set) const { vkFreeDescriptorSets(device, pool, 1, &set); }
};

// A buffer or an image together with the memory the allocator gave it.
template <typename Resource>
struct AllocatedResource {
    Resource resource = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    // Lets UniqueHandle compare the pair with an empty pair in operator bool.
    bool operator==(const AllocatedResource&) const = default;
};

struct AllocatedBufferDestroyer {
    VmaAllocator allocator = nullptr;
    void operator()(const AllocatedResource<VkBuffer>& buffer) const
    {
        // Destroys the buffer and frees its allocation in one allocator call; the image destroyer
        // does the same for images.
        vmaDestroyBuffer(allocator, buffer.resource, buffer.allocation);
    }
};

struct AllocatedImageDestroyer {
    VmaAllocator allocator = nullptr;
    void operator()(const AllocatedResource<VkImage>& image) const
    {
        vmaDestroyImage(allocator, image.resource, image.allocation);
    }
};

using UniqueInstance = UniqueHandle<VkInstance, InstanceDestroyer>;
using UniqueDebugMessenger = UniqueHandle<VkDebugUtilsMessengerEXT, DebugMessengerDestroyer>;
using UniqueSurface = UniqueHandle<VkSurfaceKHR, SurfaceDestroyer>;
using UniqueDevice = UniqueHandle<VkDevice, DeviceDestroyer>;
using UniqueAllocator = UniqueHandle<VmaAllocator, AllocatorDestroyer>;
template <typename Handle>
using UniqueDeviceChild = UniqueHandle<Handle, DeviceChildDestroyer<Handle>>;
using UniqueDescriptorSet = UniqueHandle<VkDescriptorSet, DescriptorSetDestroyer>;
using UniqueAllocatedBuffer = UniqueHandle<AllocatedResource<VkBuffer>, AllocatedBufferDestroyer>;
using UniqueAllocatedImage = UniqueHandle<AllocatedResource<VkImage>, AllocatedImageDestroyer>;

template <typename Handle>
UniqueDeviceChild<Handle> MakeUniqueDeviceChild(VkDevice device, Handle handle)
{
    // The handle type is deduced from the argument: passing a VkSampler gives a
    // UniqueDeviceChild<VkSampler> whose destroyer calls vkDestroySampler on the given device.
    return UniqueDeviceChild<Handle>(handle, DeviceChildDestroyer<Handle>{device});
}

} // namespace ko::render
