/*
 * Tests the Plugin's render-facing answers and the effect's ParametersManager. The Plugin tests
 * cover the render target format for each channel format, input clip requests built from pre-draw
 * JSON, one-shot capture flags and the time in draw data. The manager tests run against
 * RecordingPlugin, which turns host services into strings so whole call sequences can be compared.
 * A fixture points XDG_CONFIG_HOME at a temporary folder, and UpdateUI and OnParameterChanged
 * drive the panel rules and the Save, Load and Reset buttons. File cases include pipes, devices,
 * folders, read-only files and a failed folder sync; some of these need root and run in child
 * processes.
 */
#include "Misc/FileTestUtil.h"
#include "Parameters/ParameterFakes.h"
#include "Support/OrdinaryUser.h"
#include "Support/RenameGate.h"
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

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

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
// These six IDs are expected as Enable calls in exactly this order, so the order must match the
// order in which UpdateUI emits them.
constexpr int32_t kSkySunIDs[] = {334, 335, 336, 337, 342, 339};

// Reports no clip rectangles, so clip requests are built without any rect information.
class NoClips : public ko::ClipInfoGetter {
public:
    bool HasRect(int32_t) override { return false; }
    ko::ClipRect GetRect(int32_t) override { return {}; }
    bool HasSourceRect() override { return false; }
    ko::ClipRect GetSourceRect() override { return {}; }
};

// Getters over an empty description, for operations that read no parameter.
struct Getters {
    // mManager is declared first so it is constructed before the two getters that are built from
    // it.
    ko::test::TestManager mManager;
    ko::test::RecordingGetter mCurrent{mManager};
    ko::test::EmptyTemporalGetter mTemporal{mManager, ko::SpatialValues{}};
};

TEST(PluginTest, RenderTargetFormatFollowsTheOutputChannelFormat)
{
    // I16 and the out-of-range value 9 both fall through to RGBA32Float; only U8, U16 and F16 get
    // narrower formats.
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
    // The third case has unknown strings ("XYZ", "Sometimes"); they fall back to RGB and
    // KeepDefault instead of failing.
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
        // There are always two requests: index 0 for the source and index 6 for the occlusion
        // layer. The source is requested empty exactly when DrawSource is false.
        const std::vector<ko::InputClipRequest> requests = plugin.GetInputClipRequests(c.mPreDraw, NoClips(), {1, 1});
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].mIndex, 0);
        EXPECT_EQ(requests[0].mEmpty, c.mEmpty);
        EXPECT_EQ(requests[0].mColorSpace, c.mColorSpace);
        EXPECT_EQ(requests[0].mOverridePremulitplyAlpha, c.mOverride);
        EXPECT_EQ(requests[0].mType, 0);
        EXPECT_EQ(requests[0].mResultClipType, ko::ResultClipType::HostTexture);
        EXPECT_THAT(requests[0].mFrames, IsEmpty());

        // The occlusion request ignores the pre-draw data: it is never empty and always RGB with
        // KeepDefault.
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
    // Pre-draw data computed from an empty description must still ask for a non-empty source.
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
        // nlohmann::json throws type_error 302 when a number is read as a boolean, and the
        // exception passes through GetInputClipRequests unchanged.
        EXPECT_EQ(error.id, 302);
        EXPECT_THAT(error.what(), ::testing::HasSubstr("type must be boolean, but is number"));
    }
}

TEST(PluginTest, ACaptureRequestedTwiceIsTakenOnce)
{
    Plugin plugin;
    // Requests are flags rather than counts: two calls still yield a single take, and each take
    // clears its flag.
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
    // The time {48, 1, 24} traces to 48 / 24 = 2.0 seconds in the draw data. A time scale of 0
    // must throw ko::Exception instead of dividing by zero.
    ko::test::TestHostCall call(&plugin, {48, 1, 24});
    EXPECT_EQ(plugin.GetDrawData(getters.mCurrent, getters.mTemporal), json({{"time", 2.0}}));
    call.SetTime({48, 1, 0});
    EXPECT_THROW(plugin.GetDrawData(getters.mCurrent, getters.mTemporal), ko::Exception);
}

