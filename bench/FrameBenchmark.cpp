#include "FrameBenchmark.h"

#include "PassTimes.h"
#include "Scene.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/EffectSession.h>
#include <GlimmerholdCli/FrameRender.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerhold::bench {
namespace {

using host::cli::EffectSession;

constexpr std::string_view kOcclusionName = "Occlusion";

// The device the session's plug-in object renders with. The effect is linked into this program, so
// the host's global data is the framework's own record of the object.
ko::render::Device& PluginDevice(const host::EffectHost& host)
{
    const PF_Handle handle = host.GetGlobalData();
    const auto* record = handle ? static_cast<const ko::PluginGlobalData*>(*handle) : nullptr;
    if (!record || !record->mObject) {
        throw std::runtime_error("The effect keeps no plug-in object");
    }
    return *record->mObject->GetRender().GetAnyDevice();
}

// The effect on a layer of the scene at the case's working resolution, its sequence set up, as
// glimmerhold sets it up for a render.
std::unique_ptr<EffectSession> SetUpEffect(const FrameCase& frame)
{
    auto session = std::make_unique<EffectSession>(host::Module::FromEntryPoints(&ko::EffectMainAE));
    const std::vector<std::string> settings{fmt::format("Working Resolution={}", frame.mResolutionItem)};
    host::cli::ApplyChanges(session->Host().Params(), host::cli::ParseSettings(session->Parameters(), settings));
    session->PlaceOnLayer("Scene", frame.mWidth, frame.mHeight);
    session->SetUpSequence();
    return session;
}

// One frame of the scene as glimmerhold renders it, no occlusion layer, 8-bit worlds, with the
// frame's and the layers' books checked.
void RenderCheckedFrame(EffectSession& session, const host::cli::FrameRequest& request)
{
    const host::cli::RenderedFrame frame = host::cli::RenderFrame(session, request);
    if (!frame.mProblems.empty()) {
        throw host::cli::HostError(
            fmt::format("The host's books do not balance: {}", fmt::join(frame.mProblems, "; ")));
    }
}

} // namespace

void BenchmarkFrame(benchmark::State& state, const FrameCase& frame)
{
    try {
        const std::unique_ptr<EffectSession> session = SetUpEffect(frame);
        host::cli::FrameRequest request;
        request.mInput = DrawScene(frame.mWidth, frame.mHeight);
        request.mOcclusionIndex = session->Parameters().Find(kOcclusionName).mIndex;
        ko::render::Device& device = PluginDevice(session->Host());
        device.ResetPeakMemoryUsage();
        RenderCheckedFrame(*session, request);
        StartPassTimes(device);
        for (auto _ : state) {
            RenderCheckedFrame(*session, request);
        }
        ReportPassTimes(state, device);
        ReportPeakGpuMemory(state, device);
        const std::vector<std::string> problems = session->Close();
        if (!problems.empty()) {
            throw host::cli::HostError(fmt::format("Closing the effect: {}", fmt::join(problems, "; ")));
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

} // namespace glimmerhold::bench
