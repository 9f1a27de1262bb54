#include "Effect/EffectHostDefinitions.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#ifndef KO_BUILD_CONFIGURATION
#error "KO_BUILD_CONFIGURATION must name the build configuration"
#endif

namespace glimmerhold::test {
namespace {

using ::testing::Each;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Words the module must report in its global-setup output; they are compared whole.
constexpr uint32_t kVersionWord = 0x00080600;
constexpr uint32_t kOutFlags = 0x02008050;
constexpr uint32_t kOutFlags2 = 0x08801400;
// Passed to DefinedInThisBuild to choose the definitions expected for this build configuration.
constexpr bool kReleaseConfiguration = std::string_view(KO_BUILD_CONFIGURATION) == "Release";

// Glimmerhold.so itself in the host stand-in, rendering on the machine's Vulkan device.
class EffectModuleTest : public ::testing::Test {
protected:
    // Collects the lines of every .log file in the module's folder under the temporary config
    // home, one file after another in directory order. directory_iterator throws if the folder was
    // never created.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        const std::filesystem::path folder = mConfig.Path() / "Veltrano" / "Plugins" / "GlimmerholdAE";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".log") {
                std::ifstream file(entry.path());
                for (std::string line; std::getline(file, line);) {
                    lines.push_back(line);
                }
            }
        }
        return lines;
    }

    // Declaration order matters: the folder exists and XDG_CONFIG_HOME names it before the module
    // loads. On teardown the module unloads first, then the variable is restored and the folder
    // removed.
    ko::test::TempDir mConfig;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    host::Module mModule = host::Module::Load(GLIMMERHOLD_MODULE_PATH);
};

TEST_F(EffectModuleTest, AnInstanceLifeLeavesNothingBehind)
{
    host::EffectHost host(mModule, {.mRelocate = true});
    std::vector<PF_Err> results;
    results.push_back(host.Send(PF_Cmd_GLOBAL_SETUP));
    EXPECT_EQ(host.LastOutData().my_version, kVersionWord);
    EXPECT_EQ(host.LastOutData().out_flags, kOutFlags);
    EXPECT_EQ(host.LastOutData().out_flags2, kOutFlags2);
    // Results are collected and checked together at the end, so one failing command does not stop
    // the later ones from running.
    for (const PF_Cmd cmd : {PF_Cmd_SEQUENCE_SETUP, PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_SEQUENCE_RESETUP,
                             PF_Cmd_SEQUENCE_SETDOWN, PF_Cmd_GLOBAL_SETDOWN}) {
        results.push_back(host.Send(cmd));
        EXPECT_EQ(host.LastMessage(), "") << cmd;
    }
    EXPECT_THAT(results, Each(Eq(PF_Err_NONE)));
    EXPECT_THAT(host.Problems(), IsEmpty());
    EXPECT_THAT(host.Audit(), IsEmpty());

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.front(), HasSubstr("Initializing plugin, host \"AfterEffects\""));
    EXPECT_THAT(lines.back(), HasSubstr("Plugin cleanup complete"));
}

TEST_F(EffectModuleTest, ParamsSetupDefinesTheEffectsParametersAndTheUIRulesReachTheHost)
{
    host::EffectHost host(mModule);
    host::AegpHost aegp(host);
    host::Project& project = aegp.GetProject();
    project.PlaceEffect(project.AddLayer(project.AddComp("Main", 128, 128), "Glow"));
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << host.LastMessage();
    ASSERT_EQ(host.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << host.LastMessage();

    const std::vector<HostDefinition> expected = DefinedInThisBuild(kReleaseConfiguration);
    const std::vector<PF_ParamDef>& added = host.GetAddedParams();
    ASSERT_EQ(added.size(), expected.size());
    // The host's count is one more than the added parameters; the extra one is the input layer at
    // index 0.
    EXPECT_EQ(host.LastOutData().num_params, static_cast<A_long>(expected.size()) + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ExpectDefinition(added[i], expected[i]);
    }

    // Brightness mode shows the lighting threshold, which the default mode hides.
    constexpr std::size_t kLightingThreshold = 7;
    EXPECT_NE(project.EffectStreams().at(kLightingThreshold).mFlags & AEGP_DynStreamFlag_HIDDEN, 0);
    // Sets parameter 6's popup value to 2 before the update; SendWithParams passes the current
    // values to the command.
    host.Params().Value(6).u.pd.value = 2;
    ASSERT_EQ(host.SendWithParams(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE) << host.LastMessage();
    EXPECT_EQ(project.EffectStreams().at(kLightingThreshold).mFlags & AEGP_DynStreamFlag_HIDDEN, 0);

    // Global setdown comes before the audit, so anything the module left open shows up in it.
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << host.LastMessage();
    EXPECT_THAT(host.Audit(), IsEmpty());
}

} // namespace
} // namespace glimmerhold::test
