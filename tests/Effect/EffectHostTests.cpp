/*
 * Drives the effect's plug-in through EffectMainAE in the test host and its AEGP host, with the
 * fake render posing as Vulkan and XDG_CONFIG_HOME pointed at a temporary directory. Each test
 * starts after GLOBAL_SETUP, PARAMS_SETUP and SEQUENCE_SETUP. It ends with the setdowns and checks
 * that no parameter stays checked out and that the audit is empty. Tests set values directly
 * through Value, then send UPDATE_PARAMS_UI or press a button with USER_CHANGED_PARAM. They then
 * inspect stream flags, the dialogs the scripts showed, the undo log and the parameters file. The
 * Debug-group tests are compiled only outside the Release build.
 */
#include "Effect/EffectHostDefinitions.h"
#include "Misc/FileTestUtil.h"
#include "Render/Fake/FakeRender.h"
#include "Support/OrdinaryUser.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utf8cpp/utf8.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/resource.h>

#ifndef KO_RELEASE_BUILD
#error "KO_RELEASE_BUILD must say whether this is the Release build"
#endif

namespace glimmerhold::test {
namespace {

using host::ScriptEngine;
using ko::test::NamesBeside;
using ko::test::ReadBytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The #error above ensures the macro is defined, so this holds the build's real setting.
constexpr bool kReleaseBuild = KO_RELEASE_BUILD;

// Positions in the description.
constexpr int32_t kIntensity = 7;
// Positions in the description; HostIndex turns them into host indices.
constexpr int32_t kLightingMode = 9;
constexpr int32_t kLightingThreshold = 10;
constexpr int32_t kDrawSource = 13;
constexpr int32_t kSkySunEnabled = 16;
constexpr int32_t kSkyColor = 17;
constexpr int32_t kSunIntensity = 20;
constexpr int32_t kSunAngle = 21;
constexpr int32_t kSunSize = 22;
constexpr int32_t kProbeSpacing = 26;
constexpr int32_t kAngularQuality = 29;
constexpr int32_t kRenderInfo = 33;
constexpr int32_t kSaveParameters = 39;
constexpr int32_t kLoadParameters = 40;
constexpr int32_t kResetParameters = 41;

// The effect's own plug-in class through EffectMain in the host stand-in, with the fake render in
// place of Vulkan: a 128 x 128 composition whose layer "Glow" holds the effect, between
// SEQUENCE_SETUP and GLOBAL_SETDOWN. The books must balance when the test ends.
class EffectHostTest : public ::testing::Test {
protected:
    EffectHostTest()
    {
        // The project is built before SetUp sends GLOBAL_SETUP.
        host::Project& project = mAegp.GetProject();
        host::Comp& comp = project.AddComp("Main", 128, 128);
        project.PlaceEffect(project.AddLayer(comp, "Glow"));
    }

    void SetUp() override
    {
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        ASSERT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << mHost.LastMessage();
        // num_params also counts the input layer at host index 0.
        mNumParams = mHost.LastOutData().num_params;
        // A failed ASSERT skips the rest of SetUp, but TearDown still runs.
        ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }

    void TearDown() override
    {
        // A setdown is sent only for data the host still holds, so a SetUp that stopped early is
        // not sent commands for what it never set up.
        if (mHost.GetSequenceData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        if (mHost.GetGlobalData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        // Every parameter checked out during the test must have been checked back in.
        EXPECT_EQ(mHost.Params().CheckedOut(), 0);
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    static int32_t HostIndex(int32_t position)
    {
        return EffectParameters()[static_cast<std::size_t>(position)].afterEffectsHostIndex;
    }

    PF_ParamDef& Value(int32_t position) { return mHost.Params().Value(HostIndex(position)); }

    bool Hidden(int32_t position)
    {
        // The hidden state lives on the AEGP stream, not on the param def; at() throws on a bad
        // index.
        const auto& stream = mAegp.GetProject().EffectStreams().at(static_cast<std::size_t>(HostIndex(position)));
        return (stream.mFlags & AEGP_DynStreamFlag_HIDDEN) != 0;
    }

    bool Disabled(int32_t position) { return (Value(position).ui_flags & PF_PUI_DISABLED) != 0; }

    PF_Err UpdateUI() { return mHost.SendWithParams(PF_Cmd_UPDATE_PARAMS_UI); }

    // The user presses the button at position; the dialogs it shows run for real.
    void Press(int32_t position)
    {
        // Each press runs the scripts it triggers, so their dialogs appear in ShownByLastRun.
        mAegp.Scripts().SetAnswer(ScriptEngine::Run());
        // Carries the host index of the changed parameter.
        PF_UserChangedParamExtra extra{HostIndex(position)};
        ASSERT_EQ(mHost.SendWithParams(PF_Cmd_USER_CHANGED_PARAM, &extra), PF_Err_NONE) << mHost.LastMessage();
    }

    // The title and text of the one window the latest script showed.
    std::pair<std::string, std::string> ShownWindow()
    {
        const std::vector<ScriptEngine::Shown>& shown = mAegp.Scripts().ShownByLastRun();
        // On failure it returns an empty pair after recording the failure, so the caller's
        // comparisons fail too.
        if (shown.size() != 1 || shown.front().mKind != "window") {
            ADD_FAILURE() << "Expected one window, " << shown.size() << " shown";
            return {};
        }
        return {shown.front().mTitle, shown.front().mText};
    }

    std::filesystem::path ParametersFile() const
    {
        // Lies under the temporary directory because XDG_CONFIG_HOME points there.
        return mConfig.Path() / "Veltrano" / "Plugins" / "GlimmerholdAE" / "Parameters.kop";
    }

    ko::test::TempDir mConfig;
    // Declared after mConfig and before mHost, so the variable is set before the plug-in is
    // created and restored only after it is destroyed.
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    ko::test::FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost{host::Module::FromEntryPoints(&ko::EffectMainAE)};
    // Built on mHost, so it is declared after it and destroyed before it.
    host::AegpHost mAegp{mHost};
    A_long mNumParams = 0;
};

TEST_F(EffectHostTest, ParamsSetupDefinesExactlyTheEffectsParameters)
{
    const std::vector<HostDefinition> expected = DefinedInThisBuild(kReleaseBuild);
    const std::vector<PF_ParamDef>& added = mHost.GetAddedParams();
    ASSERT_EQ(added.size(), expected.size());
    // Plus one for the input layer: outside Release, the 38 definitions give 39.
    EXPECT_EQ(mNumParams, static_cast<A_long>(expected.size()) + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Host indices run consecutively from 1 in list order.
        EXPECT_EQ(HostIndex(expected[i].position), static_cast<int32_t>(i) + 1) << expected[i].position;
        ExpectDefinition(added[i], expected[i]);
    }
    // Only the version label draws itself.
    ASSERT_EQ(mHost.Params().UIRegistrations().size(), 1u);
    // The registration asks for events in composition, layer and effect windows.
    EXPECT_EQ(mHost.Params().UIRegistrations()[0].events,
              PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT);
}

TEST_F(EffectHostTest, TheLightingThresholdIsShownOnlyInBrightnessMode)
{
    // Hidden at setup, with no update sent yet, because Lighting Mode starts at item 1, Alpha.
    EXPECT_TRUE(Hidden(kLightingThreshold));

    // Item 2, Brightness, in the 1-based popup.
    Value(kLightingMode).u.pd.value = 2;
    ASSERT_EQ(UpdateUI(), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_FALSE(Hidden(kLightingThreshold));
    // Showing the threshold also requests a re-render.
    EXPECT_NE(mHost.LastOutData().out_flags & PF_OutFlag_FORCE_RERENDER, 0);

    Value(kLightingMode).u.pd.value = 1;
    ASSERT_EQ(UpdateUI(), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_TRUE(Hidden(kLightingThreshold));
}

TEST_F(EffectHostTest, TheSkyAndSunSwitchEnablesExactlyItsSixControls)
{
    const auto disabled = [&] {
        std::vector<int32_t> positions;
        for (const HostDefinition& definition : DefinedInThisBuild(kReleaseBuild)) {
            if (Disabled(definition.position)) {
                positions.push_back(definition.position);
            }
        }
        return positions;
    };
    ASSERT_EQ(UpdateUI(), PF_Err_NONE) << mHost.LastMessage();
    // Enabled starts off, so positions 17 to 22 are disabled, while the group start and the switch
    // itself stay enabled.
    EXPECT_THAT(disabled(), ElementsAre(17, 18, 19, 20, 21, 22));

    Value(kSkySunEnabled).u.bd.value = 1;
    ASSERT_EQ(UpdateUI(), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(disabled(), IsEmpty());
    // Names stay as defined through the updates.
    EXPECT_EQ(mAegp.GetProject().EffectStreams().at(static_cast<std::size_t>(HostIndex(kSkyColor))).mName,
              "Sky Color");
}

TEST_F(EffectHostTest, RenderInfoShowsTheRendersDescription)
{
    Press(kRenderInfo);
    const auto [title, text] = ShownWindow();
    EXPECT_EQ(title, "Render Info");
    // Only the title is fixed; the text only has to be non-empty.
    EXPECT_FALSE(text.empty());
}

#if !KO_RELEASE_BUILD
// The buttons of the Debug group, which every build but the shipped Release build defines.
class EffectHostDebugTest : public EffectHostTest {};

// Values within their ranges and beyond them, as the host holds what the effect's setter and an
// artist's expression give it, come back exactly as they were.
TEST_F(EffectHostDebugTest, SaveThenLoadRestoresEveryValue)
{
    // Values beyond the defined ranges: intensity 25000 over its valid maximum 2000, probe spacing
    // 1000 and -7 outside 1 to 8, and sun sizes of 1e300 and -1e300. Intensity 1.7e308 sits near
    // the largest double.
    const struct {
        double intensity;
        int32_t probeSpacing;
        double sunSize;
    } cases[] = {{250.0, 4, 15.0}, {25000.0, 1000, 5.0}, {-3.5, -7, 1e300}, {1.7e308, 2, -1e300}};
    for (const auto& c : cases) {
        // Each case has a different probe spacing, so the trace tells them apart.
        SCOPED_TRACE(c.probeSpacing);
        Value(kIntensity).u.fs_d.value = c.intensity;
        Value(kLightingMode).u.pd.value = 2;
        Value(kDrawSource).u.bd.value = 0;
        Value(kSkyColor).u.cd.value = {255, 10, 20, 30};
        Value(kSunAngle).u.ad.value = 45 << 16;
        Value(kSunSize).u.fs_d.value = c.sunSize;
        Value(kProbeSpacing).u.sd.value = c.probeSpacing;
        Value(kAngularQuality).u.pd.value = 3;
        std::vector<PF_ParamDef> saved;
        // Starts at 1 to skip the input layer, so saved[index - 1] holds host index index.
        for (int32_t index = 1; index < mNumParams; ++index) {
            saved.push_back(mHost.Params().Value(index));
        }
        // Earlier cases have already added groups, so only this case's additions are compared.
        const auto undoBefore = static_cast<std::ptrdiff_t>(mAegp.UndoLog().size());
        Press(kSaveParameters);
        ASSERT_TRUE(std::filesystem::exists(ParametersFile()));
        EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());

        Press(kResetParameters);
        // The reset puts intensity back to its default of 100 before the load.
        EXPECT_EQ(Value(kIntensity).u.fs_d.value, 100.0);
        Press(kLoadParameters);
        EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
        for (int32_t index = 1; index < mNumParams; ++index) {
            const PF_ParamDef& now = mHost.Params().Value(index);
            // memcmp over the whole union: every value, doubles included, must return bit for bit.
            EXPECT_EQ(std::memcmp(&now.u, &saved[static_cast<std::size_t>(index - 1)].u, sizeof(now.u)), 0)
                << "host index " << index;
        }
        // Save adds no undo group; reset and load add one each.
        EXPECT_THAT(std::vector<std::string>(mAegp.UndoLog().begin() + undoBefore, mAegp.UndoLog().end()),
                    ElementsAre("start Reset Values", "end", "start Load Values", "end"));
    }
}

TEST_F(EffectHostDebugTest, ResetRestoresTheDefaultsInOneUndoGroup)
{
    Value(kIntensity).u.fs_d.value = 250.0;
    Value(kSkySunEnabled).u.bd.value = 1;
    Value(kSkyColor).u.cd.value = {255, 10, 20, 30};
    Value(kSunAngle).u.ad.value = 45 << 16;
    Value(kSunSize).u.fs_d.value = 40.0;
    Value(kAngularQuality).u.pd.value = 3;

    Press(kResetParameters);
    EXPECT_THAT(mAegp.UndoLog(), ElementsAre("start Reset Values", "end"));
    for (const HostDefinition& definition : DefinedInThisBuild(kReleaseBuild)) {
        const PF_ParamDef& value = Value(definition.position);
        SCOPED_TRACE(::testing::Message() << "position " << definition.position);
        switch (definition.type) {
        case PF_Param_FLOAT_SLIDER:
            // Compared as floats because the default is defined as a float.
            EXPECT_FLOAT_EQ(static_cast<float>(value.u.fs_d.value), static_cast<float>(definition.dephault));
            break;
        case PF_Param_SLIDER:
            EXPECT_EQ(value.u.sd.value, definition.dephault);
            break;
        case PF_Param_POPUP:
            EXPECT_EQ(value.u.pd.value, definition.dephault);
            break;
        case PF_Param_CHECKBOX:
            EXPECT_EQ(value.u.bd.value, definition.dephault);
            break;
        case PF_Param_ANGLE:
            EXPECT_EQ(value.u.ad.value, definition.dephault);
            break;
        case PF_Param_COLOR:
            // Alpha is not compared.
            EXPECT_EQ(value.u.cd.value.red, definition.colour.red);
            EXPECT_EQ(value.u.cd.value.green, definition.colour.green);
            EXPECT_EQ(value.u.cd.value.blue, definition.colour.blue);
            break;
        default:
            break;
        }
    }
}

TEST_F(EffectHostDebugTest, LoadSaysWhatIsWrongWithTheFileAndChangesNothing)
{
    Value(kIntensity).u.fs_d.value = 250.0;
    // No file exists yet.
    Press(kLoadParameters);
    EXPECT_EQ(ShownWindow(),
              std::make_pair(std::string("Load Parameters"),
                             std::string("Cannot open Parameters.kop in the project directory.")));

    std::filesystem::create_directories(ParametersFile().parent_path());
    // An object where an array is required.
    std::ofstream(ParametersFile()) << R"({"id": 313, "value": 0.5})";
    Press(kLoadParameters);
    EXPECT_EQ(ShownWindow(), std::make_pair(std::string("Load Parameters"),
                                            std::string("Parameters.kop must contain an array of parameters.")));
    // Nothing is applied, and no undo group is opened.
    EXPECT_EQ(Value(kIntensity).u.fs_d.value, 250.0);
    EXPECT_THAT(mAegp.UndoLog(), IsEmpty());
}

// A file of an editor that saved it in a legacy code page: the reader's error quotes the bytes that
// are not UTF-8, which the dialog shows as U+FFFD; the button returns normally and nothing changes.
TEST_F(EffectHostDebugTest, ALoadErrorQuotingBytesThatAreNotUtf8IsShownInItsDialog)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a Latin-1 byte in a string", "[{\"id\": 313, \"value\": 0.5, \"note\": \"caf\xE9\"}]"},
        {"a stray byte after the array", "[{\"id\": 313, \"value\": 0.5}] \xFF"},
        {"a lone continuation byte", "[{\"id\": 313, \"value\": 0.5, \"note\": \"\x80\"}]"},
        {"an overlong form", "[{\"id\": 313, \"value\": 0.5, \"note\": \"\xC0\xAF\"}]"},
    };
    std::filesystem::create_directories(ParametersFile().parent_path());
    Value(kIntensity).u.fs_d.value = 250.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Binary mode, so the bytes are written exactly as given.
        std::ofstream(ParametersFile(), std::ios::binary) << c.bytes;
        Press(kLoadParameters);
        const auto [title, text] = ShownWindow();
        EXPECT_EQ(title, "Load Parameters");
        EXPECT_THAT(text, ::testing::HasSubstr("parse error"));
        EXPECT_THAT(text, ::testing::HasSubstr("\xEF\xBF\xBD"));
        // The dialog's text is valid UTF-8 even though the file was not.
        EXPECT_TRUE(utf8::is_valid(text.begin(), text.end())) << text;
        EXPECT_EQ(Value(kIntensity).u.fs_d.value, 250.0);
    }
    EXPECT_THAT(mAegp.UndoLog(), IsEmpty());
}

// A slider takes any number, beyond its range too; what the host cannot hold (an angle beyond its
// fixed point, a colour beyond a float, an item the popup does not have, a percentage beyond a
// double) refuses the file whole.
TEST_F(EffectHostDebugTest, LoadRefusesWhatTheHostCannotHoldAndChangesNothing)
{
    // The quoted ranges follow from the host's storage. A colour channel must lie within float
    // range, ±3.4028234663852886e+38. Lighting Mode's two items are numbered 0 and 1. A percentage
    // must fit within the largest double divided by 100. 2147483648 is 2^31, one past the largest
    // 32-bit integer.
    const struct {
        const char* element;
        const char* error;
    } cases[] = {
        {R"({"id": 342, "value": 1e300})", "has \"value\" 1e+300 outside the range -571.9094892935019 to "
                                          "571.9094890271858 of parameter 342"},
        {R"({"id": 334, "value": [0.5, 1e39, 0]})",
         "has \"value\" [0.5,1e+39,0] outside the range -3.4028234663852886e+38 to 3.4028234663852886e+38 of "
         "parameter 334"},
        {R"({"id": 329, "value": 2})", "has \"value\" 2 outside the range 0 to 1 of parameter 329"},
        {R"({"id": 316, "value": 2147483648})", "has \"value\" 2147483648, which is not a 32-bit integer"},
        // A percentage is held x 100, which leaves a double.
        {R"({"id": 313, "value": 1e307})", "has \"value\" 1e+307 outside the range -1.7976931348623156e+306 to "
                                          "1.7976931348623156e+306 of parameter 313"},
        {R"({"id": 343, "value": -1.7e308})", "has \"value\" -1.7e+308 outside the range"},
    };
    std::filesystem::create_directories(ParametersFile().parent_path());
    Value(kIntensity).u.fs_d.value = 250.0;
    Value(kSunAngle).u.ad.value = 45 << 16;
    Value(kSkyColor).u.cd.value = {255, 10, 20, 30};
    for (const auto& c : cases) {
        // The bad element comes second and is named as element 1. Its refusal must leave the
        // values as they were, even though a first element came before it.
        std::ofstream(ParametersFile()) << R"([{"id": 337, "value": 5}, )" << c.element << "]";
        Press(kLoadParameters);
        const auto [title, text] = ShownWindow();
        EXPECT_EQ(title, "Load Parameters");
        EXPECT_THAT(text, ::testing::HasSubstr("Element 1 of the parameter values " + std::string(c.error)));
        EXPECT_EQ(Value(kIntensity).u.fs_d.value, 250.0);
        // 1000 is Sun Intensity's default; like the three values set above, it must stay
        // unchanged.
        EXPECT_EQ(Value(kSunIntensity).u.fs_d.value, 1000.0);
        EXPECT_EQ(Value(kSunAngle).u.ad.value, 45 << 16);
        EXPECT_EQ(Value(kSkyColor).u.cd.value.green, 20);
    }
}

// What a load could not take back (an infinity, not a number, an item the popup does not have) is not
// saved: the button says which parameter holds it, and the file saved before stays as it was.
TEST_F(EffectHostDebugTest, SaveRefusesWhatALoadCannotTakeAndKeepsTheEarlierFile)
{
    // The file saved from the defaults is what every refused save must leave in place.
    Press(kSaveParameters);
    ASSERT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    const auto read = [&] { return ReadBytes(ParametersFile()); };
    const std::string earlier = read();
    ASSERT_FALSE(earlier.empty());

    // Lighting Mode's host value 3 appears as item 2 because the file counts its 2 items from 0.
    const struct {
        int32_t position;
        std::function<void(PF_ParamDef& def)> hold;
        const char* error;
    } cases[] = {
        {kIntensity, [](PF_ParamDef& def) { def.u.fs_d.value = std::numeric_limits<double>::infinity(); },
         "Parameter 313 (\"Intensity\") holds inf, which the parameter values cannot carry"},
        {kSunSize, [](PF_ParamDef& def) { def.u.fs_d.value = -std::numeric_limits<double>::infinity(); },
         "Parameter 339 (\"Sun Size\") holds -inf"},
        {kIntensity, [](PF_ParamDef& def) { def.u.fs_d.value = std::numeric_limits<double>::quiet_NaN(); },
         "Parameter 313 (\"Intensity\") holds nan"},
        {kLightingMode, [](PF_ParamDef& def) { def.u.pd.value = 3; },
         "Parameter 329 (\"Lighting Mode\") holds item 2, which is not one of its 2 items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        PF_ParamDef& def = Value(c.position);
        // Restored after each case, so the next case starts from values that can be saved.
        const PF_ParamDefUnion held = def.u;
        c.hold(def);
        Press(kSaveParameters);
        const auto [title, text] = ShownWindow();
        EXPECT_EQ(title, "Save Parameters");
        EXPECT_THAT(text, ::testing::HasSubstr(c.error));
        // The file is unchanged byte for byte.
        EXPECT_EQ(read(), earlier);
        def.u = held;
    }
}

// Save replaces the file as every file of the product is replaced: through its link, keeping its
// permission bits, with a temporary file of its own that never stays behind.
TEST_F(EffectHostDebugTest, SaveWritesTheFileALinkLeadsToAndKeepsTheLink)
{
    const std::filesystem::path project = mConfig.Path() / "Project" / "Parameters.kop";
    std::filesystem::create_directories(project.parent_path());
    std::ofstream(project) << "[]";
    std::filesystem::create_directories(ParametersFile().parent_path());
    // The link sits where the plug-in saves, and its target lies in another directory.
    std::filesystem::create_symlink(project, ParametersFile());

    Press(kSaveParameters);
    EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    // symlink_status looks at the link itself, so this fails if the link was replaced by a plain
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(ParametersFile())));
    EXPECT_THAT(nlohmann::json::parse(ReadBytes(project)), Not(IsEmpty()));
    // Nothing is left behind beside either the target or the link.
    EXPECT_THAT(NamesBeside(project), IsEmpty());
    EXPECT_THAT(NamesBeside(ParametersFile()), IsEmpty());
}

TEST_F(EffectHostDebugTest, SaveKeepsTheFilesPermissionBits)
{
    std::filesystem::create_directories(ParametersFile().parent_path());
    std::ofstream(ParametersFile()) << "[]";
    constexpr auto kOwnerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(ParametersFile(), kOwnerOnly);

    Press(kSaveParameters);
    EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    EXPECT_NE(ReadBytes(ParametersFile()), "[]");
    // The owner-only mode survives the replacement.
    EXPECT_EQ(std::filesystem::status(ParametersFile()).permissions(), kOwnerOnly);
}

TEST_F(EffectHostDebugTest, AFolderLeftAtTheOldTemporaryNameDoesNotStopASave)
{
    const std::filesystem::path leftover = ParametersFile().string() + ".tmp";
    // A directory at the file's name plus ".tmp".
    std::filesystem::create_directories(leftover);

    Press(kSaveParameters);
    EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    EXPECT_THAT(nlohmann::json::parse(ReadBytes(ParametersFile())), Not(IsEmpty()));
    // The only entry beside the file is that folder: the save wrote elsewhere and left the folder
    // in place.
    EXPECT_THAT(NamesBeside(ParametersFile()), ElementsAre(leftover.filename().string()));
}

// A save that fails once it has begun writing (here at the process's file size limit) keeps the old
// file byte for byte, leaves nothing beside it, and says in its dialog which file and what failed.
// In a child process, whose limit ends with it.
TEST_F(EffectHostDebugTest, ASaveThatFailsKeepsTheOldFileAndSaysWhy)
{
    std::filesystem::create_directories(ParametersFile().parent_path());
    const std::string old = "[{\"id\": 313, \"value\": 2.5}]";
    std::ofstream(ParametersFile()) << old;
    const std::string expected = "Cannot save the parameter values to " + ParametersFile().string() +
                                 ": writing the temporary file: File too large";

    // The lambda runs in a child process and its return value becomes the exit code, so the limit
    // set below ends with the child.
    const int exitCode = ko::test::ExitCodeOfChild([&] {
        // Ignored so that exceeding the limit makes the write fail with "File too large" instead
        // of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Caps every file the child writes at 64 bytes, both the soft and the hard limit.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        mAegp.Scripts().SetAnswer(ScriptEngine::Run());
        PF_UserChangedParamExtra extra{HostIndex(kSaveParameters)};
        const PF_Err result = mHost.SendWithParams(PF_Cmd_USER_CHANGED_PARAM, &extra);
        const std::vector<ScriptEngine::Shown>& shown = mAegp.Scripts().ShownByLastRun();
        const bool said = shown.size() == 1 && shown[0].mTitle == "Save Parameters" && shown[0].mText == expected;
        if (!said) {
            std::fprintf(stderr, "Shown: %s\n", shown.empty() ? "nothing" : shown[0].mText.c_str());
        }
        // Exits 0 only if the command succeeded and the dialog said exactly the expected text.
        return result == PF_Err_NONE && said ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
    // Checked in the parent after the child has exited.
    EXPECT_EQ(ReadBytes(ParametersFile()), old);
    EXPECT_THAT(NamesBeside(ParametersFile()), IsEmpty());
}

TEST_F(EffectHostDebugTest, LoadClampsColourChannelsAsTheHostsSetterDoes)
{
    std::filesystem::create_directories(ParametersFile().parent_path());
    std::ofstream(ParametersFile()) << R"([{"id": 334, "value": [1.2, 0.5, -0.1]}])";
    Press(kLoadParameters);
    EXPECT_THAT(mAegp.Scripts().ShownByLastRun(), IsEmpty());
    // 1.2 clamps to 255, 0.5 gives 127 and -0.1 clamps to 0.
    EXPECT_EQ(Value(kSkyColor).u.cd.value.red, 255);
    EXPECT_EQ(Value(kSkyColor).u.cd.value.green, 127);
    EXPECT_EQ(Value(kSkyColor).u.cd.value.blue, 0);
}
#endif

} // namespace
} // namespace glimmerhold::test
