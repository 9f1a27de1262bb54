/*
 * Measures the GPU time of nested named regions with timestamp queries. Push writes a begin
 * timestamp and opens a region; Pop writes the end timestamp of the innermost open region and
 * stores it. Queries are numbered across the whole timer and packed into pools of 64, with a new
 * pool created whenever the count reaches a multiple of 64. Read waits for the first
 * `mSubmittedQueries` results and turns the first `mSubmittedRegions` stored regions into seconds;
 * both counters are set outside this file.
 */
#include <PluginBase/Render/Vulkan/MarkerTimerVulkan.h>

#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <algorithm>

namespace ko::render {
namespace {

constexpr uint32_t kQueriesPerPool = 64;

} // namespace

MarkerTimerVulkan::MarkerTimerVulkan(DeviceVulkan& device)
    : mDevice(device)
{
}

void MarkerTimerVulkan::Push(VkCommandBuffer commandBuffer, const std::string& name)
{
    mOpen.push_back({name, WriteTimestamp(commandBuffer), 0});
}

void MarkerTimerVulkan::Pop(VkCommandBuffer commandBuffer)
{
    // Pop without a matching Push does nothing.
    if (mOpen.empty()) {
        return;
    }
    Region region = std::move(mOpen.back());
    mOpen.pop_back();
    region.end = WriteTimestamp(commandBuffer);
    mRegions.push_back(std::move(region));
}

uint32_t MarkerTimerVulkan::WriteTimestamp(VkCommandBuffer commandBuffer)
{
    // Query n lives in pool n / 64 at slot n % 64. Example: query 70 is slot 6 of the second pool.
    // A pool is created exactly at slot 0, so pools are appended in order and the last one always
    // holds the current slot.
    const uint32_t slot = mQueryCount % kQueriesPerPool;
    if (slot == 0) {
        const VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO, nullptr, 0,
                                         VK_QUERY_TYPE_TIMESTAMP, kQueriesPerPool, 0};
        VkQueryPool pool = VK_NULL_HANDLE;
        KO_CHECK_VULKAN(vkCreateQueryPool(mDevice.GetNativeDevice(), &info, nullptr, &pool),
                        "vkCreateQueryPool(device, &info, nullptr, &pool)");
        mPools.push_back(MakeUniqueDeviceChild(mDevice.GetNativeDevice(), pool));
    }
    const VkQueryPool pool = mPools.back().Get();
    // Vulkan requires a query to be reset before it is written, and the reset is recorded in the
    // same command buffer just ahead of the write.
    vkCmdResetQueryPool(commandBuffer, pool, slot, 1);
    // After everything recorded before it has finished, so that a region holds its whole work.
    vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, slot);
    // The global query number is returned, which Read uses directly as an index into `ticks`.
    return mQueryCount++;
}

std::vector<MarkerTiming> MarkerTimerVulkan::Read() const
{
    std::vector<uint64_t> ticks(mSubmittedQueries);
    for (uint32_t first = 0; first < mSubmittedQueries; first += kQueriesPerPool) {
        // Example: with 70 submitted queries, the first pass reads 64 results from pool 0 and the
        // second reads 6 from pool 1.
        const uint32_t count = std::min(kQueriesPerPool, mSubmittedQueries - first);
        KO_CHECK_VULKAN(vkGetQueryPoolResults(mDevice.GetNativeDevice(), mPools[first / kQueriesPerPool].Get(), 0, count,
                                              count * sizeof(uint64_t), ticks.data() + first,
                                              sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT),
                        "vkGetQueryPoolResults(device, pool, 0, count, size, ticks, 8, flags)");
    }
    const uint32_t validBits = mDevice.GetTimestampValidBits();
    // Only the valid low bits of a timestamp count. Masking the difference keeps an interval
    // correct across a counter wrap: with 36 valid bits, end 5 and begin 2^36 - 3 give 8 ticks.
    const uint64_t mask = validBits >= 64 ? ~uint64_t{0} : (uint64_t{1} << validBits) - 1;
    // timestampPeriod is nanoseconds per tick, so the factor 1e-9 yields seconds.
    const double secondsPerTick = double(mDevice.GetProperties().limits.timestampPeriod) * 1e-9;
    std::vector<MarkerTiming> timings;
    for (std::size_t i = 0; i < mSubmittedRegions; ++i) {
        const Region& region = mRegions[i];
        const uint64_t elapsed = (ticks[region.end] - ticks[region.begin]) & mask;
        timings.push_back({region.name, double(elapsed) * secondsPerTick});
    }
    return timings;
}

} // namespace ko::render
