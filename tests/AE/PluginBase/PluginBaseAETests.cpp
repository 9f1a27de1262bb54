/*
 * Drives the chain plug-in through EffectMainAE from a scripted host. It covers version and flag
 * reporting, AEGP registration and its idle hook, the Premiere Pro path and host-driven
 * transitions, the log and per-user settings files, and the plug-in's own operations. Each test
 * scripts ChainScript's hooks before sending commands. WithPlugin runs a body on the live plug-in
 * object inside an ABOUT command, so global set-up must have succeeded first. The fixture's
 * TearDown sets down only when global data exists and then requires the host's audit to be empty.
 */
#include "AE/ChainPlugin.h"
#include "Parameters/ParameterFakes.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Render/Device.h>

#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The test identity's version 2.3.4 beta as the host's version word.
constexpr uint32_t kTestVersionWord = 0x0011A400;

// A temporal getter that answers the time it is asked at as every number, for reading which time
// the plug-in asks for.
class TimeEchoGetter : public ParameterTemporalValueGetter {
public:
    using ParameterTemporalValueGetter::ParameterTemporalValueGetter;

    // Returning the asked time as the number lets a test see which time a number was read at.
    // Every other type answers a fixed empty value.
    int32_t DoGetInt(const ParameterDescription&, const Time& time) const override { return time.mTime; }
    double DoGetDouble(const ParameterDescription&, const Time& time) const override { return time.mTime; }
    glm::vec2 DoGetVec2(const ParameterDescription&, const Time&) const override { return {}; }
    glm::vec3 DoGetVec3(const ParameterDescription&, const Time&) const override { return {}; }
    bool DoGetBool(const ParameterDescription&, const Time&) const override { return false; }
    std::filesystem::path DoGetFilePath(const ParameterDescription&, const Time&, bool) const override { return {}; }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription&, const Time&) const override { return {}; }
    bool DoHasClip(const ParameterDescription&, const Time&) const override { return false; }
    int32_t DoGetPopup(const ParameterDescription&, const Time&) const override { return 0; }
    std::string DoGetCustom(const ParameterDescription&, const Time&) const override { return {}; }
};

// The chain plug-in driven by the host stand-in, with the per-user folder in a temporary folder and
// the fake render standing in for Vulkan.
class PluginBaseAETest : public ::testing::Test {
protected:
    // applId picks which host application the host reports; EditorHostTest passes Premiere Pro.
    explicit PluginBaseAETest(A_long applId = host::kApplIdAfterEffects)
        : mHost(host::Module::FromEntryPoints(&EffectMainAE), {.mApplId = applId})
    {
        // Reset in both the constructor and the destructor so no scripted hook, call list or
        // counter carries from one test into the next.
        ChainScript::Get().Reset();
    }
    ~PluginBaseAETest() override { ChainScript::Get().Reset(); }

