/*
 * Tests ParseCommandLine: how the render, params and help commands read their options and
 * positional arguments, the defaults when options are absent, and the message, command name and
 * exit code of each usage error. Parse and ParseRender wrap the call, and std::get on the
 * resulting command variant makes a test fail when the wrong command comes back. The error tables
 * run each case in a try block and accept only the expected exception type.
 */
#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/CommandLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

Arguments Parse(std::vector<std::string> arguments)
{
    return ParseCommandLine(arguments);
}

// Prepends "render". std::get throws std::bad_variant_access if the result is a help request or
// another command, which fails the test.
RenderArguments ParseRender(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "render");
    return std::get<RenderArguments>(Parse(arguments).mCommand);
}

TEST(CommandLineTest, RenderTakesItsOptionsInAnyOrderAndForm)
{
    // Mixes separate and '='-attached values and puts options before and after the positional
    // input; values containing spaces such as "Sun Angle=45" stay whole.
    const RenderArguments render =
        ParseRender({"--set", "Intensity=150", "in.png", "--occlusion=occ.png", "-o", "out.png", "--set=Sun Angle=45",
                     "--params", "values.kop", "--depth", "16", "--downsample=4", "--progress"});
    EXPECT_EQ(render.mInput, "in.png");
    EXPECT_EQ(render.mOutput, "out.png");
    EXPECT_EQ(render.mOcclusion, std::filesystem::path("occ.png"));
    EXPECT_THAT(render.mSettings, ElementsAre("Intensity=150", "Sun Angle=45"));
    EXPECT_EQ(render.mParamsFile, std::filesystem::path("values.kop"));
    EXPECT_EQ(render.mDepth, WorldDepth::Bits16);
    EXPECT_EQ(render.mDownsample, 4);
    EXPECT_TRUE(render.mProgress);
    // The largest int32_t value is accepted as the downsample factor; one more is rejected below.
    EXPECT_EQ(ParseRender({"in.png", "-o", "o.png", "--downsample", "2147483647"}).mDownsample, 2147483647);
}

TEST(CommandLineTest, RenderDefaults)
{
    const RenderArguments render = ParseRender({"in.png", "--output", "out.png"});
    // Optional fields test false when not given; downsample alone has a default value, 1.
    EXPECT_FALSE(render.mOcclusion);
    EXPECT_TRUE(render.mSettings.empty());
    EXPECT_FALSE(render.mParamsFile);
    EXPECT_FALSE(render.mDepth);
    EXPECT_EQ(render.mDownsample, 1);
    EXPECT_FALSE(render.mProgress);
}

TEST(CommandLineTest, DepthsAndDashedFileNames)
{
    EXPECT_EQ(ParseRender({"in.png", "-o", "o.png", "--depth", "8"}).mDepth, WorldDepth::Bits8);
    EXPECT_EQ(ParseRender({"in.png", "-o", "o.png", "--depth", "32"}).mDepth, WorldDepth::Float);
    // "--" ends option parsing, so "-in.png" becomes the input, and a value taken by -o is used
    // even when it begins with a dash.
    const RenderArguments dashed = ParseRender({"-o", "-out.png", "--", "-in.png"});
    EXPECT_EQ(dashed.mInput, "-in.png");
    EXPECT_EQ(dashed.mOutput, "-out.png");
    // The .png extension is matched regardless of case.
    EXPECT_EQ(ParseRender({"in.png", "-o", "Picture.PNG"}).mOutput, "Picture.PNG");
}

TEST(CommandLineTest, ADashIsStandardInputOrOutput)
{
    // A lone "-" stands for the standard stream, both as the input and as the -o value.
    const RenderArguments render = ParseRender({"-", "-o", "-"});
    EXPECT_EQ(render.mInput, kStandardStream);
    EXPECT_EQ(render.mOutput, kStandardStream);
    EXPECT_EQ(ParseRender({"--output=-", "--", "-"}).mOutput, kStandardStream);
}

