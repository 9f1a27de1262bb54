/*
 * End-to-end tests of the glimmerhold command-line program, each driving it in one of three ways
 * and reading back what it wrote. Run calls RunProgram in this process with string streams, Spawn
 * starts the built executable through the shell with its standard streams sent to files, and
 * Program with Finished forks it under a RenameGate so a signal or resource limit can hit it
 * mid-run. Every way leaves the run's standard output and error in mOut and mErr. Each test gets a
 * fresh temporary folder holding the input pictures, the out folder and the per-user settings that
 * XDG_CONFIG_HOME points to. The last test renders the same frame through DirectRender, which
 * drives the module directly, and requires the two pictures to match bit for bit.
 */
#include "Host/Cli/Program/ChildProgram.h"
#include "Host/Cli/ShellRun.h"
#include "Support/ImageEncoders.h"
#include "Support/RenameGate.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"
#include "Support/VulkanLibraries.h"

#include <GlimmerholdCli/PngOutput.h>
#include <GlimmerholdCli/Program.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/PngFiles.h>
#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <array>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host::cli {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using nlohmann::json;

// Every line of 'glimmerhold params' up to the end of the groups every configuration defines. The
// panel's column is as the effect leaves it at the defaults: Sky & Sun is off.
const char* const kListing[] = {
    "NAME                      GROUP            TYPE      DEFAULT     RANGE OR ITEMS     IN THE PANEL",
    "v1.0.0                                     control",
    "Documentation                              button",
    "Occlusion                                  layer",
    "Intensity                                  percent   100%        0% to 2000%",
    "Emission Threshold                         percent   0%          0% to 1000%",
    "Lighting Mode                              popup     Alpha       Alpha, Brightness",
    "Lighting Threshold                         percent   10%         0% to 100%         hidden",
    "Alpha Threshold                            percent   75%         0.1% to 100%",
    "Fix Alpha Edges                            checkbox  off",
    "Draw Source                                checkbox  on",
    "Transparent Background                     checkbox  off",
    "Enabled                   Sky & Sun        checkbox  off",
    "Sky Color                 Sky & Sun        colour    #337fff                        disabled",
    "Sky Intensity             Sky & Sun        percent   100%        0% to 2000%        disabled",
    "Sun Color                 Sky & Sun        colour    #ffb219                        disabled",
    "Sun Intensity             Sky & Sun        percent   1000%       0% to 10000%       disabled",
    "Sun Angle                 Sky & Sun        angle     -24.59155\u00b0                     disabled",
    "Sun Size                  Sky & Sun        number    15          10 to 180          disabled",
    "Preview Lighting Area     Render Settings  checkbox  off",
    "Probe Spacing             Render Settings  integer   1           1 to 8",
    "Base Interval Length      Render Settings  number    1           0.25 to 256",
    "Working Resolution        Render Settings  popup     Full        Full, 1/2, 1/4",
    "Angular Quality           Render Settings  popup     Medium      Low, Medium, High",
    "Anti-Aliasing             Render Settings  checkbox  on",
    "HDR Lighting Compression  Render Settings  percent   0%          0% to 100%",
    "Render Info               Render Settings  button",
};

// Splits on newlines with getline, so a trailing newline adds no empty last entry: "a\nb\n" gives
// {"a", "b"}, and empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A parameter of 'glimmerhold params --json' as --set names it: "Group/Name", or the name outside groups.
std::string ListedName(const json& parameter)
{
    // Reads both keys from a const json, so each entry must carry them; the listing gives every
    // entry a group, empty outside any group. Intensity, with group "", gives "Intensity", and Sky
    // Color gives "Sky & Sun/Sky Color".
    const std::string group = parameter["group"];
    const std::string name = parameter["name"];
    return group.empty() ? name : group + "/" + name;
}

// The significant digits of a number as JSON writes it.
std::size_t SignificantDigits(std::string_view text)
{
    // The exponent is cut off first, and leading zeros and the sign never count because counting
    // starts at the first nonzero digit. "0.001" counts 1, "-24.59155" counts 7 once its dot is
    // removed, "100.0" counts 4 because trailing zeros stay, and "0.0" counts 0.
    text = text.substr(0, text.find_first_of("eE"));
    const std::size_t first = text.find_first_of("123456789");
    if (first == std::string_view::npos) {
        return 0;
    }
    const std::string_view digits = text.substr(first);
    return digits.size() - static_cast<std::size_t>(std::count(digits.begin(), digits.end(), '.'));
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string rather than an
// error.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Only file names are kept, sorted, so the tests can compare them with ElementsAre whatever order
// the directory yields. Throws if the folder does not exist.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Two emitters and a wall on a transparent layer.
Image Scene(int width, int height)
{
    // The emitter circle is placed and sized from the shorter side. For 64x64, size / 4 is 16, so
    // the circle is every pixel with dx² + dy² < 16 around (16, 16), a radius just under 4.
    const int size = std::min(width, height);
    // Channel 0 is alpha, as the opaque inputs of the later tests show, so this background is
    // fully transparent black.
    Image image = Image::Filled(width, height, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int dx = x - size / 4;
            const int dy = y - size / 4;
            // The first emitter is opaque, with colour (1, 0.8, 0.2).
            if (dx * dx + dy * dy < size / 4) {
                image.At(x, y) = {1.0f, 1.0f, 0.8f, 0.2f};
            } else if (x > width * 3 / 4 && y > height * 3 / 4) {
                image.At(x, y) = {1.0f, 0.2f, 0.4f, 1.0f};
            } else if (x == width / 2 && y > height / 4) {
                image.At(x, y) = {1.0f, 0.0f, 0.0f, 0.0f};
            }
        }
    }
    return image;
}

// Creates or truncates the file. A failed open or write is not reported, so callers find out only
// when the program reads the file.
void WriteBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const std::filesystem::path& path, const Image& image)
{
    WriteBytes(path, EncodePng(image, 8));
}

// Copies the characters one by one into bytes, the form DecodePng takes, so pictures read from
// files or from mOut can be decoded.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The distinct grey levels of a picture's first row.
std::set<float> GreyLevels(const Image& image)
{
    // Row 0 only, channel 1, which holds the grey level in the ramps the depth tests decode.
    // Counting the distinct values shows how many levels survived: 64 at 16 bits, 16 at 8.
    std::set<float> levels;
    for (int x = 0; x < image.mWidth; ++x) {
        levels.insert(image.At(x, 0)[1]);
    }
    return levels;
}