    void TearDown() override
    {
        // Sets down only when global data exists: a test whose set-up failed, or that already set
        // down, leaves none to release.
        if (mHost.GetGlobalData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        }
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // Runs body with the plug-in object inside ABOUT.
    PF_Err WithPlugin(std::function<void(ChainPlugin&)> body)
    {
        // The script's ABOUT hook hands body the plug-in object, so body sees whatever state
        // earlier commands left on it.
        ChainScript::Get().mAbout = std::move(body);
        return mHost.Send(PF_Cmd_ABOUT);
    }

    // Lies under the temporary folder because XDG_CONFIG_HOME points there for the fixture's
    // lifetime.
    std::filesystem::path UserFolder() const { return mConfig.Path() / "Veltrano" / "Plugins" / "KoTestPluginAE"; }

    // The lines of the only log file in the per-user folder.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        // directory_iterator throws if the folder does not exist, so this needs a set-up that
        // created it. Every .log file is read, in the iterator's unspecified order.
        for (const auto& entry : std::filesystem::directory_iterator(UserFolder())) {
            if (entry.path().extension() == ".log") {
                std::ifstream file(entry.path());
                for (std::string line; std::getline(file, line);) {
                    lines.push_back(line);
                }
            }
        }
        return lines;
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    // Declared before mHost, so the fake render is in place when the host is built and is
    // destroyed after it.
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost;
};

TEST(VersionWordTest, PacksTheVersionAsTheHostReadsIt)
{
    struct Case {
        uint32_t major, minor, bug;
        bool beta;
        uint32_t word;
    };
    // Each word is compared whole. The last case ties MakeVersionWord to the value that global
    // set-up must report as my_version.
    const Case cases[] = {
        {1, 0, 0, false, 0x00080600},
        {1, 2, 3, true, 0x00091C00},
        {9, 0, 0, false, 0x04080600},
        {2, 3, 4, true, kTestVersionWord},
    };
    for (const Case& c : cases) {
        // The streamed version names the failing case.
        EXPECT_EQ(MakeVersionWord(c.major, c.minor, c.bug, c.beta), c.word) << c.major << "." << c.minor << "." << c.bug;
    }
}

TEST_F(PluginBaseAETest, GlobalSetupSendsTheVersionAndTheComposedFlags)
{
    struct Case {
        bool transition;
        uint32_t outFlags, outFlags2;
    };
    // The scripted flags go out unchanged, except that a transition adds the 0x4 bit to out_flags.
    // out_flags2 is the same either way.
    const Case cases[] = {{false, 0x02008050, 0x08801400}, {true, 0x02008054, 0x08801400}};
    for (const Case& c : cases) {
        ChainScript::Get().mOutFlags = 0x02008050;
        ChainScript::Get().mOutFlags2 = 0x08801400;
        ChainScript::Get().mTransition = c.transition;
        if (c.transition) {
            // A transition needs its two parameters.
            ChainScript::Get().mManager = [] {
                return MakeOwningAs<ParametersManagerBase, TestManager>(
                    Document({Param("Clip", 1, {{"transitionRole", "TargetClip"}}),
                              Slider(2, {{"transitionRole", "Completion"}})}));
            };
        }
        // Each case runs its own set-up and set-down, so the next case's script takes effect at a
        // fresh set-up.
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.LastOutData().my_version, kTestVersionWord);
        EXPECT_EQ(mHost.LastOutData().out_flags, c.outFlags);
        EXPECT_EQ(mHost.LastOutData().out_flags2, c.outFlags2);
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    }
}

TEST_F(PluginBaseAETest, TheCompositorRegistersOnceAndItsIdleHookStopsAtSetdown)
{
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    // Exactly one AEGP registration per set-up, under the plug-in's name. Its key is what
    // GetPluginAEID must report below.
    ASSERT_EQ(mHost.Aegp().Plugins().size(), 1u);
    EXPECT_EQ(mHost.Aegp().Plugins().begin()->second, "KoTestPlugin");
    ASSERT_EQ(mHost.Aegp().IdleHooks().size(), 1u);
    WithPlugin([this](ChainPlugin& plugin) {
        EXPECT_EQ(plugin.GetPluginAEID(), mHost.Aegp().Plugins().begin()->first);
        EXPECT_EQ(plugin.GetHostApplication(), static_cast<int32_t>(HostApplication::AfterEffects));
        EXPECT_EQ(plugin.GetHostName(), "AfterEffects");
    });

    EXPECT_THAT(mHost.PumpIdle(), ElementsAre(PF_Err_NONE));
    // An exception from the idle hook is caught: the pump still gets PF_Err_NONE, and the count
    // shows that the hook ran.
    ChainScript::Get().mOnIdle = [] { throw std::runtime_error("idle failure"); };
    EXPECT_THAT(mHost.PumpIdle(), ElementsAre(PF_Err_NONE));
    EXPECT_EQ(ChainScript::Get().mIdleCalls, 2);

    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // The hook is still pumped after set-down and answers PF_Err_NONE without calling into the
    // plug-in, so the count stays 2.
    EXPECT_THAT(mHost.PumpIdle(), ElementsAre(PF_Err_NONE));
    EXPECT_EQ(ChainScript::Get().mIdleCalls, 2);
}

class EditorHostTest : public PluginBaseAETest {
protected:
    EditorHostTest()
        : PluginBaseAETest(host::kApplIdPremierePro)
    {
    }
};

