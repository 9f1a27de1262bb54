/*
 * Unit tests for choosing physical devices and for reading video memory from heap budgets, all on
 * hand-built device descriptions with no Vulkan instance. Selection returns the indices of every
 * device of the best type present. Devices without timeline semaphores are skipped, and when
 * nothing is left the message lists the skipped GPU and CPU devices. Video memory adds up only the
 * device-local heaps.
 */
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace ko::render {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds one device per type, named "Device N" after its index, with timeline semaphores on so
// that only the type decides unless a test clears the flag.
std::vector<PhysicalDeviceInfoVulkan> Devices(std::initializer_list<VkPhysicalDeviceType> types)
{
    std::vector<PhysicalDeviceInfoVulkan> result;
    for (VkPhysicalDeviceType type : types) {
        PhysicalDeviceInfoVulkan device;
        device.properties.deviceType = type;
        // The index comes from result.size() before the push, so the names match the indices the
        // selection returns.
        std::snprintf(device.properties.deviceName, sizeof(device.properties.deviceName), "Device %zu", result.size());
        device.timelineSemaphores = true;
        result.push_back(device);
    }
    return result;
}

constexpr auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr auto kVirtual = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
constexpr auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;
constexpr auto kOther = VK_PHYSICAL_DEVICE_TYPE_OTHER;

TEST(DeviceSelectionVulkanTest, TheBestKindOfDevicePresentIsUsed)
{
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(Devices({kIntegrated, kDiscrete, kCpu})), ElementsAre(1u));
    // Two devices of the best type are both returned, in their input order.
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(Devices({kDiscrete, kIntegrated, kDiscrete})), ElementsAre(0u, 2u));
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(Devices({kCpu, kIntegrated})), ElementsAre(1u));
    // Without a GPU the CPU device serves.
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(Devices({kVirtual, kCpu})), ElementsAre(1u));
    // Virtual and "other" devices are never chosen, even when they are the only ones.
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(Devices({kVirtual, kOther})), IsEmpty());
    EXPECT_THAT(ChoosePhysicalDevicesVulkan({}), IsEmpty());
}

TEST(DeviceSelectionVulkanTest, DevicesWithoutTimelineSemaphoresAreRefused)
{
    std::vector<PhysicalDeviceInfoVulkan> devices = Devices({kDiscrete, kIntegrated, kCpu, kVirtual});
    devices[0].timelineSemaphores = false;
    devices[3].timelineSemaphores = false;
    // The discrete GPU at 0 is skipped, so the integrated GPU at 1 wins over the CPU at 2.
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(devices), ElementsAre(1u));

    devices[1].timelineSemaphores = false;
    devices[2].timelineSemaphores = false;
    EXPECT_THAT(ChoosePhysicalDevicesVulkan(devices), IsEmpty());
    // The virtual GPU would not have been used anyway.
    EXPECT_EQ(DescribeNoSuitableDeviceVulkan(devices),
              "No suitable render device was found. Without timeline semaphores: \"Device 0\", \"Device 1\", "
              "\"Device 2\".");
    // With no skipped candidate, the message has no "Without timeline semaphores" list.
    EXPECT_EQ(DescribeNoSuitableDeviceVulkan(Devices({kVirtual})), "No suitable render device was found.");
}

TEST(DeviceSelectionVulkanTest, VideoMemoryCountsTheDeviceLocalHeaps)
{
    VkPhysicalDeviceMemoryProperties memory{};
    memory.memoryHeapCount = 3;
    memory.memoryHeaps[0] = {1000, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    memory.memoryHeaps[1] = {5000, 0};
    memory.memoryHeaps[2] = {300, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};

    // Each pair gives a usage and a budget per heap. Only heaps 0 and 2 are device-local, so the
    // total is 800 + 200 = 1000 and the available memory is (800 - 100) + (200 - 50) = 850.
    VideoMemoryInfo info = GetVideoMemoryInfoFromBudgets(memory, {{100, 800}, {4000, 5000}, {50, 200}});
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.totalBytes, 1000u);
    EXPECT_EQ(info.availableBytes, 850u);

    // A zero budget stands for the heap's size.
    info = GetVideoMemoryInfoFromBudgets(memory, {{100, 0}, {0, 0}, {0, 0}});
    // The zero budgets fall back to the heap sizes 1000 + 300, and the available memory is (1000 -
    // 100) + (300 - 0) = 1200.
    EXPECT_EQ(info.totalBytes, 1300u);
    EXPECT_EQ(info.availableBytes, 1200u);

    // More used than budgeted leaves nothing available rather than a wrapped value.
    info = GetVideoMemoryInfoFromBudgets(memory, {{900, 800}, {0, 0}, {300, 200}});
    EXPECT_EQ(info.totalBytes, 1000u);
    EXPECT_EQ(info.availableBytes, 0u);

    // With no device-local heap left, the result is marked invalid.
    memory.memoryHeaps[0].flags = 0;
    memory.memoryHeaps[2].flags = 0;
    info = GetVideoMemoryInfoFromBudgets(memory, {{0, 0}, {0, 0}, {0, 0}});
    EXPECT_FALSE(info.valid);
    EXPECT_EQ(info.totalBytes, 0u);
}

} // namespace
} // namespace ko::render