// glimmerhold in this process with the module built beside it, on the machine's Vulkan device.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ko::test::KeepVulkanLibrariesLoaded();
        // The out folder must exist before each test, because several tests require it to hold
        // nothing but lit.png afterwards.
        std::filesystem::create_directories(mOutFolder);
        // The 64x64 scene and the 32x32 small picture differ in size on purpose: the occlusion
        // case that mixes them must be refused for the mismatch.
        WritePng(mScene, Scene(64, 64));
        WritePng(mSmall, Scene(32, 32));
    }

    // Each call empties mOut and mErr first, so each check sees only this run's output.
    // mErrorIsTerminal and mProgressDelay are read at call time, so a test changes them before
    // calling Run.
    int Run(std::vector<std::string> arguments, const std::string& standardInput = {})
    {
        mOut.str("");
        mErr.str("");
        std::istringstream in(standardInput);
        return RunProgram(arguments, mOut, mErr, {.mDefaultModule = GLIMMERHOLD_MODULE_PATH,
                                                   .mErrorIsTerminal = mErrorIsTerminal,
                                                   .mStandardInput = &in,
                                                   .mProgressDelay = mProgressDelay});
    }

    // The program as the shell starts it, after runner (a folder to change to, variables), its
    // standard streams files unless redirects, which come last, say otherwise.
    int Spawn(const std::string& arguments, const std::string& redirects = "", const std::string& runner = "")
    {
        // Both files are named the same on every call, and Finished reads the same two files.
        const std::filesystem::path out = mFolder.Path() / "stdout.txt";
        const std::filesystem::path err = mFolder.Path() / "stderr.txt";
        // Redirects come after the default ones, so they win for the same descriptor.
        // Spawn("params", ">/dev/full") sends standard output to /dev/full, and stdout.txt is
        // created but left empty.
        const std::string command = runner + "'" + GLIMMERHOLD_PROGRAM_PATH + "' " + arguments + " >'" +
                                    out.string() + "' 2>'" + err.string() + "' </dev/null " + redirects;
        // std::system returns a wait status, not an exit code; it has to be decoded below.
        const int status = std::system(command.c_str());
        mOut.str(Read(out));
        mErr.str(Read(err));
        // A program ended by a signal, or a shell that could not run it, gives -1, which no
        // exit-code expectation matches.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program in a forked child, its standard output and error the files Finished reads.
    std::function<void()> Program(const std::vector<std::string>& arguments)
    {
        // Only builds the child's closure; nothing runs until a RenameGate forks and calls it. The
        // file names are Spawn's, so Finished reads them the same way.
        return test::ChildProgram(GLIMMERHOLD_PROGRAM_PATH, arguments, (mFolder.Path() / "stdout.txt").string(),
                                  (mFolder.Path() / "stderr.txt").string());
    }

    // The wait status of the Program that gate started, once it has ended, with what it wrote.
    int Finished(ko::test::RenameGate& gate)
    {
        // Both files are read only after Finish returns, so what the child wrote is complete.
        const int status = gate.Finish();
        mOut.str(Read(mFolder.Path() / "stdout.txt"));
        mErr.str(Read(mFolder.Path() / "stderr.txt"));
        return status;
    }

    std::filesystem::path SettingsFolder() const
    {
        // The folder sits under XDG_CONFIG_HOME, which mConfigHome points into this test's
        // temporary folder, so no test touches real user settings.
        return mFolder.Path() / "config" / "Veltrano" / "Plugins" / "GlimmerholdAE";
    }

    // Declared first because the initialisers below all use mFolder.Path(). Members are built in
    // declaration order and destroyed in reverse, so the variable is restored before the folder
    // goes.
    ko::test::TempDir mFolder;
    // Points the program's per-user folder at this test's folder for the fixture's lifetime; one
    // test shadows it with its own ScopedEnv.
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", (mFolder.Path() / "config").string()};
    std::filesystem::path mScene = mFolder.Path() / "scene.png";
    std::filesystem::path mSmall = mFolder.Path() / "small.png";
    std::filesystem::path mOutFolder = mFolder.Path() / "out";
    // Depends on mOutFolder being declared above it.
    std::filesystem::path mOutput = mOutFolder / "lit.png";
    std::ostringstream mOut;
    std::ostringstream mErr;
    // With false, Run tells the program its standard error is not a terminal, so progress appears
    // only when --progress asks for it.
    bool mErrorIsTerminal = false;
    // The progress tests set this to zero so progress lines appear however fast the render is.
    std::chrono::milliseconds mProgressDelay = std::chrono::seconds(1);
};

TEST_F(ProgramTest, ParamsListsTheParametersTheHostShowsWithTheirDefaults)
{
    // Spawned rather than Run, so the listing comes from the built executable and its real
    // standard output.
    ASSERT_EQ(Spawn("params"), 0) << mErr.str();
    const std::vector<std::string> lines = Lines(mOut.str());
    // Only the first rows are compared: rows after kListing, such as a Debug group in non-release
    // builds, may follow.
    ASSERT_GE(lines.size(), std::size(kListing));
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + std::ssize(kListing)),
                ElementsAreArray(kListing));
    EXPECT_THAT(mErr.str(), IsEmpty());
}

TEST_F(ProgramTest, ParamsAsJson)
{
    // The JSON entries skip the listing's header row, so entry i is row i + 1 of kListing: entry 3
    // is Intensity, 7 Alpha Threshold, 12 Sky Color, 16 Sun Angle and 21 Working Resolution.
    ASSERT_EQ(Spawn("params --json"), 0) << mErr.str();
    EXPECT_THAT(mErr.str(), IsEmpty());
    const json list = json::parse(mOut.str());
    ASSERT_TRUE(list.is_array());
    ASSERT_GE(list.size(), std::size(kListing) - 1);
    // The parameters-file limits are the panel's divided by 100 for a percent, so 0% to 2000%
    // becomes 0 to 20.
    EXPECT_EQ(list[3], json::parse(R"({"name": "Intensity", "group": "", "type": "percent", "id": 313,
        "hidden": false, "disabled": false, "default": 100.0, "min": 0.0, "max": 2000.0,
        "paramsFileMin": 0.0, "paramsFileMax": 20.0})"));
    // A popup's parameters-file limits are item positions: three items give 0 to 2.
    EXPECT_EQ(list[21], json::parse(R"({"name": "Working Resolution", "group": "Render Settings", "type": "popup",
        "id": 325, "hidden": false, "disabled": false, "default": "Full", "items": ["Full", "1/2", "1/4"],
        "paramsFileMin": 0, "paramsFileMax": 2})"));
    // Alpha Threshold's 0.1% minimum is 0.001 in the file's units.
    EXPECT_EQ(list[7]["paramsFileMin"], 0.001);
    EXPECT_EQ(list[7]["paramsFileMax"], 1.0);
    EXPECT_EQ(list[12]["default"], "#337fff");
    EXPECT_EQ(list[12]["paramsFileMin"], 0.0);
    EXPECT_EQ(list[12]["paramsFileMax"], 1.0);
    // Numbers the effect keeps as floats or in fixed point, in the shortest form that reads back to
    // them; the limits in the file's units exact.
    EXPECT_EQ(list[7]["min"].dump(), "0.1");
    EXPECT_EQ(list[7]["paramsFileMin"].dump(), "0.001");
    EXPECT_EQ(list[16]["default"].dump(), "-24.59155");
    // Every float in every entry is checked: it fails if it was written with more than 9
    // significant digits while the float's shortest form is shorter. The float 0.1f widened to
    // double dumps as "0.10000000149011612", 17 digits, while to_chars on the float gives "0.1",
    // so it would fail. Nine digits is enough to read any float back.
    for (const json& parameter : list) {
        for (const auto& [key, value] : parameter.items()) {
            if (!value.is_number_float()) {
                continue;
            }
            const std::string text = value.dump();
            const auto single = static_cast<float>(value.get<double>());
            std::array<char, 32> shortest{};
            const char* end = std::to_chars(shortest.data(), shortest.data() + shortest.size(), single).ptr;
            EXPECT_FALSE(SignificantDigits(text) > 9 && end - shortest.data() < std::ssize(text))
                << parameter["name"] << " " << key << ": " << text;
        }
    }
}

TEST_F(ProgramTest, AListingThatCannotBeWrittenFails)
{
    // Both outputs, plain and JSON, must fail with exit code 1 both when writing fails (/dev/full
    // gives ENOSPC) and when standard output is closed (>&-).
    for (const char* command : {"params", "params --json"}) {
        EXPECT_EQ(Spawn(command, ">/dev/full"), 1) << command;
        EXPECT_EQ(mErr.str(), "glimmerhold: standard output: No space left on device\n");
        EXPECT_EQ(Spawn(command, ">&-"), 1) << command;
        EXPECT_EQ(mErr.str(), "glimmerhold: standard output is closed\n");
    }
}