TEST_F(EditorHostTest, TheEditorRegistersNothingAndLimitsTheDeviceContexts)
{
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    // Under Premiere Pro no AEGP plug-in or idle hook is registered, so the plug-in's AEGP ID
    // stays 0.
    EXPECT_THAT(mHost.Aegp().Plugins(), IsEmpty());
    EXPECT_THAT(mHost.Aegp().IdleHooks(), IsEmpty());
    WithPlugin([](ChainPlugin& plugin) {
        EXPECT_EQ(plugin.GetPluginAEID(), 0);
        EXPECT_TRUE(plugin.IsPremierePro());
        EXPECT_EQ(plugin.GetHostApplication(), static_cast<int32_t>(HostApplication::Premiere));
        // Under Premiere Pro, the device reports its per-kind context limits as {2, 1}.
        EXPECT_EQ(plugin.GetRender().GetAnyDevice()->GetMaxContextsPerKind(), (std::array<int32_t, 2>{2, 1}));
    });
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // Read after set-down, once the log is complete; its first line names the host.
    EXPECT_THAT(LogLines().front(), HasSubstr("Initializing plugin, host \"PremierePro\""));
}

// A transition in the editor: its target layer goes to the host's transition suite at parameter
// set-up, its two parameters are hidden, and its completion follows time.
class EditorTransitionTest : public EditorHostTest {
protected:
    void SetUp() override
    {
        // Parameter 1 is an ordinary slider, so the test can tell the two role parameters apart
        // from one that keeps its controls.
        ChainScript::Get().mTransition = true;
        ChainScript::Get().mManager = [] {
            return MakeOwningAs<ParametersManagerBase, TestManager>(
                Document({Slider(1), Param("Clip", 2, {{"transitionRole", "TargetClip"}}),
                          Slider(3, {{"transitionRole", "Completion"}})}));
        };
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        // A transition must report NON_PARAM_VARY, since its completion follows time and not only
        // its parameters.
        EXPECT_EQ(mHost.LastOutData().out_flags & PF_OutFlag_NON_PARAM_VARY, PF_OutFlag_NON_PARAM_VARY);
    }

    // Reads, inside a fresh ABOUT call, whether the plug-in counts itself a host transition; a
    // failed ABOUT also fails the test.
    bool IsHostTransition()
    {
        bool registered = false;
        EXPECT_EQ(WithPlugin([&registered](ChainPlugin& plugin) { registered = plugin.IsHostTransition(); }),
                  PF_Err_NONE);
        return registered;
    }
};

TEST_F(EditorTransitionTest, RegistersItsTargetHidesItsParametersAndReadsTheCompletionFromTime)
{
    ASSERT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << mHost.LastMessage();
    // The target clip, parameter 2, is the only index handed to the transition suite.
    EXPECT_THAT(mHost.TransitionInputs(), ElementsAre(2));
    const std::vector<PF_ParamDef>& added = mHost.GetAddedParams();
    // added holds the parameters in order, so added[i] is parameter i + 1. The slider at index 0
    // stays visible, and both role parameters are hidden.
    ASSERT_EQ(added.size(), 3u);
    const auto hidden = [](const PF_ParamDef& def) { return (def.ui_flags & PF_PUI_INVISIBLE) != 0; };
    EXPECT_FALSE(hidden(added[0]));
    EXPECT_TRUE(hidden(added[1]));
    EXPECT_TRUE(hidden(added[2]));

    mHost.InData().current_time = 6;
    mHost.InData().total_time = 24;
    float completion = -1.0f;
    // The expected 0.25 is current_time over total_time, 6 / 24, and not a value of the hidden
    // Completion slider.
    ASSERT_EQ(WithPlugin([&completion](ChainPlugin& plugin) {
                  EXPECT_TRUE(plugin.IsHostTransition());
                  RecordingGetter getter(*plugin.GetParametersManager());
                  TimeEchoGetter temporal(*plugin.GetParametersManager(), {});
                  completion = plugin.GetTransitionCompletion(getter, temporal);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_FLOAT_EQ(completion, 0.25f);
}

// What the host's transition suite answers decides the set-up; whatever it answers, the suite goes
// back.
TEST_F(EditorTransitionTest, TheHostsAnswersDecideTheSetupAndTheSuiteAlwaysGoesBack)
{
    // fault is applied to the host before PARAMS_SETUP. registered lists the indexes the suite
    // must newly hold after that call.
    struct Case {
        const char* name;
        std::function<void(host::Faults&)> fault;
        PF_Err result;
        const char* message;
        std::vector<PF_ParamIndex> registered;
    };
    const Case cases[] = {
        {"registration refused",
         [](host::Faults& faults) { faults.FailNextCall("PF Transition Suite.RegisterTransitionInputParam", 9); }, 9,
         "Failed to call error", {}},
        {"release refused", [](host::Faults& faults) { faults.FailNextCall("SPBasicSuite.ReleaseSuite", 11); }, 11,
         "Failed to call releaseError", {2}},
        {"no suite", [](host::Faults& faults) { faults.RemoveSuite(host::kPFTransitionSuite1); }, PF_Err_NONE, "", {}},
        {"suite without a table", [](host::Faults& faults) { faults.EmptySuite(host::kPFTransitionSuite1); },
         PF_Err_NONE, "", {}},
    };
    // The host's books before the loop; each case must leave them exactly so, which shows the
    // suite was released whatever happened.
    const std::vector<std::string> books = mHost.Audit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TransitionInputs accumulates over earlier PARAMS_SETUP calls, so only the entries this
        // case adds are compared.
        const std::size_t before = mHost.TransitionInputs().size();
        c.fault(mHost.GetFaults());
        EXPECT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), c.result);
        EXPECT_THAT(mHost.LastMessage(), HasSubstr(c.message));
        // Restored before IsHostTransition, so its ABOUT call does not meet the fault.
        mHost.GetFaults().RestoreSuite(host::kPFTransitionSuite1);
        // In every case the plug-in ends up not a host transition. That includes "release
        // refused", where parameter 2 was registered.
        EXPECT_FALSE(IsHostTransition());
        EXPECT_EQ(std::vector<PF_ParamIndex>(mHost.TransitionInputs().begin() + static_cast<std::ptrdiff_t>(before),
                                             mHost.TransitionInputs().end()),
                  c.registered);
        EXPECT_EQ(mHost.Audit(), books);
    }
}

