/*
 * Exercises the Vulkan memory allocator against a fake device. Every entry point the allocator
 * loads is a free function that reads and writes one global FakeDevice, reached through the two
 * proc-address lookups handed to vmaCreateAllocator. Each fixture points gDevice at its own
 * FakeDevice, which has four memory types on two heaps. Tests set fields such as typeBits,
 * fullTypes or mapResult before a call, then check the counters and recorded ranges the fakes left
 * behind. The cases cover memory type choice and fallback, cleanup after failures, nested mapping,
 * atom-aligned flush and invalidate, and heap and total usage accounting.
 */
#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;

// A device behind fake Vulkan functions: its memory types, the calls made and failures to inject.
struct FakeDevice {
    // Heaps and types returned by vkGetPhysicalDeviceMemoryProperties; the fixture constructor
    // fills them before any allocator exists.
    VkPhysicalDeviceMemoryProperties memory{};
    // Reported as nonCoherentAtomSize; the flush and invalidate test expects ranges widened to
    // multiples of this 64.
    VkDeviceSize atom = 64;
    // Size reported for every buffer or image, so each successful allocation adds this many bytes
    // to usage.
    VkDeviceSize requiredSize = 1000;
    // memoryTypeBits of every requirement: bit i permits memory type i, and the default with all
    // bits set permits every type.
    uint32_t typeBits = ~0u;
    std::vector<uint32_t> fullTypes; // allocations from these types run out of memory
    // Any value other than VK_SUCCESS makes vkMapMemory fail with that value.
    VkResult mapResult = VK_SUCCESS;
    // Memory type index of each successful vkAllocateMemory, in call order.
    std::vector<uint32_t> allocatedTypes;
    int mapCalls = 0;
    int unmapCalls = 0;
    // Successful allocations minus frees; zero at the end of a test means the allocator released
    // everything it took.
    int liveMemory = 0;
    // Buffers and images created minus destroyed, tracked the same way as liveMemory.
    int liveResources = 0;
    // Every range passed to vkFlushMappedMemoryRanges, appended across calls until a test clears
    // the vector.
    std::vector<VkMappedMemoryRange> flushed;
    std::vector<VkMappedMemoryRange> invalidated;
    // Host storage that every successful map returns, so tests can compare mapped pointers with
    // bytes.data().
    std::vector<char> bytes = std::vector<char>(4096);
    // Entry point name the lookups answer with nullptr, to simulate a driver that lacks one
    // function.
    const char* missingFunction = nullptr;
};

// The fakes have fixed Vulkan signatures with no user pointer, so they reach the device through
// this global; the fixture sets it in its constructor and clears it in its destructor.
FakeDevice* gDevice = nullptr;

// Turns a type index into a fake handle, adding 1 so type 0 is not VK_NULL_HANDLE; type 2 becomes
// handle value 3, which lets tests tell which type's memory a range refers to.
VkDeviceMemory ToMemory(uint32_t type)
{
    return reinterpret_cast<VkDeviceMemory>(static_cast<uintptr_t>(type + 1));
}