// The effect's log, opened while a standard stream is closed, does not take the stream's place and
// what is meant for it: the warnings meant for standard error.
TEST_F(ProgramTest, AClosedStandardStreamLendsItsPlaceToNoFile)
{
    // Standard error is closed. Lighting Threshold is hidden at the defaults, so setting it
    // produces a warning meant for standard error. If the log were opened on descriptor 2, the
    // lowest free one, that warning would land in the log, which is why the log must not contain
    // "warning".
    const std::filesystem::path folder = mFolder.Path() / "config" / "Veltrano" / "Plugins" / "GlimmerholdAE";
    ASSERT_EQ(Spawn("render '" + mSmall.string() + "' -o '" + mOutput.string() + "' --set 'Lighting Threshold=50%'",
                    "2>&-"),
              0);
    EXPECT_EQ(ReadPngFile(mOutput).mImage.mWidth, 32);
    // Every file in the settings folder is read, so the log is found whatever it is named.
    std::string log;
    for (const std::string& file : FilesIn(folder)) {
        log += Read(folder / file);
    }
    EXPECT_THAT(log, HasSubstr("Initializing plugin"));
    EXPECT_THAT(log, Not(HasSubstr("warning")));
}

TEST_F(ProgramTest, InputErrorsWriteNothing)
{
    // Each file is a different way an input can be bad: not a PNG, empty, cut short, or declaring
    // a size beyond the limit.
    const std::filesystem::path text = mFolder.Path() / "notes.png";
    std::ofstream(text) << "not a picture";
    const std::filesystem::path empty = mFolder.Path() / "empty.png";
    // Braces make this a temporary that creates the zero-byte file; with parentheses the line
    // would declare a new variable named empty.
    std::ofstream{empty};
    const std::filesystem::path truncated = mFolder.Path() / "truncated.png";
    const std::string scene = Read(mScene);
    // The first half of a valid PNG, so the header reads and the data ends early.
    std::ofstream(truncated, std::ios::binary) << scene.substr(0, scene.size() / 2);
    // A header that claims 30000x30000 pixels, in 66 bytes.
    const std::filesystem::path huge = mFolder.Path() / "huge.png";
    WriteBytes(huge, std::vector<uint8_t>{0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                          0x44, 0x52, 0x00, 0x00, 0x75, 0x30, 0x00, 0x00, 0x75, 0x30, 0x08, 0x06, 0x00, 0x00,
                                          0x00, 0x66, 0x27, 0xf8, 0xba, 0x00, 0x00, 0x00, 0x09, 0x49, 0x44, 0x41, 0x54, 0x78,
                                          0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x5e, 0xff, 0x7d, 0xf9, 0x00, 0x00,
                                          0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82});
    const std::filesystem::path params = mFolder.Path() / "Parameters.kop";
    // A string where Intensity (id 313 in the listing) takes a number.
    std::ofstream(params) << R"([{"id": 313, "value": "bright"}])";
    const std::filesystem::path device = mFolder.Path() / "device.png";
    // A link to a device; afterwards the link must still point there, not be replaced by a file.
    std::filesystem::create_symlink("/dev/null", device);
    const std::string out = mOutput.string();
    // Exit code 2 marks a refused command line or input; 1 marks the module failing to load, the
    // last case.
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string error;
    };
    // "2000.00001%" is just over the 2000% maximum, so a value is not rounded into range.
    // "--downsample 65" on a 64-pixel side truncates to 0.
    const Case cases[] = {
        {{"render", mScene, "-o", out, "--set", "Intensty=150"}, 2, "closest names are \"Intensity\""},
        {{"render", mScene, "-o", out, "--set", "Sky=1"}, 2,
         "glimmerhold: No parameter is named \"Sky\"; the closest names are \"Sky & Sun/Sky Color\", "
         "\"Sky & Sun/Sky Intensity\", \"Sky & Sun/Enabled\", \"Sky & Sun/Sun Color\", \"Sky & Sun/Sun Intensity\", "
         "\"Sky & Sun/Sun Angle\", \"Sky & Sun/Sun Size\" (see 'glimmerhold params')\n"},
        {{"render", mScene, out}, 2,
         "glimmerhold render: one input image expected, 2 given; write the output with -o OUT.png\n"
         "Run 'glimmerhold render --help' for its options.\n"},
        {{"render", mScene, "-o", out, "--set", "Intensity=5000"}, 2, "\"Intensity\" takes a number from 0% to 2000%"},
        {{"render", mScene, "-o", out, "--set", "Intensity=2000.00001%"}, 2,
         "\"Intensity\" takes a number from 0% to 2000%, not \"2000.00001%\""},
        {{"render", mScene, "-o", out, "--set", "Lighting Mode=Sideways"}, 2, "one of Alpha, Brightness"},
        {{"render", mScene, "-o", out, "--set", "Render Info=1"}, 2, "\"Render Settings/Render Info\" is a button"},
        {{"render", mFolder.Path() / "missing.png", "-o", out}, 2,
         "glimmerhold: The input image " + (mFolder.Path() / "missing.png").string() + " does not exist\n"},
        {{"render", mFolder.Path(), "-o", out}, 2,
         "glimmerhold: The input image " + mFolder.Path().string() + " is a folder\n"},
        {{"render", empty, "-o", out}, 2, "glimmerhold: The input image " + empty.string() + " is empty\n"},
        {{"render", "-", "-o", out}, 2, "glimmerhold: The input image from standard input is empty\n"},
        {{"render", text, "-o", out}, 2, "glimmerhold: The input image " + text.string() + " is not a PNG file\n"},
        {{"render", truncated, "-o", out}, 2,
         "glimmerhold: The input image " + truncated.string() +
             " is truncated: the file ends before its picture does\n"},
        {{"render", huge, "-o", out}, 2,
         "glimmerhold: The input image " + huge.string() +
             " is 30000x30000 pixels, larger than the 16384 pixels a side and 64 Mpixel that can be read\n"},
        {{"render", mScene, "-o", out, "--occlusion", empty}, 2,
         "glimmerhold: The occlusion image " + empty.string() + " is empty\n"},
        {{"render", mScene, "-o", out, "--occlusion", mSmall}, 2, "is 32x32, the input image 64x64"},
        {{"render", mScene, "-o", out, "--downsample", "65"}, 2,
         "glimmerhold render: --downsample 65 leaves no pixel of the 64x64 input: the frame would be 0x0\n"
         "Run 'glimmerhold render --help' for its options.\n"},
        {{"render", mScene, "-o", out, "--params", params}, 2, "\"Intensity\" (id 313) takes a number"},
        {{"render", mScene, "-o", out, "--params", mFolder.Path()}, 2,
         "glimmerhold: The parameters file " + mFolder.Path().string() + " is a folder\n"},
        {{"render", mScene, "-o", device}, 2,
         "glimmerhold: The output " + device.string() +
             " is a device, not a file glimmerhold writes; -o - writes to standard output\n"},
        {{"render", mScene, "-o", mOutFolder / "lit.jpg"}, 2, "-o takes a name ending in .png"},
        {{"render", mScene, "-o", out, "--depth", "24"}, 2, "--depth takes 8, 16 or 32"},
        {{"render", mScene, "-o", out, "--module", text}, 1, "notes.png"},
    };
    // Before each case the output holds known text. After it, the run must have written nothing to
    // standard output, left no stray file in the out folder, and left that text as it was.
    for (const Case& c : cases) {
        std::ofstream(mOutput) << "older picture";
        EXPECT_EQ(Run(c.arguments), c.exitCode) << mErr.str();
        EXPECT_THAT(mErr.str(), HasSubstr(c.error));
        EXPECT_THAT(mOut.str(), IsEmpty());
        EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("lit.png"));
        EXPECT_EQ(Read(mOutput), "older picture");
    }
    EXPECT_EQ(std::filesystem::read_symlink(device), "/dev/null");

    // The output's parent folder does not exist; the program must refuse rather than create it.
    EXPECT_EQ(Run({"render", mScene, "-o", (mFolder.Path() / "nowhere" / "lit.png").string()}), 2);
    EXPECT_THAT(mErr.str(), HasSubstr("The output folder"));
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "nowhere"));

    // A folder with a .png name, with something inside, must be refused and left with its
    // contents.
    const std::filesystem::path folder = mOutFolder / "folder.png";
    std::filesystem::create_directories(folder / "inside");
    EXPECT_EQ(Run({"render", mScene, "-o", folder}), 2);
    EXPECT_EQ(mErr.str(), "glimmerhold: The output " + folder.string() + " is a folder\n");
    EXPECT_THAT(FilesIn(folder), ElementsAre("inside"));
}

