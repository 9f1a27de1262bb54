/*
 * Converts bytes at 1,048,576 per MiB, e.g. 268,435,456 bytes give 256.0. The counter is left
 * unset when the device marks its usage as not valid.
 */
#include "FrameCase.h"

#include <PluginBase/Render/Device.h>

namespace glimmerhold::bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

} // namespace

void ReportPeakGpuMemory(benchmark::State& state, ko::render::Device& device)
{
    const ko::render::MemoryUsage usage = device.GetMemoryUsage();
    if (usage.valid) {
        state.counters["gpu_peak_MiB"] = static_cast<double>(usage.peakBytes) / kMiB;
    }
}

} // namespace glimmerhold::bench