// Zeroes every limit and sets only nonCoherentAtomSize, the single limit these tests depend on.
void VKAPI_PTR GetProperties(VkPhysicalDevice, VkPhysicalDeviceProperties* properties)
{
    *properties = {};
    properties->limits.nonCoherentAtomSize = gDevice->atom;
}
void VKAPI_PTR GetMemoryProperties(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* properties)
{
    *properties = gDevice->memory;
}
VkResult VKAPI_PTR AllocateMemory(VkDevice, const VkMemoryAllocateInfo* info, const VkAllocationCallbacks*,
                                  VkDeviceMemory* memory)
{
    // A type listed in fullTypes fails before anything is recorded, so allocatedTypes and
    // liveMemory count only successes.
    for (uint32_t full : gDevice->fullTypes) {
        if (full == info->memoryTypeIndex) {
            return VK_ERROR_OUT_OF_DEVICE_MEMORY;
        }
    }
    gDevice->allocatedTypes.push_back(info->memoryTypeIndex);
    ++gDevice->liveMemory;
    *memory = ToMemory(info->memoryTypeIndex);
    return VK_SUCCESS;
}
// The handle is ignored; only the live count changes.
void VKAPI_PTR FreeMemory(VkDevice, VkDeviceMemory, const VkAllocationCallbacks*)
{
    --gDevice->liveMemory;
}
// Offset and size are ignored, and the start of bytes is always returned; mapCalls grows even when
// the map is made to fail.
VkResult VKAPI_PTR MapMemory(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize, VkMemoryMapFlags, void** data)
{
    ++gDevice->mapCalls;
    if (gDevice->mapResult != VK_SUCCESS) {
        return gDevice->mapResult;
    }
    *data = gDevice->bytes.data();
    return VK_SUCCESS;
}
void VKAPI_PTR UnmapMemory(VkDevice, VkDeviceMemory)
{
    ++gDevice->unmapCalls;
}
// Ranges are recorded without any check, so tests can inspect exactly the offsets and sizes the
// allocator computed.
VkResult VKAPI_PTR FlushRanges(VkDevice, uint32_t count, const VkMappedMemoryRange* ranges)
{
    gDevice->flushed.insert(gDevice->flushed.end(), ranges, ranges + count);
    return VK_SUCCESS;
}
VkResult VKAPI_PTR InvalidateRanges(VkDevice, uint32_t count, const VkMappedMemoryRange* ranges)
{
    gDevice->invalidated.insert(gDevice->invalidated.end(), ranges, ranges + count);
    return VK_SUCCESS;
}
// Every buffer and image gets the same nonzero handle, so only liveResources tells how many exist.
template <typename Handle, typename Info>
VkResult VKAPI_PTR CreateResource(VkDevice, const Info*, const VkAllocationCallbacks*, Handle* handle)
{
    ++gDevice->liveResources;
    *handle = reinterpret_cast<Handle>(static_cast<uintptr_t>(0x1000));
    return VK_SUCCESS;
}
template <typename Handle>
void VKAPI_PTR DestroyResource(VkDevice, Handle, const VkAllocationCallbacks*)
{
    --gDevice->liveResources;
}
// Alignment is fixed at 16, while size and allowed types come from the device so tests can vary
// them.
template <typename Handle>
void VKAPI_PTR GetRequirements(VkDevice, Handle, VkMemoryRequirements* requirements)
{
    *requirements = {gDevice->requiredSize, 16, gDevice->typeBits};
}
// Binding always succeeds, so any failure in a test comes from allocation or mapping.
template <typename Handle>
VkResult VKAPI_PTR BindMemory(VkDevice, Handle, VkDeviceMemory, VkDeviceSize)
{
    return VK_SUCCESS;
}

// The function-local static builds the table once, on first lookup; its keys are the entry point
// names the allocator asks for.
const std::map<std::string, PFN_vkVoidFunction>& Functions()
{
    static const std::map<std::string, PFN_vkVoidFunction> functions{
        {"vkGetPhysicalDeviceProperties", reinterpret_cast<PFN_vkVoidFunction>(&GetProperties)},
        {"vkGetPhysicalDeviceMemoryProperties", reinterpret_cast<PFN_vkVoidFunction>(&GetMemoryProperties)},
        {"vkAllocateMemory", reinterpret_cast<PFN_vkVoidFunction>(&AllocateMemory)},
        {"vkFreeMemory", reinterpret_cast<PFN_vkVoidFunction>(&FreeMemory)},
        {"vkMapMemory", reinterpret_cast<PFN_vkVoidFunction>(&MapMemory)},
        {"vkUnmapMemory", reinterpret_cast<PFN_vkVoidFunction>(&UnmapMemory)},
        {"vkFlushMappedMemoryRanges", reinterpret_cast<PFN_vkVoidFunction>(&FlushRanges)},
        {"vkInvalidateMappedMemoryRanges", reinterpret_cast<PFN_vkVoidFunction>(&InvalidateRanges)},
        {"vkCreateBuffer", reinterpret_cast<PFN_vkVoidFunction>(&CreateResource<VkBuffer, VkBufferCreateInfo>)},
        {"vkDestroyBuffer", reinterpret_cast<PFN_vkVoidFunction>(&DestroyResource<VkBuffer>)},
        {"vkGetBufferMemoryRequirements", reinterpret_cast<PFN_vkVoidFunction>(&GetRequirements<VkBuffer>)},
        {"vkBindBufferMemory", reinterpret_cast<PFN_vkVoidFunction>(&BindMemory<VkBuffer>)},
        {"vkCreateImage", reinterpret_cast<PFN_vkVoidFunction>(&CreateResource<VkImage, VkImageCreateInfo>)},
        {"vkDestroyImage", reinterpret_cast<PFN_vkVoidFunction>(&DestroyResource<VkImage>)},
        {"vkGetImageMemoryRequirements", reinterpret_cast<PFN_vkVoidFunction>(&GetRequirements<VkImage>)},
        {"vkBindImageMemory", reinterpret_cast<PFN_vkVoidFunction>(&BindMemory<VkImage>)},
    };
    return functions;
}