TEST_F(ProgramTest, ANameNoParameterHasIsAnsweredWithParametersThatTakeAValue)
{
    ASSERT_EQ(Run({"params", "--json"}), 0) << mErr.str();
    std::set<std::string> settable;
    // Only entries with a default take a value; the version label, the buttons and the layer have
    // none and must never be suggested.
    for (const json& parameter : json::parse(mOut.str())) {
        if (parameter.contains("default")) {
            settable.insert(ListedName(parameter));
        }
    }
    const std::regex quoted("\"([^\"]*)\"");
    // Each name is close to something that takes no value, or is a group name, or is a
    // misspelling, so a suggestion built from every listed name would offer something unsettable.
    for (const char* name : {"Sky", "v1.0", "Documentatio", "Occlusio", "Render Inf", "Sky & Sun", "Sun Angel"}) {
        EXPECT_EQ(Run({"render", mSmall, "-o", mOutput, "--set", std::string(name) + "=1"}), 2);
        const std::string error = mErr.str();
        const std::size_t closest = error.find("the closest names are ");
        ASSERT_NE(closest, std::string::npos) << error;
        // Quoted names are taken only after "the closest names are ", which leaves out the name
        // that was typed, quoted earlier in the message.
        const std::string suggested = error.substr(closest);
        std::vector<std::string> names;
        const auto end = std::sregex_iterator();
        for (auto match = std::sregex_iterator(suggested.begin(), suggested.end(), quoted); match != end; ++match) {
            names.push_back((*match)[1]);
        }
        EXPECT_THAT(names, Not(IsEmpty())) << error;
        EXPECT_THAT(names, Each(testing::AnyOfArray(std::vector(settable.begin(), settable.end())))) << error;
    }
}

TEST_F(ProgramTest, AnOutputNameAttachedToItsOptionIsWritten)
{
    // The option and its value form one shell word, "-oPATH".
    ASSERT_EQ(Spawn("render '" + mSmall.string() + "' '-o" + mOutput.string() + "'"), 0) << mErr.str();
    EXPECT_THAT(mErr.str(), IsEmpty());
    const PngPicture picture = ReadPngFile(mOutput);
    EXPECT_EQ(picture.mImage.mWidth, 32);
    EXPECT_EQ(picture.mImage.mHeight, 32);
}

// Glimmerhold.so named without a slash, in the folder that holds it, is that file, whatever module of
// that name the library path leads to: it renders what it renders named by its absolute path.
TEST_F(ProgramTest, TheModuleNamedWithoutASlashBesideItRendersAsItsAbsolutePath)
{
    // A file with the module's name but no module in it goes in another folder, to catch loading
    // that searches the library path instead of the folder named.
    const std::filesystem::path module = GLIMMERHOLD_MODULE_PATH;
    const std::filesystem::path elsewhere = mFolder.Path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / module.filename()) << "no module";
    const std::filesystem::path absolute = mOutFolder / "absolute.png";
    // The render by absolute path is the reference the bare-name renders must match byte for byte.
    ASSERT_EQ(Spawn("render '" + mSmall.string() + "' -o '" + absolute.string() + "' --module '" + module.string() +
                    "'"),
              0)
        << mErr.str();

    // Once with no library path and once with LD_LIBRARY_PATH leading to the decoy; dlopen
    // searches that path for a name without a slash.
    for (const std::string& libraryPath : {std::string(), "LD_LIBRARY_PATH='" + elsewhere.string() + "' "}) {
        SCOPED_TRACE(libraryPath);
        // Removed first, so a picture left by an earlier pass cannot make the comparison pass.
        std::filesystem::remove(mOutput);
        EXPECT_EQ(Spawn("render '" + mSmall.string() + "' -o '" + mOutput.string() + "' --module " +
                            module.filename().string(),
                        "", "cd '" + module.parent_path().string() + "' && " + libraryPath),
                  0)
            << mErr.str();
        EXPECT_EQ(Read(mOutput), Read(absolute));
    }
}

TEST_F(ProgramTest, SixteenBitLevelsSurviveAtTheInputsDepth)
{
    // An opaque picture is all walls and nothing is lit: a ramp this gentle comes out as it went in,
    // softened by Anti-Aliasing by less than half a level. Here 64 levels of grey, 64 of 65535
    // apart, which 8 bits merge to 16.
    constexpr int kLevels = 64;
    // A 16-bit grey picture, 64 by 2 pixels, its rows filled below.
    ko::test::PngFixture ramp{kLevels, 2, 16, PNG_COLOR_TYPE_GRAY, false, {}, {}, {}, {}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < kLevels; ++x) {
            // Levels run from 16384 to 20416, 64 apart; PNG stores each 16-bit sample big-endian,
            // high byte first. At 8 bits each level spans 257 units, so the 4032-unit range falls
            // into 16 distinct levels.
            const int level = 16384 + 64 * x;
            ramp.mRows.push_back(static_cast<uint8_t>(level >> 8));
            ramp.mRows.push_back(static_cast<uint8_t>(level & 0xFF));
        }
    }
    const std::filesystem::path input = mFolder.Path() / "ramp.png";
    WriteBytes(input, ko::test::EncodePng(ramp));

    const struct {
        std::vector<std::string> depth;
        int bits;
        std::size_t levels;
    } cases[] = {
        {{}, 16, kLevels},
        {{"--depth", "16"}, 16, kLevels},
        {{"--depth", "8"}, 8, 16},
    };
    // With no --depth the output takes the input's 16 bits.
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"render", input, "-o", mOutput};
        arguments.insert(arguments.end(), c.depth.begin(), c.depth.end());
        ASSERT_EQ(Run(arguments), 0) << mErr.str();
        const std::string written = Read(mOutput);
        const PngPicture picture = DecodePng(Bytes(written), mOutput.string());
        EXPECT_EQ(picture.mBitDepth, c.bits) << testing::PrintToString(c.depth);
        EXPECT_EQ(GreyLevels(picture.mImage).size(), c.levels) << testing::PrintToString(c.depth);
        for (int x = 0; x < kLevels; ++x) {
            // Half an 8-bit step is the tolerance, so the 8-bit case passes too while the 16-bit
            // cases are checked far more finely than their spacing.
            EXPECT_NEAR(picture.mImage.At(x, 0)[1], (16384 + 64 * x) / 65535.0, 0.5 / 255.0);
            // Channel 0 is alpha, which must stay fully opaque.
            EXPECT_EQ(picture.mImage.At(x, 0)[0], 1.0f);
        }
    }
}

TEST_F(ProgramTest, SixteenBitGreyAndAlphaAndRgbaInputsKeepTheirLevels)
{
    // The same ramp as grey with alpha and as RGBA, opaque, rendered at the input's depth.
    constexpr int kLevels = 64;
    std::vector<ko::test::PngFixture> inputs{{kLevels, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, {}, {}, {}, {}},
                                             {kLevels, 1, 16, PNG_COLOR_TYPE_RGBA, false, {}, {}, {}, {}}};
    for (ko::test::PngFixture& fixture : inputs) {
        // The last channel in the file is alpha in both layouts, grey-alpha and RGBA.
        const int channels = fixture.mColorType == PNG_COLOR_TYPE_RGBA ? 4 : 2;
        for (int x = 0; x < kLevels; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Alpha at full 65535; every colour channel carries the same level, 32768 + 64 x.
                const int value = c == channels - 1 ? 65535 : 32768 + 64 * x;
                fixture.mRows.push_back(static_cast<uint8_t>(value >> 8));
                fixture.mRows.push_back(static_cast<uint8_t>(value & 0xFF));
            }
        }
        // The same input path is rewritten on each pass.
        const std::filesystem::path input = mFolder.Path() / "ramp.png";
        WriteBytes(input, ko::test::EncodePng(fixture));
        ASSERT_EQ(Run({"render", input, "-o", mOutput}), 0) << mErr.str();
        const PngPicture picture = DecodePng(Bytes(Read(mOutput)), mOutput.string());
        EXPECT_EQ(picture.mBitDepth, 16);
        EXPECT_EQ(GreyLevels(picture.mImage).size(), std::size_t{kLevels}) << fixture.mColorType;
    }
}

