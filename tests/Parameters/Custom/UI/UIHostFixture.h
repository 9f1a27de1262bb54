#pragma once

#include "AE/HostFixture.h"

#include <GlimmerholdHost/Canvas.h>
#include <GlimmerholdHost/UserInterface.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace ko::test {

// The host stand-in with its user interface, a window of the test's type, and the pictures it
// draws, which are written under the build folder.
class UIHostFixture : public HostFixture {
protected:
    explicit UIHostFixture(host::HostOptions options = {})
        : HostFixture(options)
        , mUI(mHost)
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    }

    void TearDown() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_TRUE(mUI.Audit().empty()) << ::testing::PrintToString(mUI.Audit());
        EXPECT_TRUE(mHost.Problems().empty()) << ::testing::PrintToString(mHost.Problems());
    }

    // Runs body as the plug-in's event operation while extra is sent.
    PF_Err SendEvent(PF_EventExtra& extra, std::function<void()> body)
    {
        Script().mOperations["HandleEvent"] = std::move(body);
        const PF_Err result = mUI.Send(extra);
        Script().mOperations.erase("HandleEvent");
        return result;
    }

    // A canvas of the window's size on the host's background, for the expected picture.
    host::Canvas Blank(PF_ContextH context)
    {
        const host::Canvas& canvas = mUI.GetCanvas(context);
        return host::Canvas(canvas.GetWidth(), canvas.GetHeight(), mUI.Background());
    }

    // Writes both pictures as PNGs named after the test and compares them.
    void ExpectPicture(PF_ContextH context, const host::Canvas& expected, const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(KO_UI_RENDERS_DIR);
        const host::Canvas& actual = mUI.GetCanvas(context);
        actual.SavePNG(folder / (name + ".png"));
        expected.SavePNG(folder / (name + "-expected.png"));
        EXPECT_TRUE(actual.Snapshot() == expected.Snapshot()) << name << " differs from the expected picture";
    }

    host::UserInterface mUI;
};

} // namespace ko::test