// A Plugin whose host services are recorded: dialogs, undo groups, and values saved and loaded.
class RecordingPlugin : public Plugin {
public:
    // Each dialog is recorded as "dialog <title>: <text>" and answered false.
    bool ShowTextDialog(const std::string& text, const std::string& title) override
    {
        mCalls.push_back("dialog " + title + ": " + text);
        return false;
    }
    void StartUndoGroup(const std::string& name) override { mCalls.push_back("start " + name); }
    void EndUndoGroup() override { mCalls.push_back("end"); }
    // Records the start index and hands back mValues, so a save writes mValues to the file.
    void SaveValuesToJSON(json& values, int32_t start) override
    {
        mCalls.push_back("save " + std::to_string(start));
        values = mValues;
    }
    // Records the values as compact JSON, which lets a test check what a load passed on.
    void LoadValuesFromJSON(const json& values) override { mCalls.push_back("load " + values.dump()); }
    void ResetToDefaults(int32_t start) override { mCalls.push_back("reset " + std::to_string(start)); }

    // Two saved entries: one for ID 264 and one for ID 329, the lighting-mode popup, stored by
    // item name.
    json mValues = json::array({{{"id", 264}, {"value", 0.5}}, {{"id", 329}, {"value", "Brightness"}}});
    std::vector<std::string> mCalls;
};

// The effect's manager, loaded from the embedded description, in a host call of a recording plug-in
// whose per-user folder is a temporary one.
class ParametersManagerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so XDG_CONFIG_HOME already points at the temporary
    // folder when the manager and plug-in exist. It is restored only after they are destroyed.
    ParametersManagerTest()
    {
        mManager.Init(ko::HostApplication::AfterEffects, false, mFiles);
        // Set-up makes the per-user folder; these tests have no set-up.
        std::filesystem::create_directories(ParametersFile().parent_path());
    }

    // Simulates a change of the parameter at this position. The tests use 39 for Save, 40 for
    // Load, 41 for Reset, and 37 and 38 for the two capture requests.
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

// Mode 0 hides the threshold and mode 1 shows it. Mode 2 must issue no Show call for it at all.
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
            // Only the calls for the threshold are kept, so calls for other parameters do not
            // affect the comparison.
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
        // Equality of whole vectors means no parameter besides the six gets an Enable call, and
        // they come in the listed order.
        EXPECT_EQ(enables, expected);
    }
}

TEST_F(ParametersManagerTest, LoadWithoutAFileSaysSoInItsDialog)
{
    // The fixture creates only the folder, so no values file exists and the load ends in this one
    // dialog.
    Press(40);
    EXPECT_THAT(mPlugin.mCalls,
                ElementsAre("dialog Load Parameters: Cannot open Parameters.kop in the project directory."));
}

TEST_F(ParametersManagerTest, LoadOfAFileThatIsNotAnArrayChangesNothing)
{
    // An object instead of an array is refused before any undo group or load is recorded.
    std::ofstream(ParametersFile()) << R"({"id": 264, "value": 0.5})";
    Press(40);
    EXPECT_THAT(mPlugin.mCalls,
                ElementsAre("dialog Load Parameters: Parameters.kop must contain an array of parameters."));
}

TEST_F(ParametersManagerTest, LoadOfAFileNestedTooDeepSaysSoAndChangesNothing)
{
    // The value nests 50000 brackets deep. The parse must stop at the 128-level limit and report
    // it, with no other call recorded.
    std::ofstream(ParametersFile()) << R"([{"id": 264, "value": )" << std::string(50000, '[')
                                    << std::string(50000, ']') << "}]";
    Press(40);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre(AllOf(StartsWith("dialog Load Parameters: "),
                                                  HasSubstr("nested deeper than 128 levels"))));
}

TEST_F(ParametersManagerTest, SaveThenLoadHandsBackEveryValueInOneUndoGroup)
{
    Press(39);
    // Nothing is left next to the file after the save, and the saved JSON is what SaveValuesToJSON
    // handed back.
    EXPECT_THAT(ko::test::NamesBeside(ParametersFile()), IsEmpty());
    std::ifstream saved(ParametersFile());
    EXPECT_EQ(json::parse(saved), mPlugin.mValues);

    mPlugin.mCalls.clear();
    // A load wraps its single LoadValuesFromJSON call in one undo group named "Load Values".
    Press(40);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("start Load Values", "load " + mPlugin.mValues.dump(), "end"));
}