// The missingFunction check runs before the table lookup so it can hide an entry the table does
// provide; names absent from the table also yield nullptr.
PFN_vkVoidFunction Find(const char* name)
{
    if (gDevice->missingFunction && std::strcmp(name, gDevice->missingFunction) == 0) {
        return nullptr;
    }
    const auto found = Functions().find(name);
    return found == Functions().end() ? nullptr : found->second;
}

// Instance and device lookups share one table, so hiding a name hides it from both.
PFN_vkVoidFunction VKAPI_PTR GetInstanceProcAddr(VkInstance, const char* name)
{
    return Find(name);
}
PFN_vkVoidFunction VKAPI_PTR GetDeviceProcAddr(VkDevice, const char* name)
{
    return Find(name);
}

// Short names for the property bits used to describe the fake memory types.
constexpr VkMemoryPropertyFlags kDeviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags kCoherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags kCached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;

// A discrete GPU's typical memory: device-local video memory, host memory write-combined or cached,
// and a host-visible window of video memory.
class MemoryAllocatorTest : public ::testing::Test {
protected:
    // Heap 0 is 8 GiB of device-local memory and heap 1 is 16 GiB of host memory. Type 0 is
    // host-visible and coherent on heap 1, type 1 device-local only, type 2 host-visible and
    // cached but not coherent on heap 1, and type 3 device-local, host-visible and coherent on
    // heap 0.
    MemoryAllocatorTest()
    {
        gDevice = &mDevice;
        mDevice.memory.memoryHeapCount = 2;
        mDevice.memory.memoryHeaps[0] = {8ull << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
        mDevice.memory.memoryHeaps[1] = {16ull << 30, 0};
        mDevice.memory.memoryTypeCount = 4;
        mDevice.memory.memoryTypes[0] = {kHostVisible | kCoherent, 1};
        mDevice.memory.memoryTypes[1] = {kDeviceLocal, 0};
        mDevice.memory.memoryTypes[2] = {kHostVisible | kCached, 1};
        mDevice.memory.memoryTypes[3] = {kDeviceLocal | kHostVisible | kCoherent, 0};
    }
    // The allocator is destroyed before gDevice is cleared, so any fake it calls during teardown
    // still finds the device; the null check covers tests where creation failed.
    ~MemoryAllocatorTest() override
    {
        if (mAllocator) {
            vmaDestroyAllocator(mAllocator);
        }
        gDevice = nullptr;
    }

    // Only the two lookup functions are passed in; the allocator must obtain every other entry
    // point through them, which is how missingFunction makes creation fail.
    VkResult CreateAllocator()
    {
        const VmaVulkanFunctions functions{&GetInstanceProcAddr, &GetDeviceProcAddr};
        VmaAllocatorCreateInfo info{};
        info.pVulkanFunctions = &functions;
        return vmaCreateAllocator(&info, &mAllocator);
    }

    // Creates a buffer with default create info and only the given usage. The handle is pushed
    // even when creation fails, so mBuffers keeps call order and a failed call leaves
    // VK_NULL_HANDLE at the back.
    VkResult CreateBuffer(VmaMemoryUsage usage, VmaAllocation& allocation, VmaAllocationInfo* info = nullptr)
    {
        const VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        const VmaAllocationCreateInfo allocationInfo{usage};
        VkBuffer buffer = VK_NULL_HANDLE;
        const VkResult result = vmaCreateBuffer(mAllocator, &bufferInfo, &allocationInfo, &buffer, &allocation, info);
        mBuffers.push_back(buffer);
        return result;
    }

    // Creates a buffer, destroys it at once and returns the memory type the allocator picked.
    // EXPECT is used instead of ASSERT because a gtest ASSERT cannot return from a non-void
    // function.
    uint32_t TypeOfNewBuffer(VmaMemoryUsage usage)
    {
        VmaAllocation allocation = nullptr;
        VmaAllocationInfo info{};
        EXPECT_EQ(CreateBuffer(usage, allocation, &info), VK_SUCCESS);
        vmaDestroyBuffer(mAllocator, mBuffers.back(), allocation);
        return info.memoryType;
    }

    FakeDevice mDevice;
    VmaAllocator mAllocator = nullptr;
    std::vector<VkBuffer> mBuffers;
};

TEST_F(MemoryAllocatorTest, MemoryTypesFollowTheUsage)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    // Type 1 is the only type that is device-local and not host-visible, type 0 the lowest
    // host-visible, and type 2 the only cached one.
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_GPU_ONLY), 1u);   // device-local, not host-visible
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU), 0u); // the first host-visible type
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_GPU_TO_CPU), 2u); // host-visible and cached

    // The resource's own type bits come first: without type 1, device-local memory is still preferred.
    mDevice.typeBits = 0b1101;
    // 0b1101 permits types 0, 2 and 3, and type 3 is the only device-local type among them.
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_GPU_ONLY), 3u);
    // Without a cached type, any host-visible one will do for read-back.
    mDevice.typeBits = 0b1011;
    // 0b1011 permits types 0, 1 and 3, removing cached type 2; of the two host-visible types left,
    // 0 and 3, the lower index is picked.
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_GPU_TO_CPU), 0u);
    // Every TypeOfNewBuffer call destroyed its buffer, so nothing may remain allocated or created.
    EXPECT_EQ(mDevice.liveMemory, 0);
    EXPECT_EQ(mDevice.liveResources, 0);
}

