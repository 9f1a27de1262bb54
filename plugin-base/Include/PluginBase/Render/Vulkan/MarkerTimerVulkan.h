#pragma once

#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <volk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

class DeviceVulkan;

// The timestamps of one command list's debug-marker regions. Every timestamp takes a query of its
// own, so a list submitted several times keeps all of them until it is read.
class MarkerTimerVulkan {
public:
    explicit MarkerTimerVulkan(DeviceVulkan& device);

    // Both record outside a render pass instance; a pop without a push records nothing.
    void Push(VkCommandBuffer commandBuffer, const std::string& name);
    void Pop(VkCommandBuffer commandBuffer);
    // The regions closed so far are in the submission that was just made.
    void OnSubmitted()
    {
        mSubmittedQueries = mQueryCount;
        mSubmittedRegions = mRegions.size();
    }
    // The submitted regions' times; only once the GPU has finished the list's last submission.
    std::vector<MarkerTiming> Read() const;

private:
    struct Region {
        std::string name;
        uint32_t begin = 0;
        uint32_t end = 0;
    };

    uint32_t WriteTimestamp(VkCommandBuffer commandBuffer);

    DeviceVulkan& mDevice;
    std::vector<UniqueDeviceChild<VkQueryPool>> mPools;
    uint32_t mQueryCount = 0;
    std::vector<Region> mOpen;
    std::vector<Region> mRegions;
    uint32_t mSubmittedQueries = 0;
    std::size_t mSubmittedRegions = 0;
};

} // namespace ko::render
