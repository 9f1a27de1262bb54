#include "Misc/FileTestUtil.h"
#include "Parameters/ParameterFakes.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/TestHostCall.h"

#include "ParametersManager.h"
#include "Plugin.h"

#include <PluginBase/Exception.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/Render/RenderTypes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace glimmerhold::test {
namespace {

using ko::ChannelFormat;
using ko::ColorSpace;
using ko::PremultiplyAlphaOverride;
using ko::render::Format;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using nlohmann::json;

// Unique IDs of the effect's parameters the panel rules touch.
constexpr int32_t kLightingThresholdID = 330;
constexpr int32_t kLightingModeID = 329;
constexpr int32_t kSkySunEnabledID = 333;
constexpr int32_t kSkySunIDs[] = {334, 335, 336, 337, 342, 339};

class NoClips : public ko::ClipInfoGetter {
public:
    bool HasRect(int32_t) override { return false; }
    ko::ClipRect GetRect(int32_t) override { return {}; }
    bool HasSourceRect() override { return false; }
    ko::ClipRect GetSourceRect() override { return {}; }
};

// Getters over an empty description, for operations that read no parameter.
struct Getters {
    ko::test::TestManager mManager;
    ko::test::RecordingGetter mCurrent{mManager};
    ko::test::EmptyTemporalGetter mTemporal{mManager, ko::SpatialValues{}};
};

TEST(PluginTest, RenderTargetFormatFollowsTheOutputChannelFormat)
{
    const struct {
        ChannelFormat mChannels;
        Format mExpected;
    } cases[] = {
        {ChannelFormat::U8, Format::RGBA8Unorm},   {ChannelFormat::U16, Format::RGBA16Unorm},
        {ChannelFormat::I16, Format::RGBA32Float}, {ChannelFormat::F16, Format::RGBA16Float},
        {ChannelFormat::F32, Format::RGBA32Float}, {static_cast<ChannelFormat>(9), Format::RGBA32Float},
    };
    Plugin plugin;
    for (const auto& c : cases) {
        EXPECT_EQ(plugin.GetPluginRenderTargetFormat(ko::PixelChannels::RGBA, c.mChannels, 4096), c.mExpected)
            << static_cast<int>(c.mChannels);
    }
}

TEST(PluginTest, AsksForTheSourceAsThePreDrawDataSaysAndTheOcclusionLayerPlain)
{
    const struct {
        json mPreDraw;
        bool mEmpty;
        ColorSpace mColorSpace;
        PremultiplyAlphaOverride mOverride;
    } cases[] = {
        {{{"DrawSource", true}, {"SourceColorSpace", "RGB"}, {"SourceOverridePremulitplyAlpha", "KeepDefault"}},
         false, ColorSpace::RGB, PremultiplyAlphaOverride::KeepDefault},
        {{{"DrawSource", false}, {"SourceColorSpace", "sRGB"}, {"SourceOverridePremulitplyAlpha", "ForceOpaque"}},
         true, ColorSpace::sRGB, PremultiplyAlphaOverride::ForceOpaque},
        {{{"DrawSource", true}, {"SourceColorSpace", "XYZ"}, {"SourceOverridePremulitplyAlpha", "Sometimes"}},
         false, ColorSpace::RGB, PremultiplyAlphaOverride::KeepDefault},
    };
    Plugin plugin;
    for (const auto& c : cases) {
        const std::vector<ko::InputClipRequest> requests = plugin.GetInputClipRequests(c.mPreDraw, NoClips(), {1, 1});
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].mIndex, 0);
        EXPECT_EQ(requests[0].mEmpty, c.mEmpty);
        EXPECT_EQ(requests[0].mColorSpace, c.mColorSpace);
        EXPECT_EQ(requests[0].mOverridePremulitplyAlpha, c.mOverride);
        EXPECT_EQ(requests[0].mType, 0);
        EXPECT_EQ(requests[0].mResultClipType, ko::ResultClipType::HostTexture);
        EXPECT_THAT(requests[0].mFrames, IsEmpty());

        EXPECT_EQ(requests[1].mIndex, 6);
        EXPECT_FALSE(requests[1].mEmpty);
        EXPECT_EQ(requests[1].mColorSpace, ColorSpace::RGB);
        EXPECT_EQ(requests[1].mOverridePremulitplyAlpha, PremultiplyAlphaOverride::KeepDefault);
    }
}