TEST_F(MemoryAllocatorTest, AFullMemoryTypeFallsBackToTheNextCandidate)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    // Allocation from type 1 fails, so the allocator moves on to its next candidate for GPU-only
    // use, device-local type 3.
    mDevice.fullTypes = {1};
    EXPECT_EQ(TypeOfNewBuffer(VMA_MEMORY_USAGE_GPU_ONLY), 3u);
}

TEST_F(MemoryAllocatorTest, AFailedCreationLeavesNothing)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    mDevice.fullTypes = {0, 1, 2, 3};
    // The allocation starts as a non-null value so the test can see the allocator reset it to
    // nullptr on failure.
    VmaAllocation allocation = reinterpret_cast<VmaAllocation>(1);
    EXPECT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_ONLY, allocation), VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(allocation, nullptr);
    EXPECT_EQ(mBuffers.back(), VK_NULL_HANDLE);

    // Host-visible memory the resource cannot live in.
    mDevice.fullTypes.clear();
    // 0b0010 permits only type 1, which is not host-visible, so upload usage finds no type at all
    // and fails with VK_ERROR_FEATURE_NOT_PRESENT instead of an out-of-memory error.
    mDevice.typeBits = 0b0010;
    EXPECT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, allocation), VK_ERROR_FEATURE_NOT_PRESENT);
    // Neither failure may leave device memory or a buffer behind.
    EXPECT_EQ(mDevice.liveMemory, 0);
    EXPECT_EQ(mDevice.liveResources, 0);
}