TEST_F(ParametersManagerTest, ASaveThatCannotReplaceTheFileSaysWhereAndWhyAndLeavesNothingBeside)
{
    // A folder in the file's place is no file to replace.
    std::filesystem::create_directories(ParametersFile() / "kept");
    // The dialog names the path and the system error text, and the folder keeps its contents.
    Press(39);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("save -1", "dialog Save Parameters: Cannot save the parameter values to " +
                                                           ParametersFile().string() +
                                                           ": the file to replace is a folder: Is a directory"));
    EXPECT_THAT(ko::test::NamesBeside(ParametersFile()), IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(ParametersFile() / "kept"));
}

// Only a regular file, or a link to one, is loaded, and only a regular file is replaced: what else is
// at the path is named in the dialog at once (opening a pipe would wait for a writer for ever),
// nothing is loaded, and it stays what it is.
TEST_F(ParametersManagerTest, WhatIsNoRegularFileIsNeitherLoadedNorReplaced)
{
    const std::filesystem::path pipe = mConfig.Path() / "pipe";
    // Made once outside the loop, as the target of the "link to a pipe" case.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::filesystem::file_type type;
        std::string loadError;
        std::string saveError;
    } cases[] = {
        {"a pipe", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         std::filesystem::file_type::fifo, "it is a pipe", "the file to replace is a pipe: Invalid argument"},
        {"a link to a pipe", [&](const std::filesystem::path& path) { std::filesystem::create_symlink(pipe, path); },
         std::filesystem::file_type::fifo, "it is a pipe", "the file to replace is a pipe: Invalid argument"},
        {"a device",
         [](const std::filesystem::path& path) { ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         std::filesystem::file_type::character, "it is a device", "the file to replace is a device: Invalid argument"},
        {"a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
         std::filesystem::file_type::directory, "it is a folder", "the file to replace is a folder: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its object at the values path, then presses Load and Save in turn.
        c.make(ParametersFile());
        Press(40);
        Press(39);

        EXPECT_THAT(mPlugin.mCalls,
                    ElementsAre("dialog Load Parameters: Cannot load the parameter values from " +
                                    ParametersFile().string() + ": " + c.loadError,
                                "save -1",
                                "dialog Save Parameters: Cannot save the parameter values to " +
                                    ParametersFile().string() + ": " + c.saveError));
        // status follows links, so a link to a pipe still reports a fifo: neither the link nor its
        // target was replaced.
        EXPECT_EQ(std::filesystem::status(ParametersFile()).type(), c.type);
        EXPECT_THAT(ko::test::NamesBeside(ParametersFile()), IsEmpty());
        // Removes the object, or only the link itself, so the next case starts from an empty path.
        std::filesystem::remove(ParametersFile());
        mPlugin.mCalls.clear();
    }
}

// A values file its user made read-only to keep it, or the one a link leads to, is not replaced: the
// dialog says why, and the file keeps its bytes, bits and inode; it still loads. Made writable again
// it is replaced, and root writes it as the shell's ">" would.
TEST_F(ParametersManagerTest, AFileTheUserMayNotWriteIsKeptAndStillLoads)
{
    // Stops here unless run as root, because the cases switch users and write as root.
    ASSERT_EQ(::geteuid(), 0u) << "saving as an ordinary user, and as root, needs root";
    const std::filesystem::path project = mConfig.Path() / "Project" / "Parameters.kop";
    std::filesystem::create_directories(project.parent_path());
    // Both folders are given to the ordinary user so that user can create files in them.
    ko::test::GiveToOrdinaryUser(ParametersFile().parent_path());
    ko::test::GiveToOrdinaryUser(project.parent_path());
    const std::string old = R"([{"id": 264, "value": 0.25}])";
    const std::string refusal = "dialog Save Parameters: Cannot save the parameter values to " +
                                ParametersFile().string() + ": checking that the file may be written: Permission denied";
    // Each case gives a name, whether the file is reached through a link, the permission bits,
    // whether the save is refused, and whether the buttons run as root.
    for (const auto& c : ko::test::kWriteProtectionCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ParametersFile());
        const std::filesystem::path file = c.throughLink ? project : ParametersFile();
        if (c.throughLink) {
            std::filesystem::create_symlink(project, ParametersFile());
        }
        ko::test::WriteBytes(file, old);
        ko::test::GiveToOrdinaryUser(file);
        ASSERT_EQ(::chmod(file.c_str(), c.permissions), 0);
        const ino_t inode = ko::test::InodeOf(file);
        // A refused save leaves the old bytes for the load; otherwise the save wrote mValues and
        // the load reads them back.
        const json loaded = c.kept ? json::parse(old) : mPlugin.mValues;
        std::vector<std::string> expected{"save -1", "start Load Values", "load " + loaded.dump(), "end"};
        if (c.kept) {
            // The refusal dialog comes right after "save -1" and before the load's undo group.
            expected.insert(expected.begin() + 1, refusal);
        }
        // Runs in a child process whose exit code is the verdict. It prints the recorded calls on
        // a mismatch, since the child's failures cannot reach the parent.
        const auto pressSaveThenLoad = [&] {
            mPlugin.mCalls.clear();
            Press(39);
            Press(40);
            if (mPlugin.mCalls != expected) {
                std::fprintf(stderr, "Calls: %s\n", json(mPlugin.mCalls).dump().c_str());
                return 1;
            }
            return 0;
        };
        EXPECT_EQ(c.asRoot ? ko::test::ExitCodeOfChild(pressSaveThenLoad)
                           : ko::test::ExitCodeAsOrdinaryUser(pressSaveThenLoad),
                  0);

        // The file keeps its permission bits whether it was replaced or kept. Its inode must stay
        // the same only when the save was refused.
        EXPECT_EQ(json::parse(ko::test::ReadBytes(file)), loaded);
        EXPECT_EQ(ko::test::PermissionsOf(file), c.permissions);
        if (c.kept) {
            EXPECT_EQ(ko::test::InodeOf(file), inode);
        }
        EXPECT_EQ(std::filesystem::is_symlink(ParametersFile()), c.throughLink);
        EXPECT_THAT(ko::test::NamesBeside(file), IsEmpty());
    }
}