TEST_F(ProgramTest, StandardInputAndOutputCarryThePictures)
{
    // "-" on both sides: the PNG bytes come from the string given as standard input and the
    // picture goes to mOut.
    ASSERT_EQ(Run({"render", "-", "-o", "-"}, Read(mSmall)), 0) << mErr.str();
    const PngPicture picture = DecodePng(Bytes(mOut.str()), "standard output");
    EXPECT_EQ(picture.mImage.mWidth, 32);
    EXPECT_EQ(picture.mImage.mHeight, 32);
    // Writing to standard output must not leave a file in the out folder.
    EXPECT_THAT(FilesIn(mOutFolder), IsEmpty());
}

TEST_F(ProgramTest, TheProgramReadsAndWritesThroughPipes)
{
    const std::filesystem::path piped = mFolder.Path() / "piped.png";
    // Goes through the shell, so the program gets real descriptors, not the string streams Run
    // passes.
    const std::string command = std::string("'") + GLIMMERHOLD_PROGRAM_PATH + "' render - -o - <'" + mSmall.string() +
                                "' >'" + piped.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const PngPicture picture = ReadPngFile(piped);
    EXPECT_EQ(picture.mImage.mWidth, 32);
    EXPECT_EQ(picture.mImage.mHeight, 32);
}

TEST_F(ProgramTest, ProgressNamesTheSizeTheEffectRendersAt)
{
    // 60x36: a quarter of its sides at half its size is 7.5x4.5, which the effect rounds up.
    const std::filesystem::path input = mFolder.Path() / "wide.png";
    WritePng(input, Image::Filled(60, 36, {0.0f, 0.0f, 0.0f, 0.0f}));
    // Zero delay, so progress is shown however quickly the render ends.
    mProgressDelay = std::chrono::milliseconds(0);
    // The third case: 60x36 halved is 30x18, and a quarter of that is 7.5x4.5, which the effect
    // rounds up to 8x5.
    const struct {
        std::vector<std::string> options;
        std::string stage;
    } cases[] = {
        {{}, "rendering 60x36, depth 8"},
        {{"--set", "Working Resolution=1/4"}, "rendering 15x9 at Working Resolution 1/4 of 60x36, depth 8"},
        {{"--set", "Working Resolution=1/4", "--downsample", "2", "--depth", "16"},
         "rendering 8x5 at Working Resolution 1/4 of 30x18 (60x36 downsampled 1/2), depth 16"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"render", input, "-o", mOutput, "--progress"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(Run(arguments), 0) << mErr.str();
        const std::vector<std::string> lines = Lines(mErr.str());
        ASSERT_FALSE(lines.empty());
        // Only the last line is checked, because earlier lines depend on timing.
        EXPECT_THAT(lines.back(), StartsWith("glimmerhold: " + c.stage + ": done in "));
    }
}

TEST_F(ProgramTest, ProgressIsOneLineOnATerminalAndWholeLinesInALog)
{
    mProgressDelay = std::chrono::milliseconds(0);
    // Lines before the last report elapsed time with one decimal.
    const std::string going = "glimmerhold: (setting up the effect|rendering 32x32, depth 8)\\.\\.\\. [0-9]+\\.[0-9] s";
    const std::string done = "glimmerhold: rendering 32x32, depth 8: done in [0-9]+\\.[0-9] s";
    const std::vector<std::string> render{"render", mSmall, "-o", mOutput};
    std::vector<std::string> asked = render;
    asked.push_back("--progress");

    // Not on a terminal: only when asked for, in whole lines.
    ASSERT_EQ(Run(render), 0) << mErr.str();
    // Not on a terminal and not asked for: nothing at all.
    EXPECT_THAT(mErr.str(), IsEmpty());
    ASSERT_EQ(Run(asked), 0) << mErr.str();
    // Asked for in a log: no carriage returns, and every line is whole.
    EXPECT_THAT(mErr.str(), Not(HasSubstr("\r")));
    const std::vector<std::string> lines = Lines(mErr.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(std::vector(lines.begin(), lines.end() - 1), Each(MatchesRegex(going)));
    EXPECT_THAT(lines.back(), MatchesRegex(done));

    // On a terminal, asked for or not: one line rewritten in place, ended once.
    mErrorIsTerminal = true;
    for (const std::vector<std::string>& arguments : {render, asked}) {
        ASSERT_EQ(Run(arguments), 0) << mErr.str();
        const std::string written = mErr.str();
        // On a terminal each update starts with a carriage return, so the one line is rewritten in
        // place.
        ASSERT_THAT(written, StartsWith("\r"));
        // The only newline is the very last character: the line is ended once, when the render is
        // done.
        EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
        // What follows the last carriage return must be the final "done" line.
        EXPECT_THAT(written.substr(written.rfind('\r') + 1), MatchesRegex(done + "\n"));
    }
}

TEST_F(ProgramTest, AnEndlessParametersFileIsRefusedWithLittleMemory)
{
    const std::filesystem::path err = mFolder.Path() / "err.txt";
    const auto render = [&](const std::string& params) {
        // The parameters come through a pipe as /dev/stdin, so the program cannot learn their
        // length in advance. Standard error goes to err.txt.
        return test::RunInShell(params + " | '" + GLIMMERHOLD_PROGRAM_PATH + "' render '" + mSmall.string() + "' -o '" +
                                mOutput.string() + "' --params /dev/stdin 2>'" + err.string() + "'");
    };
    // The effect's set-up is what it is; the file is read after it.
    const test::ShellRun refusedAtOnce = render("echo x");
    EXPECT_EQ(refusedAtOnce.mExitCode, 2);
    EXPECT_THAT(Read(err), HasSubstr("is not valid JSON"));

    // An endless stream of spaces never becomes invalid JSON, so only a length limit stops the
    // reading.
    const test::ShellRun endless = render("yes ' '");
    EXPECT_EQ(endless.mExitCode, 2);
    EXPECT_EQ(Read(err), "glimmerhold: The parameters file /dev/stdin goes on past 4 MiB, longer than the values of "
                         "any effect take\n");
    // Reading past 4 MiB before refusing may use only up to 32 MiB (32 * 1024 KiB) more than the
    // baseline.
    EXPECT_LT(endless.mPeakKiB - refusedAtOnce.mPeakKiB, 32 * 1024);
    EXPECT_FALSE(std::filesystem::exists(mOutput));
}

// Every way a settings section can be damaged: the effect loads without it, names it in its log and
// leaves it as it was.
TEST_F(ProgramTest, DamagedSettingsSectionsAreSkippedAndLeftAsTheyWere)
{
    const std::filesystem::path folder = mFolder.Path() / "config" / "Veltrano" / "Plugins" / "GlimmerholdAE";
    // A folder where a file belongs.
    std::filesystem::create_directories(folder / "Folder.json");
    // 1e400 is outside a double's range.
    std::ofstream(folder / "Huge.json") << R"({"a": 1e400})";
    std::ofstream(folder / "Broken.json") << R"({"a": )";
    // Opening a FIFO to read blocks until a writer appears, and none ever does.
    ASSERT_EQ(mkfifo((folder / "Fifo.json").c_str(), 0644), 0);
    // /dev/zero never ends.
    std::filesystem::create_symlink("/dev/zero", folder / "Zero.json");
    std::filesystem::create_symlink(mFolder.Path() / "missing.json", folder / "Dangling.json");
    // The listing before the run; only log files may be added.
    const std::vector<std::string> before = FilesIn(folder);

    // Listing the parameters is enough to load the effect and read its settings.
    ASSERT_EQ(Run({"params"}), 0) << mErr.str();

    std::string log;
    for (const std::string& file : FilesIn(folder)) {
        if (file.ends_with(".log")) {
            log += Read(folder / file);
        }
    }
    for (const char* section : {"Folder", "Huge", "Broken", "Fifo", "Zero", "Dangling"}) {
        const std::filesystem::path path = folder / (std::string(section) + ".json");
        EXPECT_THAT(log, HasSubstr("Settings file " + path.string() + " is skipped and left as it is: ")) << section;
    }
    EXPECT_EQ(Read(folder / "Huge.json"), R"({"a": 1e400})");
    EXPECT_EQ(Read(folder / "Broken.json"), R"({"a": )");
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "Fifo.json"));
    EXPECT_EQ(std::filesystem::read_symlink(folder / "Zero.json"), "/dev/zero");
    std::vector<std::string> after = FilesIn(folder);
    // Log files are removed from the comparison because the run adds them.
    std::erase_if(after, [](const std::string& file) { return file.ends_with(".log"); });
    EXPECT_EQ(after, before);
}