TEST_F(MemoryAllocatorTest, AMissingFunctionFailsTheAllocator)
{
    // Hiding one entry point makes creation fail and leaves the handle null, so the fixture
    // destructor skips vmaDestroyAllocator.
    mDevice.missingFunction = "vkInvalidateMappedMemoryRanges";
    EXPECT_EQ(CreateAllocator(), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(mAllocator, nullptr);
}

TEST_F(MemoryAllocatorTest, MappingsNest)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    VmaAllocation allocation = nullptr;
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, allocation), VK_SUCCESS);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(vmaMapMemory(mAllocator, allocation, &first), VK_SUCCESS);
    ASSERT_EQ(vmaMapMemory(mAllocator, allocation, &second), VK_SUCCESS);
    EXPECT_EQ(first, mDevice.bytes.data());
    EXPECT_EQ(second, first);
    // The second map reuses the first mapping, giving the same pointer and only one driver call.
    EXPECT_EQ(mDevice.mapCalls, 1);
    vmaUnmapMemory(mAllocator, allocation);
    // Mappings are counted, and the driver unmap runs only when the count falls back to zero.
    EXPECT_EQ(mDevice.unmapCalls, 0);
    vmaUnmapMemory(mAllocator, allocation);
    EXPECT_EQ(mDevice.unmapCalls, 1);
    // An unmatched unmap changes nothing.
    vmaUnmapMemory(mAllocator, allocation);
    EXPECT_EQ(mDevice.unmapCalls, 1);
    vmaDestroyBuffer(mAllocator, mBuffers.back(), allocation);
}

TEST_F(MemoryAllocatorTest, AFailedMapLeavesTheMapCountUnchanged)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    VmaAllocation gpuOnly = nullptr;
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_ONLY, gpuOnly), VK_SUCCESS);
    void* data = nullptr;
    // GPU-only memory is type 1, which is not host-visible, so mapping fails before vkMapMemory is
    // ever called.
    EXPECT_EQ(vmaMapMemory(mAllocator, gpuOnly, &data), VK_ERROR_MEMORY_MAP_FAILED);
    EXPECT_EQ(mDevice.mapCalls, 0);

    VmaAllocation upload = nullptr;
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, upload), VK_SUCCESS);
    mDevice.mapResult = VK_ERROR_OUT_OF_HOST_MEMORY;
    // The driver's map failure is returned unchanged.
    EXPECT_EQ(vmaMapMemory(mAllocator, upload, &data), VK_ERROR_OUT_OF_HOST_MEMORY);
    // Still unmapped: flushing fails, and an unmap has nothing to end.
    EXPECT_EQ(vmaFlushAllocation(mAllocator, upload, 0, VK_WHOLE_SIZE), VK_ERROR_MEMORY_MAP_FAILED);
    vmaUnmapMemory(mAllocator, upload);
    EXPECT_EQ(mDevice.unmapCalls, 0);
    // Buffers are destroyed by index because mBuffers holds them in creation order.
    vmaDestroyBuffer(mAllocator, mBuffers[0], gpuOnly);
    vmaDestroyBuffer(mAllocator, mBuffers[1], upload);
}