TEST(PluginTest, ItsOwnPreDrawDataAsksForTheSourceUnchanged)
{
    Plugin plugin;
    Getters getters;
    const std::vector<ko::InputClipRequest> requests = plugin.GetInputClipRequests(
        plugin.GetPreDrawData(getters.mCurrent, getters.mTemporal), NoClips(), {1, 1});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].mEmpty);
}

TEST(PluginTest, ADrawSourceThatIsNotABooleanIsATypeError)
{
    Plugin plugin;
    const json preDraw = {{"DrawSource", 1}, {"SourceColorSpace", "RGB"}, {"SourceOverridePremulitplyAlpha", "KeepDefault"}};
    try {
        plugin.GetInputClipRequests(preDraw, NoClips(), {1, 1});
        FAIL() << "no type error";
    } catch (const json::type_error& error) {
        EXPECT_EQ(error.id, 302);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("type must be boolean, but is number"));
    }
}

TEST(PluginTest, ACaptureRequestedTwiceIsTakenOnce)
{
    Plugin plugin;
    plugin.CaptureGAPICalls();
    plugin.CaptureGAPICalls();
    plugin.CaptureRenderState();
    EXPECT_TRUE(plugin.TakeCaptureRequest());
    EXPECT_FALSE(plugin.TakeCaptureRequest());
    EXPECT_TRUE(plugin.TakeRenderStateRequest());
    EXPECT_FALSE(plugin.TakeRenderStateRequest());
}

TEST(PluginTest, DrawDataCarriesTheTimeInSecondsAndRefusesATimeScaleOfZero)
{
    Plugin plugin;
    Getters getters;
    ko::test::TestHostCall call(&plugin, {48, 1, 24});
    EXPECT_EQ(plugin.GetDrawData(getters.mCurrent, getters.mTemporal), json({{"time", 2.0}}));
    call.SetTime({48, 1, 0});
    EXPECT_THROW(plugin.GetDrawData(getters.mCurrent, getters.mTemporal), ko::Exception);
}

// A Plugin whose host services are recorded: dialogs, undo groups, and values saved and loaded.
class RecordingPlugin : public Plugin {
public:
    bool ShowTextDialog(const std::string& text, const std::string& title) override
    {
        mCalls.push_back("dialog " + title + ": " + text);
        return false;
    }
    void StartUndoGroup(const std::string& name) override { mCalls.push_back("start " + name); }
    void EndUndoGroup() override { mCalls.push_back("end"); }
    void SaveValuesToJSON(json& values, int32_t start) override
    {
        mCalls.push_back("save " + std::to_string(start));
        values = mValues;
    }
    void LoadValuesFromJSON(const json& values) override { mCalls.push_back("load " + values.dump()); }
    void ResetToDefaults(int32_t start) override { mCalls.push_back("reset " + std::to_string(start)); }

    json mValues = json::array({{{"id", 264}, {"value", 0.5}}, {{"id", 329}, {"value", "Brightness"}}});
    std::vector<std::string> mCalls;
};

// The effect's manager, loaded from the embedded description, in a host call of a recording plug-in
// whose per-user folder is a temporary one.
class ParametersManagerTest : public ::testing::Test {
protected:
    ParametersManagerTest()
    {
        mManager.Init(ko::HostApplication::AfterEffects, false, mFiles);
        // Set-up makes the per-user folder; these tests have no set-up.
        std::filesystem::create_directories(ParametersFile().parent_path());
    }

    void Press(int32_t position)
    {
        mManager.OnParameterChanged(ko::test::RecordingGetter(mManager), ko::test::RecordingSetter(mManager),
                                    position);
    }

    std::filesystem::path ParametersFile() { return ParametersManager::GetParametersFilePath(mPlugin); }

    ko::test::TempDir mConfig;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    ko::BinFileLoader mFiles;
    ParametersManager mManager;
    RecordingPlugin mPlugin;
    ko::test::TestHostCall mCall{&mPlugin};
};

