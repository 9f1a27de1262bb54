#pragma once

#include "AE/ParamsPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/ArbitraryParams.h>
#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ko::test {

// The parameter test plug-in in the host stand-in as custom values need it: the host keeps
// arbitrary-data parameters through the plug-in and moves every unlocked handle after each command;
// the project has a composition whose layer holds the effect. Every test ends with the host's
// handles disposed of through the plug-in and balanced books.
class CustomDataHostTest : public ::testing::Test {
protected:
    CustomDataHostTest()
        : mHost(host::Module::FromEntryPoints(&EffectMainAE), {.mRelocate = true})
        , mAegp(mHost)
        , mArbitrary(mHost)
    {
        ParamsScript::Get().Reset();
        host::Project& project = mAegp.GetProject();
        host::Comp& comp = project.AddComp("Main", 1920, 1080);
        project.PlaceEffect(project.AddLayer(comp, "Glow"));
    }
    ~CustomDataHostTest() override { ParamsScript::Get().Reset(); }

    void TearDown() override
    {
        if (mHost.GetGlobalData()) {
            mArbitrary.Close();
            EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        EXPECT_THAT(mHost.Audit(), ::testing::IsEmpty());
        EXPECT_THAT(mAegp.Audit(), ::testing::IsEmpty());
    }

    // GLOBAL_SETUP, and PARAMS_SETUP of these parameters when there are any.
    void SetUpPlugin(std::vector<nlohmann::json> parameters = {})
    {
        ParamsScript::Get().mParameters = std::move(parameters);
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        if (!ParamsScript::Get().mParameters.empty()) {
            ASSERT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << mHost.LastMessage();
        }
    }

    // Runs body with the plug-in object inside ABOUT with the parameter array at the current time;
    // the values it marks changed become the parameters' values.
    PF_Err WithParams(std::function<void(ParamsPlugin&)> body)
    {
        ParamsScript::Get().mAbout = std::move(body);
        return mHost.SendWithParams(PF_Cmd_ABOUT);
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost;
    host::AegpHost mAegp;
    host::ArbitraryParams mArbitrary;
};

} // namespace ko::test
