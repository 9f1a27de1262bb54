#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdCli/PngOutput.h>
#include <GlimmerholdCli/Program.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

namespace host::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using nlohmann::json;

// Every line of 'glimmerhold params' up to the end of the groups every configuration defines.
const char* const kListing[] = {
    "NAME                      GROUP            TYPE      DEFAULT    RANGE OR ITEMS     IN THE PANEL",
    "v1.0.0                                     control",
    "Documentation                              button",
    "Occlusion                                  layer",
    "Intensity                                  percent   100%       0% to 2000%",
    "Emission Threshold                         percent   0%         0% to 1000%",
    "Lighting Mode                              popup     Alpha      Alpha, Brightness",
    "Lighting Threshold                         percent   10%        0% to 100%         hidden",
    "Alpha Threshold                            percent   75%        0.1% to 100%",
    "Fix Alpha Edges                            checkbox  off",
    "Draw Source                                checkbox  on",
    "Transparent Background                     checkbox  off",
    "Enabled                   Sky & Sun        checkbox  off",
    "Sky Color                 Sky & Sun        colour    #337fff",
    "Sky Intensity             Sky & Sun        percent   100%       0% to 2000%",
    "Sun Color                 Sky & Sun        colour    #ffb219",
    "Sun Intensity             Sky & Sun        percent   1000%      0% to 10000%",
    "Sun Angle                 Sky & Sun        angle     -24.5916\u00b0",
    "Sun Size                  Sky & Sun        number    15         10 to 180",
    "Preview Lighting Area     Render Settings  checkbox  off",
    "Probe Spacing             Render Settings  integer   1          1 to 8",
    "Base Interval Length      Render Settings  number    1          0.25 to 256",
    "Working Resolution        Render Settings  popup     Full       Full, 1/2, 1/4",
    "Angular Quality           Render Settings  popup     Medium     Low, Medium, High",
    "Anti-Aliasing             Render Settings  checkbox  on",
    "HDR Lighting Compression  Render Settings  percent   0%         0% to 100%",
    "Render Info               Render Settings  button",
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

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
Image Scene(int size)
{
    Image image = Image::Filled(size, size, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dx = x - size / 4;
            const int dy = y - size / 4;
            if (dx * dx + dy * dy < size / 4) {
                image.At(x, y) = {1.0f, 1.0f, 0.8f, 0.2f};
            } else if (x > size * 3 / 4 && y > size * 3 / 4) {
                image.At(x, y) = {1.0f, 0.2f, 0.4f, 1.0f};
            } else if (x == size / 2 && y > size / 4) {
                image.At(x, y) = {1.0f, 0.0f, 0.0f, 0.0f};
            }
        }
    }
    return image;
}

void WritePng(const std::filesystem::path& path, const Image& image)
{
    const std::vector<uint8_t> png = EncodePng(image, 8);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
}

// glimmerhold in this process with the module built beside it, on the machine's Vulkan device.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(mOutFolder);
        WritePng(mScene, Scene(64));
        WritePng(mSmall, Scene(32));
    }

    int Run(std::vector<std::string> arguments)
    {
        mOut.str("");
        mErr.str("");
        return RunProgram(arguments, mOut, mErr, {GLIMMERHOLD_MODULE_PATH, false});
    }

    ko::test::TempDir mFolder;
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", (mFolder.Path() / "config").string()};
    std::filesystem::path mScene = mFolder.Path() / "scene.png";
    std::filesystem::path mSmall = mFolder.Path() / "small.png";
    std::filesystem::path mOutFolder = mFolder.Path() / "out";
    std::filesystem::path mOutput = mOutFolder / "lit.png";
    std::ostringstream mOut;
    std::ostringstream mErr;
};

TEST_F(ProgramTest, ParamsListsTheParametersTheHostShowsWithTheirDefaults)
{
    ASSERT_EQ(Run({"params"}), 0) << mErr.str();
    const std::vector<std::string> lines = Lines(mOut.str());
    ASSERT_GE(lines.size(), std::size(kListing));
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + std::ssize(kListing)),
                ElementsAreArray(kListing));
    EXPECT_THAT(mErr.str(), IsEmpty());
}

TEST_F(ProgramTest, ParamsAsJson)
{
    ASSERT_EQ(Run({"params", "--json"}), 0) << mErr.str();
    const json list = json::parse(mOut.str());
    ASSERT_TRUE(list.is_array());
    ASSERT_GE(list.size(), std::size(kListing) - 1);
    EXPECT_EQ(list[3], json::parse(R"({"name": "Intensity", "group": "", "type": "percent", "id": 313,
        "hidden": false, "disabled": false, "default": 100.0, "min": 0.0, "max": 2000.0})"));
    EXPECT_EQ(list[21], json::parse(R"({"name": "Working Resolution", "group": "Render Settings", "type": "popup",
        "id": 325, "hidden": false, "disabled": false, "default": "Full", "items": ["Full", "1/2", "1/4"]})"));
    EXPECT_EQ(list[12]["default"], "#337fff");
    EXPECT_NEAR(list[16]["default"].get<double>(), -24.591559, 1e-4);
}

