#pragma once

#include <benchmark/benchmark.h>

namespace ko::render {
class Device;
} // namespace ko::render

namespace glimmerhold::bench {

// The counters' prefix: "pass_" and the pass's debug-marker name in lower case with '_' for spaces.
inline constexpr const char* kPassTimePrefix = "pass_";

// Times every debug-marker region of the command lists the device records from now on.
void StartPassTimes(ko::render::Device& device);

// One counter per pass kind: its GPU time per iteration in milliseconds, summed over the passes of
// that kind ("pass_jump_flood" holds every jump-flood step, "pass_glimmerhold" the effect's passes
// together). Stops the timing.
void ReportPassTimes(benchmark::State& state, ko::render::Device& device);

} // namespace glimmerhold::bench
