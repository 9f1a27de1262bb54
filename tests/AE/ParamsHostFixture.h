#pragma once

#include "AE/ParamsPlugin.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ko::test {

// The parameter test plug-in driven by the host stand-in, with the per-user folder in a temporary
// folder and the fake render standing in for Vulkan. The project holds a composition "Main" of the
// host's frame size whose layer "Glow" holds the effect. Every test ends with balanced books.
class ParamsHostTest : public ::testing::Test {
protected:
    explicit ParamsHostTest(A_long applId = host::kApplIdAfterEffects)
        : mHost(host::Module::FromEntryPoints(&EffectMainAE), {.mApplId = applId})
        , mAegp(mHost)
    {
        ParamsScript::Get().Reset();
        host::Project& project = mAegp.GetProject();
        mComp = &project.AddComp("Main", mHost.InData().width, mHost.InData().height);
        mEffectLayer = &project.AddLayer(*mComp, "Glow");
        project.PlaceEffect(*mEffectLayer);
    }
    ~ParamsHostTest() override { ParamsScript::Get().Reset(); }

    void TearDown() override
    {
        ReleaseCustomDefaults();
        if (mHost.GetSequenceData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        if (mHost.GetGlobalData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        EXPECT_THAT(mHost.Audit(), ::testing::IsEmpty());
    }

    // GLOBAL_SETUP and PARAMS_SETUP of a plug-in with these parameters; answers PARAMS_SETUP's result.
    PF_Err SetUpParameters(std::vector<nlohmann::json> parameters)
    {
        ParamsScript::Get().mParameters = std::move(parameters);
        const PF_Err setup = mHost.Send(PF_Cmd_GLOBAL_SETUP);
        EXPECT_EQ(setup, PF_Err_NONE) << mHost.LastMessage();
        return setup == PF_Err_NONE ? mHost.Send(PF_Cmd_PARAMS_SETUP) : setup;
    }

    // Runs body with the plug-in object inside cmd, with the parameter array at in_data's current
    // time; the values it marks changed become the parameters' values.
    PF_Err WithParams(std::function<void(ParamsPlugin&)> body, PF_Cmd cmd = PF_Cmd_ABOUT, void* extra = nullptr)
    {
        ParamsScript::Get().mAbout = std::move(body);
        return mHost.SendWithParams(cmd, extra);
    }

    const ParametersManagerBase& Manager(ParamsPlugin& plugin) { return *plugin.GetParametersManager(); }

    const PF_ParamDef& Added(std::size_t index) { return mHost.GetAddedParams().at(index); }

    // A value handle of the "Note" type holding text, for the host to keep in a parameter.
    PF_Handle NewNote(const std::string& text)
    {
        const PF_Handle handle = mHost.Handles().New(kCustomHandleSize);
        auto note = std::make_unique<NoteValue>();
        note->mText = text;
        StoreCustomValue(mHost.Handles().Lock(handle), std::move(note));
        mHost.Handles().Unlock(handle);
        mNotes.push_back(handle);
        return handle;
    }

    std::string NoteText(PF_Handle handle)
    {
        const std::string text = CustomValueInBlock(mHost.Handles().Lock(handle)).ToJSON();
        mHost.Handles().Unlock(handle);
        return text;
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost;
    host::AegpHost mAegp;
    host::Comp* mComp = nullptr;
    host::Layer* mEffectLayer = nullptr;

private:
    // The host owns the default values of custom parameters and the notes of the test; it ends
    // them as the plug-in's handler would.
    void ReleaseCustomDefaults()
    {
        for (const PF_ParamDef& def : mHost.GetAddedParams()) {
            if (def.param_type == PF_Param_ARBITRARY_DATA && def.u.arb_d.dephault) {
                mNotes.push_back(def.u.arb_d.dephault);
            }
        }
        for (const PF_Handle handle : mNotes) {
            const std::unique_ptr<CustomBase> note(&CustomValueInBlock(mHost.Handles().Lock(handle)));
            mHost.Handles().Unlock(handle);
            mHost.Handles().Dispose(handle);
        }
        mNotes.clear();
    }

    std::vector<PF_Handle> mNotes;
};

} // namespace ko::test
