#pragma once

#include "AE/HostFixture.h"

#include "Support/LogCapture.h"

#include <PluginBase/AE/AEGP/Suites.h>

#include <GlimmerholdHost/AegpHost.h>

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace ko::test {

// The host stand-in with its project model around the test plug-in, between GLOBAL_SETUP and
// GLOBAL_SETDOWN: a 1920 x 1080 composition "Main" whose layer "Glow" holds the effect, the
// footage item of that layer in a folder, two effect streams and one closed mask path. The books
// must balance when the test ends.
class AegpFixture : public HostFixture {
protected:
    static constexpr AEGP_PluginID kPluginId = 7;

    explicit AegpFixture(host::HostOptions options = {})
        : HostFixture(options)
        , mAegp(mHost)
    {
        host::Project& project = mAegp.GetProject();
        mFolder = &project.AddFolder("Sources");
        mFootageItem = &project.AddFootageItem("Glow.png", u"/media/Glow.png", 640, 360, mFolder);
        mComp = &project.AddComp("Main", 1920, 1080);
        mEffectLayer = &project.AddLayer(*mComp, "Glow", AEGP_ObjectType_AV, mFootageItem);
        project.PlaceEffect(*mEffectLayer);
        project.EffectStreams() = {{"Threshold", {}, 0}, {"Intensity", {}, 0}};
        project.MaskPaths() = {{3, false, {{0, 0, 0, 0, 0, 0}, {30, 40, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}}}};
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    }
    ~AegpFixture() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_EQ(mHost.Audit(), mExpectedFindings);
    }

    // Runs body inside a host call with the call's suites; the call must succeed.
    void InCall(const std::function<void(AEGP::Suites&)>& body)
    {
        EXPECT_EQ(SendInCall(body), PF_Err_NONE) << mHost.LastMessage();
    }

    // Runs body inside a host call with the call's suites and answers the call's result.
    PF_Err SendInCall(const std::function<void(AEGP::Suites&)>& body)
    {
        return SendRunning(PF_Cmd_ABOUT, "About", [&] {
            AEGP::Suites suites(kPluginId);
            body(suites);
        });
    }

    // What the host's audit must find when the test ends.
    std::vector<std::string> mExpectedFindings;
    LogCapture mLog;
    host::AegpHost mAegp;
    host::Item* mFolder = nullptr;
    host::Item* mFootageItem = nullptr;
    host::Comp* mComp = nullptr;
    host::Layer* mEffectLayer = nullptr;
};

} // namespace ko::test
