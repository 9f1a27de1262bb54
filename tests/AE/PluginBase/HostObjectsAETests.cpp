#include "AE/ChainPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/CameraInfo.h>
#include <PluginBase/Light.h>
#include <PluginBase/Misc/AE/FileDialogAE.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using host::ScriptEngine;

// The chain plug-in between GLOBAL_SETUP and GLOBAL_SETDOWN in a host with a project: a 1920 x 1080
// composition whose layer holds the effect, and a point light; the host's undo groups and colour
// picker serve the plug-in.
class HostObjectsTest : public ::testing::TestWithParam<A_long> {
protected:
    HostObjectsTest()
        : mHost(host::Module::FromEntryPoints(&EffectMainAE), {.mApplId = GetParam()})
        , mAegp(mHost)
    {
        // The script is process-wide, so it is cleared before this fixture fills it, dropping
        // anything a previous test left.
        ChainScript::Get().Reset();
        ChainScript::Get().mHostServices = true;
        ChainScript::Get().mManager = [] {
            return MakeOwningAs<ParametersManagerBase, TestManager>(Document({Slider(1)}));
        };
        host::Project& project = mAegp.GetProject();
        host::Comp& comp = project.AddComp("Main", 1920, 1080);
        project.PlaceEffect(project.AddLayer(comp, "Glow"));
        // The test for the composition expects intensity 150 to reach the plug-in as 1.5 and
        // falloff type 2 as FalloffType::Smooth.
        project.AddLight(comp, "Light", AEGP_LightType_POINT)
            .SetOneD(AEGP_LayerStream_INTENSITY, 150)
            .SetColor(AEGP_LayerStream_COLOR, 1, 1, 1, 1)
            .SetOneD(AEGP_LayerStream_CONE_ANGLE, 90)
            .SetOneD(AEGP_LayerStream_CONE_FEATHER, 50)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_TYPE, 2)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_RADIUS, 0)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE, 500);
        // Only GLOBAL_SETUP is sent, with no PARAMS_SETUP or sequence setup, so tests work with
        // global data alone.
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }
    ~HostObjectsTest() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        // The audit runs after GLOBAL_SETDOWN, so everything the plug-in took from the host during
        // the test must be given back by then.
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        // Clears callbacks that may capture this fixture before it is destroyed.
        ChainScript::Get().Reset();
    }

    bool InEditor() const { return GetParam() == host::kApplIdPremierePro; }

    // Runs body with the plug-in object inside ABOUT; the call must succeed.
    void WithPlugin(std::function<void(ChainPlugin&)> body)
    {
        ChainScript::Get().mAbout = std::move(body);
        EXPECT_EQ(mHost.Send(PF_Cmd_ABOUT), PF_Err_NONE) << mHost.LastMessage();
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost;
    host::AegpHost mAegp;
};

TEST_P(HostObjectsTest, ResetAndLoadAreUndoGroupsOfTheCompositor)
{
    WithPlugin([](ChainPlugin& plugin) {
        // In the compositor, each of these calls leaves one start/end pair in the undo log.
        plugin.ResetValues(-1);
        plugin.LoadValues(nlohmann::json::array());
    });
    // With reset made to fail, ABOUT reports PF_Err_INTERNAL_STRUCT_DAMAGED, yet the compositor's
    // log still closes the third group with "end".
    ChainScript::Get().mFailReset = true;
    ChainScript::Get().mAbout = [](ChainPlugin& plugin) { plugin.ResetValues(0); };
    EXPECT_EQ(mHost.Send(PF_Cmd_ABOUT), PF_Err_INTERNAL_STRUCT_DAMAGED);
    // The editor records no undo groups at all, even for the calls that succeeded.
    if (InEditor()) {
        EXPECT_THAT(mAegp.UndoLog(), IsEmpty());
    } else {
        EXPECT_THAT(mAegp.UndoLog(),
                    ElementsAre("start Reset Values", "end", "start Load Values", "end", "start Reset Values", "end"));
    }
}

TEST_P(HostObjectsTest, TheCompositionGivesSizeCameraAndLightsInTheCompositorOnly)
{
    WithPlugin([this](ChainPlugin& plugin) {
        RecordingGetter getter(*plugin.GetParametersManager());
        ko::test::EmptyTemporalGetter temporal(*plugin.GetParametersManager(), {});
        const CameraInfo camera = plugin.GetCamera(getter, temporal);
        // The camera checks sit before the branch, so they must hold in both hosts.
        EXPECT_EQ(camera.mNear, 0.1f);
        EXPECT_EQ(camera.mFar, 10000.0f);
        EXPECT_EQ(camera.mIsMSAA, 0u);
        EXPECT_EQ(camera.mView[3], glm::vec4(-64, -64, 128, 1));
        const std::vector<Light> lights = plugin.GetLights();
        if (InEditor()) {
            EXPECT_THAT(lights, IsEmpty());
            EXPECT_EQ(plugin.GetCompositionSize(), std::make_pair(128, 128));
            // In the editor the plug-in takes no effect handle from the AEGP side.
            EXPECT_EQ(mAegp.HandedOut("effect"), 0);
        } else {
            ASSERT_EQ(lights.size(), 1u);
            EXPECT_FLOAT_EQ(lights[0].mIntensity, 1.5f);
            EXPECT_EQ(lights[0].mFalloffType, FalloffType::Smooth);
            EXPECT_EQ(plugin.GetCompositionSize(), std::make_pair(1920, 1080));
        }
    });
}

