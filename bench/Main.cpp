// GlimmerholdBenchmark: a whole host frame through the effect and the effect's passes alone, on the
// machine's Vulkan device, for each frame case; then the ratio of the two.
#include "FrameBenchmark.h"
#include "FrameCase.h"
#include "PassesBenchmark.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

namespace {

constexpr const char* kFrameFamily = "Frame";
constexpr const char* kPassesFamily = "Passes";

void RegisterBenchmarks()
{
    using namespace glimmerhold::bench;
    for (const FrameCase& frame : kFrameCases) {
        const std::string name(frame.mName);
        // Frames run for a second or more on a software device: wall-clock time, since the GPU work
        // runs on the driver's own threads.
        benchmark::RegisterBenchmark((std::string(kFrameFamily) + "/" + name).c_str(), BenchmarkFrame, frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(kPassesFamily) + "/" + name).c_str(), BenchmarkPasses, frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterBenchmarks();
    glimmerhold::bench::RatioReporter reporter(kFrameFamily, kPassesFamily);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cout);
    benchmark::Shutdown();
    return 0;
}