TEST_F(MemoryAllocatorTest, FlushAndInvalidateCoverWholeAtomsOfNonCoherentMemory)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    VmaAllocation readBack = nullptr; // cached, not coherent, 1000 bytes
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_TO_CPU, readBack), VK_SUCCESS);
    void* data = nullptr;
    ASSERT_EQ(vmaMapMemory(mAllocator, readBack, &data), VK_SUCCESS);

    struct Case {
        VkDeviceSize offset;
        VkDeviceSize size;
        VkDeviceSize expectedOffset;
        VkDeviceSize expectedSize;
    };
    // Offsets round down and ends round up to the 64-byte atom, then are clamped to the 1000-byte
    // memory. For 100+10, the start becomes 64 and the end 110 rounds to 128, giving size 64. For
    // 960+30, the end 990 rounds to 1024 and is cut to 1000, giving 40. Whole size from 256 gives
    // 1000 - 256 = 744.
    const Case cases[] = {
        {100, 10, 64, 64},              // widened on both sides
        {128, 64, 128, 64},             // already aligned
        {256, VK_WHOLE_SIZE, 256, 744}, // to the end of the memory, which needs no alignment
        {960, 30, 960, 40},             // the widened end is cut at the end of the memory
        {0, 5000, 0, 1000},             // a size beyond the memory ends with it
    };
    for (const Case& c : cases) {
        // Both lists are cleared each round so each call must add exactly one range of its own.
        mDevice.invalidated.clear();
        mDevice.flushed.clear();
        ASSERT_EQ(vmaInvalidateAllocation(mAllocator, readBack, c.offset, c.size), VK_SUCCESS);
        ASSERT_EQ(vmaFlushAllocation(mAllocator, readBack, c.offset, c.size), VK_SUCCESS);
        ASSERT_EQ(mDevice.invalidated.size(), 1u);
        ASSERT_EQ(mDevice.flushed.size(), 1u);
        EXPECT_EQ(mDevice.invalidated[0].offset, c.expectedOffset) << c.offset << "+" << c.size;
        EXPECT_EQ(mDevice.invalidated[0].size, c.expectedSize) << c.offset << "+" << c.size;
        EXPECT_EQ(mDevice.flushed[0].offset, c.expectedOffset);
        EXPECT_EQ(mDevice.flushed[0].size, c.expectedSize);
        // Handle value 3 from ToMemory(2) confirms the range names the cached type's memory.
        EXPECT_EQ(mDevice.invalidated[0].memory, ToMemory(2));
    }
    mDevice.invalidated.clear();
    // An offset equal to the 1000-byte size is rejected, while a zero size succeeds without
    // passing any range to the driver.
    EXPECT_EQ(vmaInvalidateAllocation(mAllocator, readBack, 1000, 4), VK_ERROR_MEMORY_MAP_FAILED);
    EXPECT_EQ(vmaInvalidateAllocation(mAllocator, readBack, 8, 0), VK_SUCCESS);
    EXPECT_TRUE(mDevice.invalidated.empty());
    vmaUnmapMemory(mAllocator, readBack);
    vmaDestroyBuffer(mAllocator, mBuffers.back(), readBack);
}

TEST_F(MemoryAllocatorTest, CoherentMemoryNeedsNoCacheMaintenance)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    VmaAllocation upload = nullptr;
    // Upload usage picks coherent type 0, so both calls succeed and no range reaches the driver.
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, upload), VK_SUCCESS);
    void* data = nullptr;
    ASSERT_EQ(vmaMapMemory(mAllocator, upload, &data), VK_SUCCESS);
    EXPECT_EQ(vmaFlushAllocation(mAllocator, upload, 0, VK_WHOLE_SIZE), VK_SUCCESS);
    EXPECT_EQ(vmaInvalidateAllocation(mAllocator, upload, 0, VK_WHOLE_SIZE), VK_SUCCESS);
    EXPECT_TRUE(mDevice.flushed.empty());
    EXPECT_TRUE(mDevice.invalidated.empty());
    vmaUnmapMemory(mAllocator, upload);
    vmaDestroyBuffer(mAllocator, mBuffers.back(), upload);
}