TEST_P(HostObjectsTest, TheTextWindowIsAScriptInTheCompositorAndAMessageBoxInTheEditor)
{
    // The scripted answer is given, yet ShowTextDialog is still expected to return false.
    mAegp.Scripts().SetAnswer(ScriptEngine::Run(1));
    WithPlugin([](ChainPlugin& plugin) { EXPECT_FALSE(plugin.ShowTextDialog("Device: fake", "Render Info")); });
    if (InEditor()) {
        EXPECT_THAT(mHost.MessageBoxes(), ElementsAre(Pair("Render Info", "Device: fake")));
        EXPECT_THAT(mAegp.Scripts().Scripts(), IsEmpty());
    } else {
        EXPECT_THAT(mHost.MessageBoxes(), IsEmpty());
        ASSERT_EQ(mAegp.Scripts().ShownByLastRun().size(), 1u);
        EXPECT_EQ(mAegp.Scripts().ShownByLastRun()[0].mText, "Device: fake");
    }
}

// A message may quote bytes of a file that are not UTF-8, which neither host takes: each shows as
// U+FFFD.
TEST_P(HostObjectsTest, TheTextWindowShowsBytesThatAreNotUtf8AsReplacementCharacters)
{
    mAegp.Scripts().SetAnswer(ScriptEngine::Run(1));
    WithPlugin([](ChainPlugin& plugin) { EXPECT_FALSE(plugin.ShowTextDialog("caf\xE9 \xC0\xAF", "Load \xFF")); });
    // U+FFFD in UTF-8. "\xE9" followed by a space is a cut-off sequence giving one replacement,
    // while "\xC0" and "\xAF" are each invalid alone, giving two; "\xFF" is never valid and gives
    // one.
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string text = "caf" + replacement + " " + replacement + replacement;
    const std::string title = "Load " + replacement;
    if (InEditor()) {
        EXPECT_THAT(mHost.MessageBoxes(), ElementsAre(Pair(title, text)));
    } else {
        ASSERT_EQ(mAegp.Scripts().ShownByLastRun().size(), 1u);
        EXPECT_EQ(mAegp.Scripts().ShownByLastRun()[0].mTitle, title);
        EXPECT_EQ(mAegp.Scripts().ShownByLastRun()[0].mText, text);
    }
}

TEST_P(HostObjectsTest, ThePickerProgressAndFileDialogReachTheHost)
{
    // The host answers (1, 0.5, 0.25, 0.125) while the callback expects (0.5, 0.25, 0.125, 1), so
    // the answer's first component arrives last.
    mAegp.AnswerColorPicker(PF_Err_NONE, {1.0f, 0.5f, 0.25f, 0.125f});
    // The script's answer path becomes the file the dialog reports as chosen.
    mAegp.Scripts().SetAnswer(ScriptEngine::Run(1, "/media/grade.cube"));
    std::vector<std::filesystem::path> chosen;
    WithPlugin([&chosen](ChainPlugin& plugin) {
        bool called = false;
        plugin.PickColor({0.0f, 0.0f, 0.0f, 1.0f}, "Colour",
                         [&called](const auto&, const auto&, const PluginBaseCommon::Color& picked) {
                             EXPECT_EQ(picked, glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
                             called = true;
                         });
        // The callback must have run before PickColor returned.
        EXPECT_TRUE(called);
        EXPECT_EQ(plugin.ReportProgress(3, 8), PF_Err_NONE);
        OpenFileDialogAE("Pick a LUT", {{"LUT", {"cube"}}},
                         [&chosen](const std::filesystem::path& path) { chosen.push_back(path); });
    });
    // Exactly one report, 3 of 8, reaches the host.
    EXPECT_THAT(mHost.ProgressReports(), ElementsAre(Pair(3, 8)));
    EXPECT_THAT(chosen, ElementsAre(std::filesystem::path("/media/grade.cube")));
}

// Each test runs once per host, named Compositor or Editor by the application id.
INSTANTIATE_TEST_SUITE_P(Hosts, HostObjectsTest, ::testing::Values(host::kApplIdAfterEffects, host::kApplIdPremierePro),
                         [](const auto& info) {
                             return info.param == host::kApplIdPremierePro ? std::string("Editor")
                                                                           : std::string("Compositor");
                         });

} // namespace
} // namespace ko::test