TEST_F(ProgramTest, InputErrorsWriteNothing)
{
    const std::filesystem::path text = mFolder.Path() / "notes.png";
    std::ofstream(text) << "not a picture";
    const std::filesystem::path params = mFolder.Path() / "Parameters.kop";
    std::ofstream(params) << R"([{"id": 313, "value": "bright"}])";
    const std::string out = mOutput.string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    };
    const Case cases[] = {
        {{"render", mScene, "-o", out, "--set", "Intensty=150"}, 2, "closest names are \"Intensity\""},
        {{"render", mScene, "-o", out, "--set", "Intensity=5000"}, 2, "\"Intensity\" takes a number from 0% to 2000%"},
        {{"render", mScene, "-o", out, "--set", "Lighting Mode=Sideways"}, 2, "one of Alpha, Brightness"},
        {{"render", mScene, "-o", out, "--set", "Render Info=1"}, 2, "\"Render Settings/Render Info\" is a button"},
        {{"render", mFolder.Path() / "missing.png", "-o", out}, 2, "Input image: Cannot read the PNG file"},
        {{"render", text, "-o", out}, 2, "Input image: Cannot read the PNG file"},
        {{"render", mScene, "-o", out, "--occlusion", mSmall}, 2, "is 32x32, the input image 64x64"},
        {{"render", mScene, "-o", out, "--params", params}, 2, "\"Intensity\" (id 313) takes a number"},
        {{"render", mScene, "-o", out, "--depth", "24"}, 2, "--depth takes 8, 16 or 32"},
        {{"render", mScene, "-o", out, "--module", text}, 1, "notes.png"},
    };
    for (const Case& c : cases) {
        std::ofstream(mOutput) << "older picture";
        EXPECT_EQ(Run(c.arguments), c.exitCode) << mErr.str();
        EXPECT_THAT(mErr.str(), HasSubstr(c.error));
        EXPECT_THAT(FilesIn(mOutFolder), ElementsAre("lit.png"));
        EXPECT_EQ(Read(mOutput), "older picture");
    }

    EXPECT_EQ(Run({"render", mScene, "-o", (mFolder.Path() / "nowhere" / "lit.png").string()}), 2);
    EXPECT_THAT(mErr.str(), HasSubstr("The output folder"));
    EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "nowhere"));
}


// The frame the host stand-in renders itself, with the values set straight in its parameter store.
class DirectRender {
public:
    explicit DirectRender(const Image& source)
        : mHost(host::Module::Load(GLIMMERHOLD_MODULE_PATH))
        , mAegp(mHost)
        , mLayers(mHost)
        , mSource(source)
    {
        host::Project& project = mAegp.GetProject();
        project.PlaceEffect(project.AddLayer(project.AddComp("Main", source.mWidth, source.mHeight), "Scene"));
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE) << mHost.LastMessage();
    }

    ~DirectRender()
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // The stored value of the parameter with the unique id.
    PF_ParamDefUnion& Value(A_long id)
    {
        const std::vector<PF_ParamDef>& defs = mHost.GetAddedParams();
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].uu.id == id) {
                return mHost.Params().Value(static_cast<PF_ParamIndex>(i + 1)).u;
            }
        }
        ADD_FAILURE() << "No parameter has id " << id;
        return mHost.Params().Value(0).u;
    }

    Image Render()
    {
        mHost.InData().width = mSource.mWidth;
        mHost.InData().height = mSource.mHeight;
        mLayers.SetLayer(0, mSource);
        const std::vector<PF_ParamDef>& defs = mHost.GetAddedParams();
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].param_type == PF_Param_LAYER) {
                mLayers.SetNoLayer(static_cast<PF_ParamIndex>(i + 1));
            }
        }
        host::SmartRenderFrame frame(mHost, mLayers);
        EXPECT_EQ(frame.PreRender({0, 0, mSource.mWidth, mSource.mHeight}), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(frame.Render(), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(frame.Audit(), IsEmpty());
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
    const std::filesystem::path folder(KO_CLI_RENDERS_DIR);
    std::filesystem::create_directories(folder);
    const std::filesystem::path picture = folder / "ProgramScene.png";
    ASSERT_EQ(Run({"render", mScene, "-o", picture, "--set", "intensity=150%", "--set", "Sky & Sun/Enabled=on",
                   "--set", "Sun Angle=30", "--set", "Sky Color=20,40,200", "--set", "Angular Quality=Low"}),
              0)
        << mErr.str();
    const Image rendered = Image::LoadPNG(picture);

    Image expected;
    {
        DirectRender direct(Scene(64));
        direct.Value(313).fs_d.value = 150.0;
        direct.Value(333).bd.value = 1;
        direct.Value(342).ad.value = 30 << 16;
        direct.Value(334).cd.value = {255, 20, 40, 200};
        direct.Value(326).pd.value = 1;
        expected = direct.Render();
    }
    WritePng(folder / "ProgramSceneExpected.png", expected);
    ASSERT_EQ(rendered.mWidth, 64);
    ASSERT_EQ(rendered.mHeight, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            for (std::size_t c = 0; c < 4; ++c) {
                ASSERT_EQ(rendered.At(x, y)[c], expected.At(x, y)[c]) << x << "," << y << " channel " << c;
            }
        }
    }
}

} // namespace
} // namespace host::cli
