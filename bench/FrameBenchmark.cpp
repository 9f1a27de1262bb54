#include "FrameBenchmark.h"

#include "PassTimes.h"
#include "Scene.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/EffectSession.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>

#include <fmt/format.h>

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
    host::EffectHost& host = session->Host();
    host.InData().width = frame.mWidth;
    host.InData().height = frame.mHeight;
    host.InData().downsample_x = {1, 1};
    host.InData().downsample_y = {1, 1};
    return session;
}

// The host's layers of one frame: the scene as the effect's input, no occlusion layer, 8-bit worlds.
std::unique_ptr<host::Layers> MakeLayers(EffectSession& session, const host::Image& scene)
{
    auto layers = std::make_unique<host::Layers>(session.Host());
    layers->SetDepth(host::WorldDepth::Bits8);
    layers->SetLayer(0, scene);
    layers->SetNoLayer(session.Parameters().Find(kOcclusionName).mIndex);
    return layers;
}

void RenderFrame(EffectSession& session, host::SmartRenderFrame& frame, const PF_LRect& request)
{
    session.Check(frame.PreRender(request), "Smart pre-render");
    session.Check(frame.Render(), "Smart render");
}

// The untimed first frame, which makes the effect's GPU objects, with the host's books checked.
void RenderCheckedFrame(EffectSession& session, const host::Image& scene, const PF_LRect& request)
{
    const std::unique_ptr<host::Layers> layers = MakeLayers(session, scene);
    std::vector<std::string> problems;
    {
        host::SmartRenderFrame frame(session.Host(), *layers);
        RenderFrame(session, frame, request);
        const PF_EffectWorld* output = frame.Output() ? frame.Output()->Get() : nullptr;
        if (!output || output->width != request.right || output->height != request.bottom) {
            throw host::cli::HostError("The effect did not render the whole frame");
        }
        problems = frame.Audit();
    }
    const std::vector<std::string> layerProblems = layers->Audit();
    problems.insert(problems.end(), layerProblems.begin(), layerProblems.end());
    if (!problems.empty()) {
        throw host::cli::HostError(fmt::format("The host's books do not balance: {}", fmt::join(problems, "; ")));
    }
}

} // namespace

void BenchmarkFrame(benchmark::State& state, const FrameCase& frame)
{
    try {
        const host::Image scene = DrawScene(frame.mWidth, frame.mHeight);
        const PF_LRect request{0, 0, frame.mWidth, frame.mHeight};
        const std::unique_ptr<EffectSession> session = SetUpEffect(frame);
        ko::render::Device& device = PluginDevice(session->Host());
        device.ResetPeakMemoryUsage();
        RenderCheckedFrame(*session, scene, request);
        StartPassTimes(device);
        std::unique_ptr<host::Layers> layers;
        for (auto _ : state) {
            state.PauseTiming();
            layers.reset();
            layers = MakeLayers(*session, scene);
            state.ResumeTiming();
            host::SmartRenderFrame hostFrame(session->Host(), *layers);
            RenderFrame(*session, hostFrame, request);
        }
        layers.reset();
        ReportPassTimes(state, device);
        ReportPeakGpuMemory(state, device);
        session->Close();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

} // namespace glimmerhold::bench
