/*
 * Implements the test effect that the sweep and thread tests drive: the constructor sets up a host
 * running the plug-in's entry point, one composition with a layer carrying the effect, and float
 * layers. Send and RenderFrame turn host commands into outcomes, and RenderFrame serves the layers
 * once and then runs pre-render and render through a SmartRenderFrame. RunLife chains the
 * commands, stops at the first failure and sends set-downs only for the stages that succeeded.
 * Audit gathers what the host, the layers and the shared render's validation layer found, and
 * every instance renders with the one Vulkan render that SharedRender keeps for the whole process.
 */
#include "Effect/StrictHost/StrictHostEffect.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <GlimmerholdHost/SmartRender.h>

#include <algorithm>
#include <utility>

namespace glimmerhold::test {
namespace {

// In the AE parameter list, index 0 is the effect's input layer, so the scene is served there.
constexpr PF_ParamIndex kSourceLayer = 0;

// A warm disk and a cool bar that light each other's surroundings, on a transparent layer.
host::Image Scene()
{
    constexpr int size = StrictHostEffect::kSize;
    host::Image image = host::Image::Filled(size, size, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With kSize 16 the disk is centred at (4, 5) and dx² + dy² <= 16 gives it a radius of
            // 4 pixels; the bar covers x 8 to 11 and y 10 to 12, so the two never touch.
            const int dx = x - size / 4;
            const int dy = y - size / 3;
            if (dx * dx + dy * dy <= 16) {
                image.At(x, y) = {1.0f, 1.0f, 0.7f, 0.3f};
            } else if (x >= size / 2 && x < size - 4 && y >= 2 * size / 3 && y < 2 * size / 3 + 3) {
                image.At(x, y) = {1.0f, 0.2f, 0.5f, 1.0f};
            }
        }
    }
    return image;
}

std::string CommandName(PF_Cmd cmd)
{
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        return "GLOBAL_SETUP";
    case PF_Cmd_GLOBAL_SETDOWN:
        return "GLOBAL_SETDOWN";
    case PF_Cmd_PARAMS_SETUP:
        return "PARAMS_SETUP";
    case PF_Cmd_SEQUENCE_SETUP:
        return "SEQUENCE_SETUP";
    case PF_Cmd_SEQUENCE_RESETUP:
        return "SEQUENCE_RESETUP";
    case PF_Cmd_SEQUENCE_FLATTEN:
        return "SEQUENCE_FLATTEN";
    case PF_Cmd_SEQUENCE_SETDOWN:
        return "SEQUENCE_SETDOWN";
    case PF_Cmd_UPDATE_PARAMS_UI:
        return "UPDATE_PARAMS_UI";
    default:
        // Any command not listed is named by its number, so an outcome always carries a name.
        return "command " + std::to_string(cmd);
    }
}

std::vector<std::byte> Rows(const host::World& world)
{
    const PF_EffectWorld& pixels = *world.Get();
    // Only the pixel bytes of each row are copied, leaving out any padding up to rowbytes, so two
    // outputs compare equal whatever their stride.
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * host::PixelBytes(world.GetDepth());
    std::vector<std::byte> rows;
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = static_cast<const std::byte*>(pixels.data) + static_cast<std::ptrdiff_t>(y) * pixels.rowbytes;
        rows.insert(rows.end(), row, row + rowBytes);
    }
    return rows;
}

void Append(std::vector<std::string>& findings, const std::string& what, std::vector<std::string> found)
{
    for (std::string& finding : found) {
        findings.push_back(what + ": " + std::move(finding));
    }
}

// The render every instance uses, and the validation errors it reports, for the whole process.
struct SharedRender {
    // Member order matters: the diagnostics are built from mErrors, and the render is built from
    // the diagnostics.
    ko::test::ValidationErrors mErrors;
    const ko::render::InstanceDiagnosticsVulkan mDiagnostics = mErrors.MakeDiagnostics();
    ko::OwningPtr<ko::render::Render> mRender =
        ko::MakeOwningAs<ko::render::Render, ko::render::RenderVulkan>(ko::render::kPresentationOffscreen,
                                                                       mDiagnostics);

    static SharedRender& Get()
    {
        // A function-local static is built once, on first use, even when threads race to it, and
        // it lives until the process exits.
        static SharedRender shared;
        return shared;
    }
};

} // namespace

bool FrameOutcome::Succeeded() const
{
    return std::all_of(mCommands.begin(), mCommands.end(),
                       [](const CommandOutcome& command) { return command.mResult == PF_Err_NONE; });
}