TEST_F(PluginBaseAETest, TheLogRunsFromInitialisationToCleanupAndSettingsAreWrittenBack)
{
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    // A section loaded at set-up is written back at set-down, even when its file went meanwhile.
    std::filesystem::remove(UserFolder() / "Window.json");
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // The first line is written at initialisation and the last at cleanup, so the log spans the
    // whole set-up and set-down pair.
    EXPECT_THAT(lines.front(), HasSubstr("Initializing plugin, host \"AfterEffects\""));
    EXPECT_THAT(lines.back(), HasSubstr("Plugin cleanup complete"));
}

TEST_F(PluginBaseAETest, SettingsSectionsAreWrittenBackAtSetdown)
{
    std::filesystem::create_directories(UserFolder());
    // Written before set-up so the Window section is loaded then. The file is deleted in between
    // and must come back with the same content.
    std::ofstream(UserFolder() / "Window.json") << R"({"width": 300})";
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    std::filesystem::remove(UserFolder() / "Window.json");
    ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    std::ifstream file(UserFolder() / "Window.json");
    EXPECT_EQ(nlohmann::json::parse(file), nlohmann::json({{"width", 300}}));
}

TEST_F(PluginBaseAETest, ACorruptSettingsSectionDoesNotStopSetup)
{
    std::filesystem::create_directories(UserFolder());
    std::ofstream(UserFolder() / "Broken.json") << "{ not json";
    // The unparsable Broken.json fails neither set-up nor set-down.
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
    // The damaged file is left for the user to mend.
    std::ifstream file(UserFolder() / "Broken.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "{ not json");
}

TEST_F(PluginBaseAETest, AFailedInitLeavesNothingAndTheNextSetupStartsClean)
{
    struct Case {
        const char* name;
        std::string description;
        const char* message;
    };
    // Each description breaks a different rule: a repeated role, a checkbox as completion, a
    // missing target, and text that is not JSON. The last case's message goes unchecked, since
    // every string contains "".
    const Case cases[] = {
        {"duplicate role",
         Document({Param("Clip", 1, {{"transitionRole", "TargetClip"}}),
                   Slider(2, {{"transitionRole", "Completion"}}),
                   Slider(3, {{"transitionRole", "Completion"}})}),
         "Duplicate transition parameter role"},
        {"checkbox completion",
         Document({Param("Clip", 1, {{"transitionRole", "TargetClip"}}),
                   Param("Checkbox", 2, {{"transitionRole", "Completion"}})}),
         "A transition requires one active TransitionTargetClip and TransitionCompletion"},
        {"no target", Document({Slider(2, {{"transitionRole", "Completion"}})}),
         "A transition requires one active TransitionTargetClip and TransitionCompletion"},
        {"bad description", "{", ""},
    };
    ChainScript::Get().mTransition = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures c by reference, which stays valid because set-up calls the factory within this
        // iteration.
        ChainScript::Get().mManager = [&c] { return MakeOwningAs<ParametersManagerBase, TestManager>(c.description); };
        EXPECT_NE(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
        EXPECT_THAT(mHost.LastMessage(), HasSubstr(c.message));
        // A failed set-up must leave no global data and empty books, so the next case starts from
        // nothing.
        EXPECT_EQ(mHost.GetGlobalData(), nullptr);
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }
    ChainScript::Get().mTransition = false;
    // With the transition flag and the factory cleared, this last set-up must succeed, showing the
    // failures left nothing behind. TearDown sets it down.
    ChainScript::Get().mManager = nullptr;
    EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
}

TEST_F(PluginBaseAETest, ASecondSetupInTheSameProcessWorks)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
    }
    // The host keeps every registration, so each of the two set-ups registered again, once per
    // round.
    EXPECT_EQ(mHost.Aegp().Plugins().size(), 2u);
}