// When only the sync of the folder fails, the values are in the file, and the dialog says that they
// are saved but not made durable.
TEST_F(ParametersManagerTest, ASaveWhoseFolderCannotBeSyncedSaysTheValuesAreInPlace)
{
    const std::string expected = "dialog Save Parameters: The parameter values are saved to " +
                                 ParametersFile().string() +
                                 " but not made durable, so a power loss may still undo the save: syncing the folder: "
                                 "Input/output error";
    // The lambda runs in a process that the gate watches. _exit ends it at once with the verdict,
    // without running exit handlers.
    ko::test::SyncGate gate([&] {
        Press(39);
        ::_exit(mPlugin.mCalls == std::vector<std::string>{"save -1", expected} ? 0 : 1);
    });
    // Waits until the save reaches the sync of the folder, then makes that sync fail with EIO,
    // whose message is "Input/output error".
    ASSERT_TRUE(gate.WaitForSyncOf(ParametersFile().parent_path()));
    gate.Fail(EIO);
    const int status = gate.Finish();

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The values are in the file even though the sync failed.
    EXPECT_EQ(json::parse(ko::test::ReadBytes(ParametersFile())), mPlugin.mValues);
}

TEST_F(ParametersManagerTest, ResetIsOneUndoGroupAndCaptureButtonsSetTheirRequests)
{
    // Reset passes -1 as its start index, as Save does, inside one undo group named "Reset
    // Values".
    Press(41);
    EXPECT_THAT(mPlugin.mCalls, ElementsAre("start Reset Values", "reset -1", "end"));
    Press(37);
    // Pressing 37 and 38 sets the two requests that the Take calls then report.
    Press(38);
    EXPECT_TRUE(mPlugin.TakeCaptureRequest());
    EXPECT_TRUE(mPlugin.TakeRenderStateRequest());
}

} // namespace
} // namespace glimmerhold::test