StrictHostEffect::StrictHostEffect()
    : mVulkan(ko::render::kRenderTypeVulkan,
              [](uint32_t, int32_t) {
                  // The deleter does nothing, so the plug-in's release of its render leaves the
                  // shared render standing for the next instance.
                  return ko::OwningPtr<ko::render::Render>(SharedRender::Get().mRender.get(), [](void*) {});
              })
    , mHost(host::Module::FromEntryPoints(&ko::EffectMainAE), {.mRelocate = true})
{
    host::Project& project = mAegp.GetProject();
    project.PlaceEffect(project.AddLayer(project.AddComp("Composition", kSize, kSize), "Lit"));
    mHost.InData().width = kSize;
    mHost.InData().height = kSize;
    mLayers.SetDepth(host::WorldDepth::Float);
}

CommandOutcome StrictHostEffect::Send(PF_Cmd cmd)
{
    // UPDATE_PARAMS_UI goes out with the parameter array; every other command goes without it.
    const PF_Err result = cmd == PF_Cmd_UPDATE_PARAMS_UI ? mHost.SendWithParams(cmd) : mHost.Send(cmd);
    return {CommandName(cmd), result, mHost.LastMessage()};
}

// The occlusion layer is the effect's second layer parameter; it has no layer here.
void StrictHostEffect::ServeLayers()
{
    const std::vector<PF_ParamDef>& definitions = mHost.GetAddedParams();
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (definitions[i].param_type == PF_Param_LAYER) {
            // Entry i of the added definitions is parameter index i + 1, because the input layer
            // at index 0 is not among them.
            mLayers.SetNoLayer(static_cast<PF_ParamIndex>(i + 1));
        }
    }
    mLayers.SetLayer(kSourceLayer, Scene());
}

FrameOutcome StrictHostEffect::RenderFrame()
{
    // Only one racing render thread serves the layers, and the others wait until it has finished.
    std::call_once(mLayersServed, [this] { ServeLayers(); });
    FrameOutcome outcome;
    host::SmartRenderFrame frame(mHost, mLayers);
    const PF_Err preRender = frame.PreRender({0, 0, kSize, kSize});
    outcome.mCommands.push_back({"SMART_PRE_RENDER", preRender, mHost.LastMessage()});
    // Render runs only after a successful pre-render, and mPixels stays empty unless both commands
    // succeed.
    if (preRender == PF_Err_NONE) {
        const PF_Err render = frame.Render();
        outcome.mCommands.push_back({"SMART_RENDER", render, mHost.LastMessage()});
        if (render == PF_Err_NONE) {
            outcome.mPixels = Rows(*frame.Output());
        }
    }
    // End runs on every path, so the frame gives back what it took before its books are audited.
    frame.End();
    outcome.mProblems = frame.Audit();
    return outcome;
}

LifeOutcome StrictHostEffect::RunLife()
{
    LifeOutcome outcome;
    std::vector<CommandOutcome>& commands = outcome.mCommands;
    const auto failed = [&commands] { return commands.back().mResult != PF_Err_NONE; };
    bool global = false;
    bool sequence = false;
    const auto life = [&] {
        commands.push_back(Send(PF_Cmd_GLOBAL_SETUP));
        if (failed()) {
            return;
        }
        // These flags record which set-ups succeeded: if PARAMS_SETUP fails, only GLOBAL_SETDOWN
        // is sent.
        global = true;
        for (const PF_Cmd cmd : {PF_Cmd_PARAMS_SETUP, PF_Cmd_SEQUENCE_SETUP, PF_Cmd_UPDATE_PARAMS_UI}) {
            commands.push_back(Send(cmd));
            if (failed()) {
                return;
            }
            // The flag becomes true only once SEQUENCE_SETUP has succeeded, because a failed
            // command returns before this line.
            sequence = sequence || cmd == PF_Cmd_SEQUENCE_SETUP;
        }
        for (int i = 0; i < 3; ++i) {
            const FrameOutcome frame = RenderFrame();
            commands.insert(commands.end(), frame.mCommands.begin(), frame.mCommands.end());
            Append(outcome.mProblems, "Frame", frame.mProblems);
            // A failed frame ends the life like a failed command, so no further frames or sequence
            // commands are sent.
            if (!frame.Succeeded()) {
                return;
            }
        }
        for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_SEQUENCE_RESETUP}) {
            commands.push_back(Send(cmd));
            if (failed()) {
                return;
            }
        }
    };
    life();
    if (sequence) {
        commands.push_back(Send(PF_Cmd_SEQUENCE_SETDOWN));
    }
    if (global) {
        commands.push_back(Send(PF_Cmd_GLOBAL_SETDOWN));
    }
    // The sequence data is given up on every path, whether or not the set-downs ran.
    mHost.DiscardSequenceData();
    return outcome;
}

std::vector<std::string> StrictHostEffect::Audit()
{
    std::vector<std::string> findings;
    Append(findings, "Host", mHost.Audit());
    Append(findings, "Layers", mLayers.Audit());
    Append(findings, "Validation", SharedRender::Get().mErrors.Take());
    return findings;
}

} // namespace glimmerhold::test