TEST(CommandLineTest, AShortOptionTakesItsValueAttachedOrNext)
{
    // Attached short values are taken literally: "-o-" means standard output, "-o--.png" gives
    // "--.png", and "-o=out.png" keeps the '=' in the name, unlike --output=.
    const std::pair<std::vector<std::string>, std::filesystem::path> cases[] = {
        {{"in.png", "-oout.png"}, "out.png"},
        {{"in.png", "-o", "out.png"}, "out.png"},
        {{"in.png", "--output=out.png"}, "out.png"},
        {{"in.png", "--output", "out.png"}, "out.png"},
        {{"in.png", "-o-"}, kStandardStream},
        {{"-o--.png", "in.png"}, "--.png"},
        {{"in.png", "-o=out.png"}, "=out.png"},
    };
    for (const auto& [arguments, output] : cases) {
        const RenderArguments render = ParseRender(arguments);
        EXPECT_EQ(render.mOutput, output) << testing::PrintToString(arguments);
        EXPECT_EQ(render.mInput, "in.png") << testing::PrintToString(arguments);
    }
}

TEST(CommandLineTest, ParamsHelpAndModule)
{
    // --json defaults to false. --module is stored on Arguments rather than on the command, and it
    // is empty when not given.
    EXPECT_FALSE(std::get<ParamsArguments>(Parse({"params"}).mCommand).mJson);
    const Arguments json = Parse({"params", "--json", "--module", "/x/Other.so"});
    EXPECT_TRUE(std::get<ParamsArguments>(json.mCommand).mJson);
    EXPECT_EQ(json.mModule, "/x/Other.so");
    EXPECT_TRUE(Parse({"render", "in.png", "-o", "o.png"}).mModule.empty());

    const std::pair<std::vector<std::string>, const char*> helps[] = {
        {{"--help"}, kProgramUsage},
        {{"-h"}, kProgramUsage},
        {{"help"}, kProgramUsage},
        {{"render", "--help"}, kRenderUsage},
        {{"render", "in.png", "-h"}, kRenderUsage},
        {{"help", "render"}, kRenderUsage},
        {{"params", "--help"}, kParamsUsage},
        {{"help", "params"}, kParamsUsage},
        {{"--version"}, kVersionText},
    };
    for (const auto& [arguments, text] : helps) {
        // Every help form returns the matching fixed usage text, compared by pointer equality on
        // const char*; arguments.back() names the failing case.
        EXPECT_EQ(std::get<HelpRequest>(Parse(arguments).mCommand).mText, text) << arguments.back();
    }
}