TEST_F(ParametersManagerTest, TheLightingModeShowsTheThresholdOnlyForBrightness)
{
    const struct {
        int32_t mMode;
        std::vector<std::string> mShows;
    } cases[] = {
        {0, {"Show 330 false"}},
        {1, {"Show 330 true"}},
        {2, {}},
    };
    for (const auto& c : cases) {
        ko::test::RecordingGetter getter(mManager);
        getter.mPopups[kLightingModeID] = c.mMode;
        getter.mBools[kSkySunEnabledID] = true;
        ko::test::RecordingProperties properties(mManager);
        mManager.UpdateUI(getter, properties);
        std::vector<std::string> shows;
        for (const std::string& call : properties.mCalls) {
            if (call.starts_with("Show " + std::to_string(kLightingThresholdID))) {
                shows.push_back(call);
            }
        }
        EXPECT_EQ(shows, c.mShows) << c.mMode;
    }
}

TEST_F(ParametersManagerTest, TheSkySunSwitchEnablesExactlyItsSixControls)
{
    for (const bool on : {true, false}) {
        ko::test::RecordingGetter getter(mManager);
        getter.mPopups[kLightingModeID] = 0;
        getter.mBools[kSkySunEnabledID] = on;
        ko::test::RecordingProperties properties(mManager);
        mManager.UpdateUI(getter, properties);
        std::vector<std::string> expected;
        for (const int32_t id : kSkySunIDs) {
            expected.push_back(fmt::format("Enable {} {}", id, on));
        }
        std::vector<std::string> enables;
        for (const std::string& call : properties.mCalls) {
            if (call.starts_with("Enable ")) {
                enables.push_back(call);
            }
        }
        EXPECT_EQ(enables, expected);
    }
}

TEST_F(ParametersManagerTest, LoadWithoutAFileSaysSoInItsDialog)
{
    Press(40);
    EXPECT_THAT(mPlugin.mCalls,
                ElementsAre("dialog Load Parameters: Cannot open Parameters.kop in the project directory."));
}

TEST_F(ParametersManagerTest, LoadOfAFileThatIsNotAnArrayChangesNothing)
{
    std::ofstream(ParametersFile()) << R"({"id": 264, "value": 0.5})";
    Press(40);
    EXPECT_THAT(mPlugin.mCalls,
                ElementsAre("dialog Load Parameters: Parameters.kop must contain an array of parameters."));
}

TEST_F(ParametersManagerTest, LoadOfAFileNestedTooDeepSaysSoAndChangesNothing)
{
    std::ofstream(ParametersFile()) << R"([{"id": 264, "value": )" << std::string(50000, '[')
                                    << std::string(50000, ']') << "}]";
    Press(40);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre(AllOf(StartsWith("dialog Load Parameters: "),
                                                  HasSubstr("nested deeper than 128 levels"))));
}

TEST_F(ParametersManagerTest, SaveThenLoadHandsBackEveryValueInOneUndoGroup)
{
    Press(39);
    EXPECT_THAT(ko::test::NamesBeside(ParametersFile()), IsEmpty());
    std::ifstream saved(ParametersFile());
    EXPECT_EQ(json::parse(saved), mPlugin.mValues);

    mPlugin.mCalls.clear();
    Press(40);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("start Load Values", "load " + mPlugin.mValues.dump(), "end"));
}

TEST_F(ParametersManagerTest, ASaveThatCannotReplaceTheFileSaysWhereAndWhyAndLeavesNothingBeside)
{
    // A folder in the file's place takes the whole new file but cannot be replaced by it.
    std::filesystem::create_directories(ParametersFile() / "kept");
    Press(39);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("save -1", "dialog Save Parameters: Cannot save the parameter values to " +
                                                           ParametersFile().string() +
                                                           ": moving the temporary file into place: Is a directory"));
    EXPECT_THAT(ko::test::NamesBeside(ParametersFile()), IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(ParametersFile() / "kept"));
}

TEST_F(ParametersManagerTest, ResetIsOneUndoGroupAndCaptureButtonsSetTheirRequests)
{
    Press(41);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("start Reset Values", "reset -1", "end"));
    Press(37);
    Press(38);
    EXPECT_TRUE(mPlugin.TakeCaptureRequest());
    EXPECT_TRUE(mPlugin.TakeRenderStateRequest());
}

} // namespace
} // namespace glimmerhold::test
