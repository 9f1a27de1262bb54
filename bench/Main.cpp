// GlimmerholdBenchmark: a whole host frame through the effect and the effect's passes alone, on the
// machine's Vulkan device, for each frame case; then the ratio of the two and the GPU time of each
// pass kind.
#include "FrameBenchmark.h"
#include "FrameCase.h"
#include "PassesBenchmark.h"
#include "PassTimesReporter.h"

#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>

#include <benchmark/benchmark.h>

#include <exception>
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

// Names the device in the report's header; each benchmark makes a device of its own.
void DescribeDevice()
{
    constexpr const char* kKey = "Vulkan device";
    try {
        const ko::OwningPtr<ko::render::Render> render =
            ko::render::Render::Create(ko::render::kRenderTypeVulkan, 0, ko::render::kPresentationOffscreen);
        benchmark::AddCustomContext(kKey, render->GetAnyDevice()->GetName());
    } catch (const std::exception& error) {
        benchmark::AddCustomContext(kKey, error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    DescribeDevice();
    RegisterBenchmarks();
    glimmerhold::bench::PassTimesReporter reporter(kFrameFamily, kPassesFamily);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cout);
    reporter.PrintPassTimes(std::cout);
    benchmark::Shutdown();
    return 0;
}