TEST_F(ProgramTest, APerUserFolderThatCannotBeMadeIsNamedWithHowToChooseAnother)
{
    const std::filesystem::path file = mFolder.Path() / "file";
    std::ofstream(file) << "a file where a folder belongs";
    // Declared after the fixture's ScopedEnv, so it replaces the value for this test and is undone
    // first.
    const ko::test::ScopedEnv configHome("XDG_CONFIG_HOME", file.string());
    // Exit code 1: the failure happens in the effect's global set-up, not in reading the command
    // line.
    EXPECT_EQ(Run({"params"}), 1);
    EXPECT_THAT(mErr.str(), HasSubstr("glimmerhold: Global set-up failed: "));
    EXPECT_THAT(mErr.str(), HasSubstr("cannot create the per-user folder (set XDG_CONFIG_HOME to the absolute path of "
                                      "another folder): Not a directory [" +
                                      (file / "Veltrano" / "Plugins" / "GlimmerholdAE").string() + "]"));
}

TEST_F(ProgramTest, ALinkIsWrittenThroughToItsTarget)
{
    const std::filesystem::path target = mOutFolder / "target.png";
    std::ofstream(target) << "older picture";
    const std::filesystem::path link = mFolder.Path() / "link.png";
    // The link lies outside the out folder and points to a file inside it.
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(Run({"render", mSmall, "-o", link}), 0) << mErr.str();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_EQ(ReadPngFile(target).mImage.mWidth, 32);
    // Nothing is left beside the target, and the link was not replaced by a plain file.
    EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("target.png"));
}

// A signal that ends the program while it writes the picture removes the unfinished file and ends
// it as the signal does; the picture that was there stays.
TEST_F(ProgramTest, ASignalWhileThePictureIsWrittenLeavesTheOldPicture)
{
    // Each signal must remove the unfinished file and end the program with that same signal.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::ofstream(mOutput) << "older picture";
        // The test goes on only after WaitForRenameTo returns true; the out folder then holds two
        // files, as the message below says: the new picture beside the old one.
        ko::test::RenameGate gate(Program({"render", mSmall, "-o", mOutput}));
        ASSERT_TRUE(gate.WaitForRenameTo("lit.png"));
        EXPECT_EQ(FilesIn(mOutFolder).size(), 2u) << "the new picture is beside the old one";

        ASSERT_EQ(::kill(gate.Child(), signal), 0);
        const int status = Finished(gate);

        // Must be ended by the signal itself, not by an exit code; mErr helps when it was not.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status << " " << mErr.str();
        EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("lit.png"));
        EXPECT_EQ(Read(mOutput), "older picture");
    }
}

// A picture larger than the process may write (ulimit -f) fails like a full disk.
TEST_F(ProgramTest, APictureBeyondTheFileSizeLimitFailsAndLeavesTheOldPicture)
{
    // Room for the module's log; the picture takes more.
    constexpr rlim_t kLimit = 1024;
    ASSERT_EQ(Run({"render", mScene, "-o", mOutput}), 0) << mErr.str();
    ASSERT_GT(std::filesystem::file_size(mOutput), kLimit);
    std::ofstream(mOutput) << "older picture";
    // The lambda runs in the forked child before the program replaces it, and the limit survives
    // exec.
    ko::test::RenameGate gate([program = Program({"render", mScene, "-o", mOutput})] {
        // exec keeps an ignored signal ignored, so this starts the program with the default
        // disposition, under which crossing the limit kills the process. Exit code 1 with "File
        // too large" shows the program turns it into a write error itself.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        program();
    });
    const int status = Finished(gate);

    // Must be a plain exit with code 1, not a death by SIGXFSZ.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(mErr.str(), "glimmerhold: Cannot write " + mOutput.string() + ": File too large\n");
    EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("lit.png"));
    EXPECT_EQ(Read(mOutput), "older picture");
}

// The effect's settings sections, written back when the module is set down: a link stays a link to
// the file it leads to, a private file stays private.
TEST_F(ProgramTest, SettingsSectionsKeepTheirLinksAndPermissions)
{
    // Sections are written back when the module is set down, which a params run reaches.
    const std::filesystem::path settings = SettingsFolder();
    const std::filesystem::path dotfiles = mFolder.Path() / "dotfiles";
    std::filesystem::create_directories(settings);
    std::filesystem::create_directories(dotfiles);
    std::ofstream(dotfiles / "Linked.json") << R"({"linked":1})";
    std::filesystem::create_symlink(dotfiles / "Linked.json", settings / "Linked.json");
    std::ofstream(settings / "Private.json") << R"({"private":2})";
    ASSERT_EQ(::chmod((settings / "Private.json").c_str(), 0600), 0);

    ASSERT_EQ(Spawn("params"), 0) << mErr.str();

    EXPECT_EQ(std::filesystem::read_symlink(settings / "Linked.json"), dotfiles / "Linked.json");
    // The target behind the link gets the section rewritten with four-space indentation, and the
    // link itself stays.
    EXPECT_EQ(Read(dotfiles / "Linked.json"), "{\n    \"linked\": 1\n}");
    EXPECT_EQ(Read(settings / "Private.json"), "{\n    \"private\": 2\n}");
    struct stat status {};
    ASSERT_EQ(::stat((settings / "Private.json").c_str(), &status), 0);
    // Only the permission bits are compared: 0600 must survive the rewrite.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Nothing was left beside the link's target.
    EXPECT_THAT(FilesIn(dotfiles), ElementsAre("Linked.json"));
}

// A signal while the module writes its settings back leaves every section whole and nothing beside.
TEST_F(ProgramTest, ASignalWhileTheSettingsAreWrittenLeavesEverySectionWhole)
{
    const std::filesystem::path settings = SettingsFolder();
    std::filesystem::create_directories(settings);
    // Three sections, compact on disk; a rewritten section has four-space indentation, so each
    // file shows whether it was rewritten.
    std::ofstream(settings / "First.json") << R"({"first":1})";
    std::ofstream(settings / "Mine.json") << R"({"mine":2})";
    std::ofstream(settings / "Last.json") << R"({"last":3})";
    ko::test::RenameGate gate(Program({"params"}));
    // Once the gate reports the rename to Mine.json, the child is stopped with SIGTERM.
    ASSERT_TRUE(gate.WaitForRenameTo("Mine.json"));

    ASSERT_EQ(::kill(gate.Child(), SIGTERM), 0);
    const int status = Finished(gate);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << " " << mErr.str();
    std::vector<std::string> files = FilesIn(settings);
    std::erase_if(files, [](const std::string& file) { return file.ends_with(".log"); });
    // Exactly the three sections, with logs removed: no unfinished files beside them.
    EXPECT_THAT(files, ElementsAre("First.json", "Last.json", "Mine.json"));
    // Mine.json keeps its old compact text.
    EXPECT_EQ(Read(settings / "Mine.json"), R"({"mine":2})");
    // Either form is accepted for First and Last, since when they are written relative to Mine is
    // not fixed.
    EXPECT_THAT(Read(settings / "First.json"), AnyOf(R"({"first":1})", "{\n    \"first\": 1\n}"));
    EXPECT_THAT(Read(settings / "Last.json"), AnyOf(R"({"last":3})", "{\n    \"last\": 3\n}"));
}

