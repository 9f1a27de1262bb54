#pragma once

#include "Effect/EffectParameters.h"
#include "Effect/Vulkan/Scene.h"
#include "Render/Vulkan/VulkanTestFixture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/Render/RenderFactory.h>

#include <GlimmerholdCli/EffectSession.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ko::test {

// The effect as the host stand-in runs it on one layer, through EffectMain, on the machine's Vulkan
// device under the validation layer: glimmerhold's session and frame. Construction sends
// GLOBAL_SETUP, PARAMS_SETUP and SEQUENCE_SETUP with the effect placed on a layer of a composition;
// each scene renders as one frame of smart rendering with the parameters set in the host's parameter
// store; Close sends the set-downs. Frames of any size may follow one another, the composition taking
// each layer's size, as a host renders them. A command that fails throws std::runtime_error with the
// host's message.
//
// The effect's plug-in object is one per process: one renderer exists at a time.
class EffectMainRenderer {
public:
    // A maximum texture size above 0 replaces the device's own before the first frame, so that the
    // output draws in tiles and the working textures split into array layers.
    explicit EffectMainRenderer(int32_t maxTextureSize = 0);
    // Sets down what Close did not.
    ~EffectMainRenderer();
    EffectMainRenderer(const EffectMainRenderer&) = delete;
    EffectMainRenderer& operator=(const EffectMainRenderer&) = delete;

    // The source layer sizes the composition and the output. Answers the output world's pixels in
    // straight colour, read from a world of 32-bit floats.
    Picture Render(const Scene& scene, const EffectParameters& parameters);

    // What went wrong since the last call: a frame's books out of balance, validation errors.
    std::vector<std::string> TakeProblems();
    // The set-downs, then everything that went wrong since TakeProblems: failed set-downs, a frame's
    // or the host's books out of balance, validation errors. Empty when all is well.
    std::vector<std::string> Close();

private:
    void SetValues(const EffectParameters& parameters);
    void Note(std::string_view what, const std::vector<std::string>& problems);

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    ValidationErrors mErrors;
    const render::InstanceDiagnosticsVulkan mDiagnostics = mErrors.MakeDiagnostics();
    render::RenderCreatorRegistration mVulkan;
    host::cli::EffectSession mSession;
    std::vector<std::string> mProblems;
};

} // namespace ko::test
