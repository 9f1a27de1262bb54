#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace ko::render {
class Device;
} // namespace ko::render

namespace glimmerhold::bench {

// One size of the scene and the working resolution it is lit at: the item of the "Working
// Resolution" popup as the host shows it and as the packed parameters carry it.
struct FrameCase {
    std::string_view mName;
    int mWidth;
    int mHeight;
    std::string_view mResolutionItem;
    int32_t mResolutionIndex;
};

inline constexpr std::array kFrameCases{
    FrameCase{"256x256", 256, 256, "Full", 0},
    FrameCase{"1920x1080_quarter", 1920, 1080, "1/4", 2},
    FrameCase{"1920x1080_full", 1920, 1080, "Full", 0},
};

// Sets the "gpu_peak_MiB" counter: the most memory the device's buffers and textures held at once
// since its peak was last reset, in MiB.
void ReportPeakGpuMemory(benchmark::State& state, ko::render::Device& device);

} // namespace glimmerhold::bench