TEST_F(MemoryAllocatorTest, HeapBudgetsCountLiveAllocations)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    VmaAllocation video = nullptr;
    VmaAllocation host = nullptr;
    // GPU-only lands on type 1 in heap 0 and upload on type 0 in heap 1, so each heap holds one
    // 1000-byte buffer.
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_ONLY, video), VK_SUCCESS);
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, host), VK_SUCCESS);
    VmaBudget budgets[2]{};
    vmaGetHeapBudgets(mAllocator, budgets);
    EXPECT_EQ(budgets[0].usage, 1000u);
    // Each budget equals the size of the heap as reported by the fake properties.
    EXPECT_EQ(budgets[0].budget, 8ull << 30);
    EXPECT_EQ(budgets[1].usage, 1000u);
    EXPECT_EQ(budgets[1].budget, 16ull << 30);
    // Destroying a buffer lowers only the usage of its own heap.
    vmaDestroyBuffer(mAllocator, mBuffers[0], video);
    vmaGetHeapBudgets(mAllocator, budgets);
    EXPECT_EQ(budgets[0].usage, 0u);
    EXPECT_EQ(budgets[1].usage, 1000u);
    vmaDestroyBuffer(mAllocator, mBuffers[1], host);
    vmaGetHeapBudgets(mAllocator, budgets);
    EXPECT_EQ(budgets[1].usage, 0u);
}

// The total over every heap: the peak follows the most bytes held at once, across heaps, until a
// reset starts it from what is held then; a failed allocation counts nothing.
TEST_F(MemoryAllocatorTest, TotalUsageKeepsItsPeakUntilReset)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    using Usage = std::pair<VkDeviceSize, VkDeviceSize>; // now, peak
    // Reads usage and peak into one pair so each check compares both at once.
    const auto total = [&] {
        VmaTotalUsage usage{};
        vmaGetTotalUsage(mAllocator, &usage);
        return Usage(usage.usage, usage.peak);
    };
    EXPECT_EQ(total(), Usage(0, 0));
    VmaAllocation video = nullptr;
    VmaAllocation host = nullptr;
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_ONLY, video), VK_SUCCESS);
    // The second buffer is 500 bytes, so usage and peak reach 1000 + 500 = 1500.
    mDevice.requiredSize = 500;
    ASSERT_EQ(CreateBuffer(VMA_MEMORY_USAGE_CPU_TO_GPU, host), VK_SUCCESS);
    EXPECT_EQ(total(), Usage(1500, 1500));

    vmaDestroyBuffer(mAllocator, mBuffers[0], video);
    // Freeing the 1000-byte buffer lowers usage to 500 but keeps the peak at 1500.
    EXPECT_EQ(total(), Usage(500, 1500));
    mDevice.fullTypes = {0, 1, 2, 3};
    VmaAllocation failed = nullptr;
    // Every type is full, so the allocation fails and neither total may move.
    EXPECT_EQ(CreateBuffer(VMA_MEMORY_USAGE_GPU_ONLY, failed), VK_ERROR_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(total(), Usage(500, 1500));

    // The reset restarts the peak at the 500 bytes still held, and it stays at 500 when usage
    // later falls to 0.
    vmaResetPeakUsage(mAllocator);
    EXPECT_EQ(total(), Usage(500, 500));
    vmaDestroyBuffer(mAllocator, mBuffers[1], host);
    EXPECT_EQ(total(), Usage(0, 500));
}

TEST_F(MemoryAllocatorTest, ImagesGetMemoryLikeBuffers)
{
    ASSERT_EQ(CreateAllocator(), VK_SUCCESS);
    const VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    const VmaAllocationCreateInfo allocationInfo{VMA_MEMORY_USAGE_GPU_ONLY};
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    VmaAllocationInfo info{};
    // Images get the same requirements and type choice as buffers: type 1, 1000 bytes, and the
    // memory handle of type 1.
    ASSERT_EQ(vmaCreateImage(mAllocator, &imageInfo, &allocationInfo, &image, &allocation, &info), VK_SUCCESS);
    EXPECT_EQ(info.memoryType, 1u);
    EXPECT_EQ(info.size, 1000u);
    EXPECT_EQ(info.deviceMemory, ToMemory(1));
    vmaDestroyImage(mAllocator, image, allocation);
    // Exactly one allocation was made, from type 1.
    EXPECT_THAT(mDevice.allocatedTypes, ElementsAre(1u));
    EXPECT_EQ(mDevice.liveMemory, 0);
    EXPECT_EQ(mDevice.liveResources, 0);
}

} // namespace
} // namespace ko::test