TEST_F(ProgramTest, PreviewsOfAnySizeAreTheSizeTheHostAsks)
{
    // Odd and prime sizes and the example scene, each side divided by the factor and truncated, down
    // to a single pixel.
    const std::filesystem::path tiny = mFolder.Path() / "tiny.png";
    // Sizes are truncated: 97x61 at 1/3 gives 32x20, and 7x5 at 1/4 gives 1x1.
    const std::filesystem::path prime = mFolder.Path() / "prime.png";
    WritePng(tiny, Scene(7, 5));
    WritePng(prime, Scene(97, 61));
    const struct {
        std::filesystem::path input;
        std::array<std::pair<int, int>, 3> sizes; // at 1/2, 1/3 and 1/4
    } cases[] = {
        {tiny, {{{3, 2}, {2, 1}, {1, 1}}}},
        {prime, {{{48, 30}, {32, 20}, {24, 15}}}},
        {std::filesystem::path(KO_SOURCE_DIR) / "examples" / "scene.png", {{{128, 128}, {85, 85}, {64, 64}}}},
    };
    for (const auto& c : cases) {
        for (int factor = 2; factor <= 4; ++factor) {
            const std::string name = c.input.filename().string() + " at 1/" + std::to_string(factor);
            ASSERT_EQ(Run({"render", c.input, "-o", mOutput, "--downsample", std::to_string(factor)}), 0)
                << name << ": " << mErr.str();
            const Image preview = Image::LoadPNG(mOutput);
            // Factor 2 is index 0 of sizes.
            const auto [width, height] = c.sizes[static_cast<std::size_t>(factor - 2)];
            EXPECT_EQ(preview.mWidth, width) << name;
            EXPECT_EQ(preview.mHeight, height) << name;
        }
    }
}

TEST_F(ProgramTest, ARenderedFileKeepsWhatTheFileItReplacedHad)
{
    std::ofstream(mOutput) << "older picture";
    // 0600 on the old file must carry over to the picture that replaces it.
    ASSERT_EQ(::chmod(mOutput.c_str(), 0600), 0);
    ASSERT_EQ(Run({"render", mSmall, "-o", mOutput}), 0) << mErr.str();
    struct stat status {};
    ASSERT_EQ(::stat(mOutput.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(Image::LoadPNG(mOutput).mWidth, 32);

    // 250 bytes, as long as names go on most folders but for five.
    const std::filesystem::path longName = mOutFolder / (std::string(246, 'n') + ".png");
    ASSERT_EQ(Run({"render", mSmall, "-o", longName}), 0) << mErr.str();
    // A second run, so a file of that long name already exists and must be replaced.
    ASSERT_EQ(Run({"render", mSmall, "-o", longName}), 0) << mErr.str();
    EXPECT_EQ(Image::LoadPNG(longName).mWidth, 32);
    // No file beside the two pictures.
    EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("lit.png", longName.filename().string()));
}

TEST_F(ProgramTest, AnInputWithoutClearPixelsIsWarnedAbout)
{
    // Opaque sprites on a black background, and a grey one on a half transparent background.
    Image sprites = Image::Filled(16, 16, {1.0f, 0.0f, 0.0f, 0.0f});
    sprites.At(4, 4) = {1.0f, 1.0f, 0.5f, 0.0f};
    // Background alpha is 0.5; after 8-bit encoding it reads back as 128/255, the 50.1961% in the
    // last warning.
    Image halfClear = Image::Filled(16, 16, {0.5f, 0.0f, 0.0f, 0.0f});
    halfClear.At(4, 4) = {1.0f, 0.5f, 0.5f, 0.5f};
    const std::filesystem::path opaque = mFolder.Path() / "sprites.png";
    const std::filesystem::path half = mFolder.Path() / "half.png";
    WritePng(opaque, sprites);
    WritePng(half, halfClear);
    // Each case that warns must still exit 0 and write the picture.
    const std::string warning = "glimmerhold: warning: no pixel of the input lets light through: every alpha is at "
                                "or above Alpha Threshold ";
    const struct {
        std::filesystem::path input;
        std::vector<std::string> settings;
        std::string warning;
    } cases[] = {
        {opaque, {}, warning + "(75%), so the picture comes out unlit. Set \"Lighting Mode=Brightness\" to let light "
                               "through the pixels darker than Lighting Threshold\n"},
        {opaque, {"Lighting Mode=Brightness"}, ""},
        {opaque, {"Lighting Mode=Brightness", "Lighting Threshold=0%"},
         warning + "(75%) and every luminance at or above Lighting Threshold (0%), so the picture comes out unlit. "
                   "Raise Lighting Threshold above the darkest pixel's luminance, 0%\n"},
        {half, {"Alpha Threshold=50%"},
         warning + "(50%), so the picture comes out unlit. Set \"Lighting Mode=Brightness\" to let light through the "
                   "pixels darker than Lighting Threshold, or raise Alpha Threshold above the lowest alpha, "
                   "50.1961%\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"render", c.input, "-o", mOutput};
        for (const std::string& setting : c.settings) {
            arguments.insert(arguments.end(), {"--set", setting});
        }
        ASSERT_EQ(Run(arguments), 0) << mErr.str();
        EXPECT_EQ(mErr.str(), c.warning) << testing::PrintToString(c.settings);
        EXPECT_TRUE(std::filesystem::exists(mOutput));
    }
}

TEST_F(ProgramTest, ParamsListsTheDebugGroupInEveryBuildButRelease)
{
    ASSERT_EQ(Run({"params", "--json"}), 0) << mErr.str();
    // What scripts/run looks for to tell that the build it made lists none.
    const std::regex debugGroup("\"group\": *\"Debug");
    const std::string listing = mOut.str();
    const auto count = std::distance(std::sregex_iterator(listing.begin(), listing.end(), debugGroup), {});
    // Six parameters in the Debug group outside Release builds, none in Release.
    EXPECT_EQ(count, std::string_view(KO_BUILD_CONFIGURATION) == "Release" ? 0 : 6);
}

TEST_F(ProgramTest, ValuesThatChangeNothingAreWarnedAbout)
{
    const std::filesystem::path params = mFolder.Path() / "Parameters.kop";
    // 4294967609 is 2^32 + 313, Intensity's id plus 2^32: an id that would land on Intensity if
    // cut to 32 bits must still be reported as unknown. 313 at 1.5 is in range in the file's units
    // and draws no warning.
    std::ofstream(params) << R"([{"id": 4242, "value": 1}, {"id": 4294967609, "value": 30},
                                 {"id": 313, "value": 1.5}])";
    // Sun Size=15 is its default, so although Sun Size is disabled it draws no warning; the set
    // values that differ from the defaults do.
    ASSERT_EQ(Run({"render", mSmall, "-o", mOutput, "--params", params, "--set", "Lighting Threshold=20%", "--set",
                   "Sky Color=#ff0000", "--set", "Sun Size=15"}),
              0)
        << mErr.str();
    EXPECT_THAT(Lines(mErr.str()),
                ElementsAre("glimmerhold: warning: Element 0 of the parameters file " + params.string() +
                                " has id 4242, which no parameter of the effect has: it is passed over",
                            "glimmerhold: warning: Element 1 of the parameters file " + params.string() +
                                " has id 4294967609, which no parameter of the effect has: it is passed over",
                            "glimmerhold: warning: \"Lighting Threshold\" is hidden with these settings: its value "
                            "20% has no effect",
                            "glimmerhold: warning: \"Sky & Sun/Sky Color\" is disabled with these settings: its value "
                            "#ff0000 has no effect"));
    EXPECT_TRUE(std::filesystem::exists(mOutput));

    // Brightness mode shows Lighting Threshold and Enabled turns Sky & Sun on, so these same
    // values change the render and draw no warning.
    ASSERT_EQ(Run({"render", mSmall, "-o", mOutput, "--set", "Lighting Mode=Brightness", "--set",
                   "Lighting Threshold=20%", "--set", "Sky & Sun/Enabled=on", "--set", "Sky Color=#ff0000"}),
              0)
        << mErr.str();
    EXPECT_THAT(mErr.str(), IsEmpty());
}