TEST(CommandLineTest, WrongUsageNamesWhatIsWrong)
{
    // command is the command name the error must carry ("" when none was recognised), and error is
    // a substring of the message.
    struct Case {
        std::vector<std::string> arguments;
        const char* command;
        const char* error;
    };
    // Among these: short options are not bundled ("-ho", "-hjson"); a repeated -o fails in either
    // form; an empty value differs from a missing one; --json is valid only for params; a
    // downsample beyond int range still gets the range message; "png" and ".png" fail because a
    // name needs a stem before the extension.
    const Case cases[] = {
        {{}, "", "no command given"},
        {{"draw"}, "", "unknown command \"draw\""},
        {{"render"}, "render", "no input image given"},
        {{"render", "in.png"}, "render", "no output given (-o OUT.png)"},
        {{"render", "in.png", "-ho", "o.png"}, "render", "unknown option -ho"},
        {{"render", "in.png", "-oo.png", "-oo.png"}, "render", "--output is given more than once"},
        {{"render", "in.png", "-o"}, "render", "-o needs a value"},
        {{"render", "in.png", "-o", ""}, "render", "-o needs a file name"},
        {{"render", "in.png", "-o", "o.png", "--colour"}, "render", "unknown option --colour"},
        {{"render", "in.png", "-o", "o.png", "--json"}, "render", "unknown option --json"},
        {{"render", "in.png", "-o", "o.png", "-o", "p.png"}, "render", "--output is given more than once"},
        {{"render", "in.png", "-o", "o.png", "--set", "Intensity"}, "render", "--set takes \"Name=value\""},
        {{"render", "in.png", "-o", "o.png", "--depth", "12"}, "render", "--depth takes 8, 16 or 32, not \"12\""},
        {{"render", "in.png", "-o", "o.png", "--downsample", "0"}, "render",
         "--downsample takes a whole number from 1 to 2147483647, not \"0\""},
        {{"render", "in.png", "-o", "o.png", "--downsample", "2x"}, "render", "--downsample takes a whole number"},
        {{"render", "in.png", "-o", "o.png", "--downsample", "2147483648"}, "render",
         "--downsample takes a whole number from 1 to 2147483647, not \"2147483648\""},
        {{"render", "in.png", "-o", "o.png", "--downsample", "99999999999"}, "render", "from 1 to 2147483647"},
        {{"render", "in.png", "-o", "o.png", "--progress=yes"}, "render", "--progress takes no value"},
        {{"render", "in.png", "-o", "out.jpg"}, "render",
         "-o takes a name ending in .png, or - for standard output, not \"out.jpg\""},
        {{"render", "in.png", "-o", "png"}, "render", "-o takes a name ending in .png"},
        {{"render", "in.png", "-o", ".png"}, "render", "-o takes a name ending in .png"},
        {{"params", "extra"}, "params", "unexpected argument \"extra\""},
        {{"help", "draw"}, "", "unknown command \"draw\""},
        {{"help", "render", "params"}, "", "help takes one command, 2 given"},
        {{"params", "--set", "A=1"}, "params", "unknown option --set"},
        {{"params", "-hjson"}, "params", "unknown option -hjson"},
        {{"params", "-json"}, "params", "unknown option -json"},
    };
    // Each case must throw UsageError with ExitCode::Usage; no throw is reported with ADD_FAILURE,
    // and any other exception type escapes the catch and fails the test.
    for (const Case& c : cases) {
        try {
            Parse(c.arguments);
            ADD_FAILURE() << "no error for " << testing::PrintToString(c.arguments);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.Command(), c.command);
            EXPECT_THAT(error.what(), HasSubstr(c.error));
            EXPECT_EQ(error.Code(), ExitCode::Usage);
        }
    }
}

TEST(CommandLineTest, ASecondImageIsShownHowToWriteTheOutputUnlessThereIsOne)
{
    // The hint about -o is added only while no output has been given; with -o present, the message
    // stops at the count. Messages are compared exactly here.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"render", "in.png", "out.png"}, "one input image expected, 2 given; write the output with -o OUT.png"},
        {{"render", "a.png", "b.png", "c.png"}, "one input image expected, 3 given; write the output with -o OUT.png"},
        {{"render", "a.png", "b.png", "-o", "o.png"}, "one input image expected, 2 given"},
    };
    for (const auto& [arguments, error] : cases) {
        try {
            Parse(arguments);
            ADD_FAILURE() << "no error for " << testing::PrintToString(arguments);
        } catch (const UsageError& thrown) {
            EXPECT_EQ(thrown.what(), error);
        }
    }
}

TEST(CommandLineTest, ADeviceOrAFolderIsRefusedForWhatItIs)
{
    // These checks look at the real file system and throw InputError rather than UsageError, so
    // they rely on the host having /dev/null as a device and / as a folder.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/null", "The output /dev/null is a device, not a file glimmerhold writes; -o - writes to standard "
                      "output"},
        {"/", "The output / is a folder"},
    };
    for (const auto& [output, error] : cases) {
        try {
            Parse({"render", "in.png", "-o", output});
            ADD_FAILURE() << "no error for " << output;
        } catch (const InputError& thrown) {
            EXPECT_EQ(thrown.what(), error);
        }
    }
}

} // namespace
} // namespace host::cli
