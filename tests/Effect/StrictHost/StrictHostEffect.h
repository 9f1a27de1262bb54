#pragma once

#include "Render/Vulkan/VulkanTestFixture.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/Render/RenderFactory.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Layers.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace glimmerhold::test {

// What one host command answered.
struct CommandOutcome {
    std::string mName;
    PF_Err mResult = PF_Err_NONE;
    std::string mMessage;
};

// One smart-rendered frame: what its two commands answered, the output world's bytes (rows without
// their padding) when both succeeded, and what its own books found.
struct FrameOutcome {
    std::vector<CommandOutcome> mCommands;
    std::vector<std::byte> mPixels;
    std::vector<std::string> mProblems;

    bool Succeeded() const;
};

// The commands of an instance's life, and what its frames' books found.
struct LifeOutcome {
    std::vector<CommandOutcome> mCommands;
    std::vector<std::string> mProblems;
};

// The effect linked into this program, driven through EffectMain by the host stand-in with every
// unlocked handle moved after each command, as the host it must survive: the instance sits on a
// small layer of a composition of the layer's size, renders through the host's parameter getters
// and AEGP suites, on the machine's Vulkan device under the validation layer. Every frame lights
// the same small scene with the parameters' defaults, in float worlds.
//
// Every instance of the process renders with one Vulkan render, which the plug-in's clean-up leaves
// standing: an instance then costs its host commands, not a device and the effect's pipelines.
//
// The effect's plug-in object is one per process: one exists at a time.
class StrictHostEffect {
public:
    // The fault sweeps render some nine hundred frames, and the software driver's cost of a frame
    // grows with its cascades: 16 pixels a side still keeps the scene's disk and bar apart, at a
    // fifth of the cost of 32.
    static constexpr int kSize = 16;

    StrictHostEffect();
    StrictHostEffect(const StrictHostEffect&) = delete;
    StrictHostEffect& operator=(const StrictHostEffect&) = delete;

    host::EffectHost& Host() { return mHost; }

    // Sends one command (UPDATE_PARAMS_UI with the parameter array) and answers what it answered.
    CommandOutcome Send(PF_Cmd cmd);
    // SMART_PRE_RENDER and SMART_RENDER of one frame on the calling thread; threads may render at
    // once. The layers are served from the first frame on.
    FrameOutcome RenderFrame();

    // The whole life of the instance as a host runs it: global, parameter and sequence set-up, a UI
    // update, three frames, flatten and resetup, the set-downs. The first command that fails ends
    // it: the host then sends the set-downs of what is set up, and gives up the sequence data.
    LifeOutcome RunLife();

    // Every host function called so far, with its number of calls.
    std::map<std::string, int> Calls() { return mHost.GetFaults().Calls(); }

    // What the host, the layers and the validation layer found; empty when the books balance.
    std::vector<std::string> Audit();

private:
    void ServeLayers();

    ko::test::TempDir mConfig;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    ko::render::RenderCreatorRegistration mVulkan;
    host::EffectHost mHost;
    host::AegpHost mAegp{mHost};
    host::Layers mLayers{mHost};
    // The first frame serves the layers once the parameters exist; render threads may race to it.
    std::once_flag mLayersServed;
};

} // namespace glimmerhold::test