TEST_F(ProgramTest, TheListingShowsThePanelAtTheDefaultsAsRenderJudgesIt)
{
    ASSERT_EQ(Run({"params", "--json"}), 0) << mErr.str();
    // A std::map, so the expected entries are in name order: Sun Angle comes before Sun Color.
    std::map<std::string, std::string> listed;
    for (const json& parameter : json::parse(mOut.str())) {
        if (parameter["hidden"]) {
            listed[ListedName(parameter)] = "hidden";
        } else if (parameter["disabled"]) {
            listed[ListedName(parameter)] = "disabled";
        }
    }
    EXPECT_THAT(listed, ElementsAre(std::pair("Lighting Threshold", "hidden"),
                                    std::pair("Sky & Sun/Sky Color", "disabled"),
                                    std::pair("Sky & Sun/Sky Intensity", "disabled"),
                                    std::pair("Sky & Sun/Sun Angle", "disabled"),
                                    std::pair("Sky & Sun/Sun Color", "disabled"),
                                    std::pair("Sky & Sun/Sun Intensity", "disabled"),
                                    std::pair("Sky & Sun/Sun Size", "disabled")));

    // Every hidden or disabled parameter is set to a value other than its default, so each one
    // should draw exactly one warning.
    ASSERT_EQ(Run({"render", mSmall, "-o", mOutput, "--set", "Lighting Threshold=20%", "--set", "Sky Color=#ff0000",
                   "--set", "Sky Intensity=50%", "--set", "Sun Color=#ff0000", "--set", "Sun Intensity=50%", "--set",
                   "Sun Angle=30", "--set", "Sun Size=20"}),
              0)
        << mErr.str();
    const std::regex warning("glimmerhold: warning: \"(.*)\" is (hidden|disabled) with these settings: .*");
    std::map<std::string, std::string> warned;
    for (const std::string& line : Lines(mErr.str())) {
        std::smatch match;
        // Every line of standard error must be such a warning, nothing else.
        ASSERT_TRUE(std::regex_match(line, match, warning)) << line;
        warned[match[1]] = match[2];
    }
    // The warnings must name the same parameters, in the same states, as the listing shows.
    EXPECT_EQ(warned, listed);
}

// The frame the host stand-in renders itself, with the values set straight in its parameter store.
class DirectRender {
public:
    // mHost is declared first, so it is built before mAegp and mLayers, which take it.
    explicit DirectRender(const Image& source)
        : mHost(host::Module::Load(GLIMMERHOLD_MODULE_PATH))
        , mAegp(mHost)
        , mLayers(mHost)
        , mSource(source)
    {
        host::Project& project = mAegp.GetProject();
        // A composition with the source's size, one layer, and the effect placed on that layer,
        // before the first command is sent.
        project.PlaceEffect(project.AddLayer(project.AddComp("Main", source.mWidth, source.mHeight), "Scene"));
        // Global, parameter and sequence set-up, in this order, before any value is stored or any
        // frame rendered.
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }

    ~DirectRender()
    {
        // Set-down in reverse order; then both audits must find nothing left behind.
        EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // The stored value of the parameter with the unique id.
    PF_ParamDefUnion& Value(A_long id)
    {
        // The added definitions do not include slot 0, so the i-th one added is at index i + 1 in
        // the parameter store.
        const std::vector<PF_ParamDef>& defs = mHost.GetAddedParams();
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].uu.id == id) {
                return mHost.Params().Value(static_cast<PF_ParamIndex>(i + 1)).u;
            }
        }
        // After reporting the failure it returns slot 0, so the caller still has a reference to
        // write to.
        ADD_FAILURE() << "No parameter has id " << id;
        return mHost.Params().Value(0).u;
    }

    Image Render()
    {
        mHost.InData().width = mSource.mWidth;
        mHost.InData().height = mSource.mHeight;
        // The source is the input layer, slot 0.
        mLayers.SetLayer(0, mSource);
        const std::vector<PF_ParamDef>& defs = mHost.GetAddedParams();
        // Every layer parameter is set to no layer, matching a command-line render without
        // --occlusion.
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].param_type == PF_Param_LAYER) {
                mLayers.SetNoLayer(static_cast<PF_ParamIndex>(i + 1));
            }
        }
        host::SmartRenderFrame frame(mHost, mLayers);
        // The pre-render asks for the whole frame.
        EXPECT_EQ(frame.PreRender({0, 0, mSource.mWidth, mSource.mHeight}), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(frame.Render(), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(frame.Audit(), IsEmpty());
        // Copied pixel by pixel into an Image, so it can be compared with the PNG the program
        // wrote and saved beside it.
        const World& output = *frame.Output();
        Image picture = Image::Filled(output.Get()->width, output.Get()->height, {});
        for (int y = 0; y < picture.mHeight; ++y) {
            for (int x = 0; x < picture.mWidth; ++x) {
                picture.At(x, y) = output.Read(x, y);
            }
        }
        return picture;
    }

private:
    host::EffectHost mHost;
    host::AegpHost mAegp;
    host::Layers mLayers;
    Image mSource;
};

TEST_F(ProgramTest, RendersTheFrameTheHostStandInRendersWithTheSameValues)
{
    // Both pictures are kept in this folder after the run, so a mismatch can be looked at.
    const std::filesystem::path folder(KO_CLI_RENDERS_DIR);
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "ProgramScene.png";
    // "intensity" in lower case must still name Intensity. The colour is given as red, green,
    // blue.
    ASSERT_EQ(Run({"render", mScene, "-o", picture, "--set", "intensity=150%", "--set", "Sky & Sun/Enabled=on",
                   "--set", "Sun Angle=30", "--set", "Sky Color=20,40,200", "--set", "Angular Quality=Low"}),
              0)
        << mErr.str();
    const Image rendered = Image::LoadPNG(picture);

    // The host is set down at the end of the block, before the pictures are compared.
    Image expected;
    {
        DirectRender direct(Scene(64, 64));
        // 150.0 in percent, the 150% given to --set.
        direct.Value(313).fs_d.value = 150.0;
        direct.Value(333).bd.value = 1;
        // 30 shifted left 16 bits is 30 in 16.16 fixed point.
        direct.Value(342).ad.value = 30 << 16;
        // The pixel's first field is alpha, so 255 is opaque and 20, 40, 200 are red, green and
        // blue.
        direct.Value(334).cd.value = {255, 20, 40, 200};
        // A popup's value is 1-based, so 1 is its first item.
        direct.Value(326).pd.value = 1;
        expected = direct.Render();
    }
    // Written before the size checks, so the expected picture exists even when they fail.
    WritePng(folder / "ProgramSceneExpected.png", expected);
    ASSERT_EQ(rendered.mWidth, 64);
    ASSERT_EQ(rendered.mHeight, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                // Exact equality, with no tolerance; the first mismatch stops the test and names
                // its pixel and channel.
                ASSERT_EQ(rendered.At(x, y)[c], expected.At(x, y)[c]) << x << "," << y << " channel " << c;
            }
        }
    }
}

} // namespace
} // namespace host::cli