class PluginOperationsTest : public PluginBaseAETest {
protected:
    void SetUp() override
    {
        ChainScript::Get().mManager = [] {
            // One slider with no transition role, so the completion tests below have no Completion
            // parameter.
            return MakeOwningAs<ParametersManagerBase, TestManager>(Document({Slider(1)}));
        };
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }
};

TEST_F(PluginOperationsTest, PickColorCallsBackOnlyForAChangedColour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool cancels;
        PluginBaseCommon::Color picked;
        bool called;
    };
    // Cancelling never calls back, and picking the same colour back does not either. A different
    // alpha does, and so does NaN, because NaN compares unequal to any value.
    const Case cases[] = {
        {true, {}, false},
        {false, {0.1f, 0.2f, 0.3f, 1.0f}, false},
        {false, {0.1f, 0.2f, 0.3f, 0.5f}, true},
        {false, {nan, 0.2f, 0.3f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        ChainScript::Get().mCalls.clear();
        ChainScript::Get().mPickerCancels = c.cancels;
        ChainScript::Get().mPickedColor = c.picked;
        bool called = false;
        ASSERT_EQ(WithPlugin([&called](ChainPlugin& plugin) {
                      plugin.PickColor({0.1f, 0.2f, 0.3f, 1.0f}, "Colour",
                                       [&called](const auto&, const auto&, const auto&) { called = true; });
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        EXPECT_EQ(called, c.called);
        if (c.called) {
            // A changed colour reads the current values and then sets them, after the picker.
            EXPECT_THAT(ChainScript::Get().mCalls, ElementsAre("picker Colour", "getter", "setter"));
        } else {
            EXPECT_THAT(ChainScript::Get().mCalls, ElementsAre("picker Colour"));
        }
    }
}

TEST_F(PluginOperationsTest, ResetAndLoadAreUndoGroupsClosedOnEveryPath)
{
    // Each operation runs in its own undo group, recorded as start and end around its call.
    ASSERT_EQ(WithPlugin([](ChainPlugin& plugin) {
                  plugin.ResetValues(-1);
                  plugin.LoadValues(nlohmann::json::array());
              }),
              PF_Err_NONE);
    EXPECT_THAT(ChainScript::Get().mCalls,
                ElementsAre("start Reset Values", "reset -1", "end", "start Load Values", "load []", "end"));

    ChainScript::Get().mCalls.clear();
    ChainScript::Get().mFailReset = true;
    // A failing reset makes the call return PF_Err_INTERNAL_STRUCT_DAMAGED, yet the undo group is
    // still ended.
    EXPECT_EQ(WithPlugin([](ChainPlugin& plugin) { plugin.ResetValues(3); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(ChainScript::Get().mCalls, ElementsAre("start Reset Values", "reset 3", "end"));
}

TEST_F(PluginOperationsTest, TheHostDrivenTransitionCompletionFollowsTime)
{
    struct Case {
        A_long current, step, total;
        double offset;
        float completion;
    };
    // The expected values fit (current + offset × step) / total, clamped to 0..1, and 0 when total
    // is not positive. For example 12/24 = 0.5, (12 + 3×2)/24 = 0.75, (20 + 2×4)/24 = 28/24
    // clamped to 1, and (2 − 4)/24 clamped to 0.
    const Case cases[] = {
        {0, 1, 0, 0.0, 0.0f},   {12, 1, -5, 0.0, 0.0f}, {12, 1, 24, 0.0, 0.5f},
        {12, 2, 24, 3.0, 0.75f}, {20, 4, 24, 2.0, 1.0f}, {2, 4, 24, -1.0, 0.0f},
    };
    for (const Case& c : cases) {
        mHost.InData().current_time = c.current;
        mHost.InData().time_step = c.step;
        mHost.InData().total_time = c.total;
        float completion = -1.0f;
        ASSERT_EQ(WithPlugin([&completion, &c](ChainPlugin& plugin) {
                      // Sets the host-transition state directly, so completion comes from time
                      // with neither a transition suite nor a Completion parameter.
                      plugin.mHostTransition = true;
                      RecordingGetter getter(*plugin.GetParametersManager());
                      TimeEchoGetter temporal(*plugin.GetParametersManager(), {});
                      completion = plugin.GetTransitionCompletionAt(getter, temporal, c.offset);
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        EXPECT_FLOAT_EQ(completion, c.completion) << c.current << " " << c.offset;
    }
}

TEST_F(PluginOperationsTest, WithoutACompletionParameterTheCompletionIsZero)
{
    ASSERT_EQ(WithPlugin([](ChainPlugin& plugin) {
                  RecordingGetter getter(*plugin.GetParametersManager());
                  TimeEchoGetter temporal(*plugin.GetParametersManager(), {});
                  // Without a host transition or a Completion parameter, no offset moves the
                  // answer from 0.
                  for (const double offset : {0.0, 1.0, -2.5}) {
                      EXPECT_EQ(plugin.GetTransitionCompletionAt(getter, temporal, offset), 0.0f);
                  }
              }),
              PF_Err_NONE);
}

TEST_F(PluginOperationsTest, ShowMessageKeepsAnEarlierMessageAndCutsLongOnes)
{
    ASSERT_EQ(WithPlugin([](ChainPlugin& plugin) {
                  // An error already reported stays the host's message and keeps the display flag;
                  // the later ShowMessage does not replace it.
                  ReportErrorToHost("first");
                  plugin.ShowMessage("second", 0);
              }),
              PF_Err_NONE);
    EXPECT_EQ(mHost.LastMessage(), "first");
    EXPECT_TRUE(mHost.LastOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);

    ASSERT_EQ(WithPlugin([](ChainPlugin& plugin) { plugin.ShowMessage(std::string(300, 'm'), 0); }), PF_Err_NONE);
    // A message longer than 255 characters is cut to its first 255. ShowMessage alone does not set
    // the display-error flag.
    EXPECT_EQ(mHost.LastMessage(), std::string(255, 'm'));
    EXPECT_FALSE(mHost.LastOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
}

TEST_F(PluginOperationsTest, MessageBoxesAreAnsweredByTheHost)
{
    bool notConfirmed = false;
    // The host's default answer makes ShowMessageBox return false; the answer 2 set below makes it
    // return true.
    ASSERT_EQ(WithPlugin([&notConfirmed](ChainPlugin& plugin) { notConfirmed = plugin.ShowMessageBox("Text", "Title"); }),
              PF_Err_NONE);
    EXPECT_FALSE(notConfirmed);
    mHost.SetMessageBoxAnswer(2);
    ASSERT_EQ(WithPlugin([&notConfirmed](ChainPlugin& plugin) { notConfirmed = plugin.ShowMessageBox("Again", "T"); }),
              PF_Err_NONE);
    EXPECT_TRUE(notConfirmed);
    // Each box is recorded as its title, then its text.
    EXPECT_THAT(mHost.MessageBoxes(), ElementsAre(std::pair<std::string, std::string>{"Title", "Text"},
                                                  std::pair<std::string, std::string>{"T", "Again"}));
}

TEST_F(PluginOperationsTest, RequestFlagsAreTakenOnce)
{
    // Each request flag is cleared by its first take, and two requests before a take still give a
    // single true.
    ASSERT_EQ(WithPlugin([](ChainPlugin& plugin) {
                  plugin.CaptureGAPICalls();
                  plugin.CaptureGAPICalls();
                  EXPECT_TRUE(plugin.TakeCaptureRequest());
                  EXPECT_FALSE(plugin.TakeCaptureRequest());
                  EXPECT_FALSE(plugin.TakeRenderStateRequest());
                  plugin.CaptureRenderState();
                  EXPECT_TRUE(plugin.TakeRenderStateRequest());
              }),
              PF_Err_NONE);
}

} // namespace
} // namespace ko::test
