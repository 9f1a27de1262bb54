/*
 * Checks the debug dump of a render request. PluginState::ToJson turns a state into readable JSON,
 * and StateDump writes the draw info, output image, state and clip requests to StateDump.kos and
 * each input frame to files under StateInputs. The fixture points XDG_CONFIG_HOME at a temporary
 * folder and builds a three-parameter After Effects document whose clip names become input file
 * names. Tests create an enabled or disabled dump, call DumpState or DumpInput, and read the files
 * back. A new enabled dump clears the input files left by the previous one.
 */
#include "Parameters/ParameterFakes.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/DrawInfo.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/StateDump.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The description's positions: a source layer, a slider and a layer whose name leaves folders.
constexpr int32_t kSource = 0;
constexpr int32_t kOther = 2;

// Parses the whole file; a missing or malformed file makes nlohmann::json::parse throw, which
// fails the test.
nlohmann::json ReadJSON(const std::filesystem::path& file)
{
    std::ifstream stream(file);
    return nlohmann::json::parse(stream);
}

// nlohmann::json stores objects in a std::map, so items() yields keys sorted, which is why the
// ElementsAre lists below are alphabetical.
std::vector<std::string> Keys(const nlohmann::json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class StateDumpTest : public ::testing::Test {
protected:
    void SetUp() override { mManager.InitFor(HostApplication::AfterEffects); }

    // Returns the file names in StateInputs in sorted order, or nothing if the folder was never
    // created; the sort is needed because directory_iterator order is unspecified.
    std::vector<std::string> InputFiles() const
    {
        std::vector<std::string> files;
        const std::filesystem::path folder = StateDump::Directory() / "StateInputs";
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                files.push_back(entry.path().filename().string());
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // A 2 x 2 image of 8-bit pixels.
    ImageInfo Image(PixelChannels channels = PixelChannels::RGBA)
    {
        ImageInfo image;
        image.mWidth = 2;
        image.mHeight = 2;
        image.mRowBytes = 8;
        image.mPixelChannels = channels;
        image.mPixels = mPixels.data();
        return image;
    }

    static InputClipRequest Request(int32_t index, bool empty = false)
    {
        InputClipRequest request;
        request.mIndex = index;
        request.mEmpty = empty;
        // Two frames, which the dump reports as "Frames": 2.
        request.mFrames = {{0, 1, 24}, {1, 1, 24}};
        return request;
    }

    // Members are built top to bottom: the temporary folder must exist before its path is
    // exported, and the variable is set before any dump runs.
    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    // Parameters sit at description positions 0, 1 and 2, matching kSource and kOther.
    TestManager mManager{Document({Param("SourceClip", 1, {{"fullName", "Source"}}), Slider(2),
                                   Param("Clip", 3, {{"fullName", "../Other\tLayer"}})})};
    std::vector<uint8_t> mPixels = std::vector<uint8_t>(16, 200);
};

TEST_F(StateDumpTest, StateWithoutCameraAndLights)
{
    PluginState state;
    state.SetCommonData(glm::mat4(2.0f), true, 0.25f);
    state.AppendJSONPart(PluginState::Part::PreDraw, {{"Key", 1}});
    const nlohmann::json json = state.ToJson(mManager.GetPacker());
    // Without camera or lights there are no Camera or Lights keys at all, only the two flags set
    // to false.
    EXPECT_THAT(Keys(json), ElementsAre("CommonData", "Draw", "DrawBinary", "NeedCamera", "NeedLights",
                                        "PackedParameters", "PreDraw"));
    EXPECT_EQ(json["NeedCamera"], false);
    EXPECT_EQ(json["NeedLights"], false);
    EXPECT_EQ(json["CommonData"]["MSAA"], true);
    EXPECT_EQ(json["CommonData"]["TransitionCompletion"], 0.25);
    EXPECT_EQ(json["CommonData"]["GlobalTransform"][0], 2.0);
    // GlobalTransform is flattened to 16 numbers: element 0 is the diagonal 2, and element 1 is an
    // off-diagonal 0.
    EXPECT_EQ(json["CommonData"]["GlobalTransform"][1], 0.0);
    EXPECT_EQ(json["PreDraw"]["Key"], 1);
    EXPECT_TRUE(json["Draw"].is_null());
    // An unwritten part serializes in nlohmann's binary form, with no bytes and a null subtype.
    EXPECT_EQ(json["DrawBinary"].dump(), R"({"bytes":[],"subtype":null})");
}

TEST_F(StateDumpTest, StateWithCameraAndLights)
{
    PluginState state;
    CameraInfo camera;
    camera.mCameraType = CameraType::Orthographic;
    camera.mZoom = 3.0f;
    camera.mUseAperture = 1;
    camera.mAperture = {4.0f, 5.0f};
    state.SetCamera(true, camera);
    Light parallel;
    parallel.mType = LightType::Parallel;
    parallel.mFalloffType = FalloffType::InverseSquareClamped;
    Light unnamed;
    // These values lie outside the named enumerators; the expectations show the type dumps as null
    // while the falloff dumps as "Unknown".
    unnamed.mType = static_cast<LightType>(4);
    unnamed.mFalloffType = static_cast<FalloffType>(9);
    const std::vector<Light> lights{parallel, unnamed};
    state.SetLights(true, lights);
    // The JSON string "xy" is stored with its quotes, so DrawBinary holds four bytes: quote, x, y,
    // quote.
    state.AppendJSONPart(PluginState::Part::DrawBinary, "xy");
    const nlohmann::json json = state.ToJson(mManager.GetPacker());
    EXPECT_EQ(json["Camera"]["CameraType"], "Orthographic");
    EXPECT_EQ(json["Camera"]["Zoom"], 3.0);
    EXPECT_EQ(json["Camera"]["Horizontal"], 4.0);
    EXPECT_EQ(json["Camera"]["Vertical"], 5.0);
    ASSERT_EQ(json["Lights"].size(), 2u);
    EXPECT_EQ(json["Lights"][0]["mType"], "Parallel");
    EXPECT_EQ(json["Lights"][0]["mFalloffType"], "InverseSquareClamped");
    EXPECT_TRUE(json["Lights"][1]["mType"].is_null());
    EXPECT_EQ(json["Lights"][1]["mFalloffType"], "Unknown");
    EXPECT_EQ(json["Lights"][0]["mColor"].size(), 4u);
    EXPECT_EQ(json["DrawBinary"].dump(), R"({"bytes":[34,120,121,34],"subtype":null})");
}

TEST_F(StateDumpTest, TheDumpFileHoldsTheDrawTheOutputTheStateAndTheRequests)
{
    StateDump dump(true, mManager);
    DrawInfo drawInfo;
    drawInfo.mOutputInfo.mOutputWidth = 64;
    drawInfo.mOutputInfo.mOffsetX = 5;
    PluginState state;
    // The second request is marked empty, yet its name still comes from the clip parameter at
    // position 2.
    dump.DumpState(drawInfo, state, Image(), {Request(kSource), Request(kOther, true)});

    const nlohmann::json json = ReadJSON(StateDump::Directory() / "StateDump.kos");
    EXPECT_THAT(Keys(json), ElementsAre("DrawInfo", "ImageInfo", "InputClipRequests", "State"));
    // mOffsetX, set above, is not among the dumped mOutputInfo keys; only the listed fields are
    // written.
    EXPECT_THAT(Keys(json["DrawInfo"]["mOutputInfo"]),
                ElementsAre("mFullHeight", "mFullWidth", "mNativeOrigin", "mOutputHeight", "mOutputWidth", "mPivotX",
                            "mPivotY", "mScaleX", "mScaleY"));
    EXPECT_EQ(json["DrawInfo"]["mCameraInfo"]["mCameraType"], "Unknown");
    EXPECT_EQ(json["DrawInfo"]["mCameraInfo"]["mView"].size(), 16u);
    EXPECT_EQ(json["ImageInfo"]["mPixelChannels"], "RGBA");
    const nlohmann::json& other = json["InputClipRequests"][1];
    // The JSON keeps the raw full name, tab included; only file names are changed.
    EXPECT_EQ(other["Name"], "../Other\tLayer");
    EXPECT_EQ(other["Empty"], true);
    EXPECT_EQ(other["Frames"], 2);
    EXPECT_THAT(Keys(other["Rect"]), ElementsAre("mHeight", "mWidth", "mX", "mY"));
}

// Each frame of a request gives three files; an empty request gives none.
TEST_F(StateDumpTest, InputsGiveThreeFilesPerFrameUnderSafeNames)
{
    StateDump dump(true, mManager);
    // Frames 0 and 1 of one clip get separate base names, and an ARGB image still yields a .tga.
    dump.DumpInput(Request(kSource), 0, Image());
    dump.DumpInput(Request(kSource), 1, Image(PixelChannels::ARGB));
    dump.DumpInput(Request(kOther), 0, Image());
    // An empty request writes no files even though an image is given.
    dump.DumpInput(Request(kOther, true), 1, Image());
    EXPECT_THAT(InputFiles(),
                ElementsAre("Source_0.dat", "Source_0.json", "Source_0.tga", "Source_1.dat", "Source_1.json",
                            "Source_1.tga", "___Other_Layer_0.dat", "___Other_Layer_0.json", "___Other_Layer_0.tga"));
    std::ifstream rows(StateDump::Directory() / "StateInputs" / "Source_0.dat", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(rows), std::istreambuf_iterator<char>()};
    // 2 rows x 8 row bytes = 16 bytes of raw pixels.
    EXPECT_EQ(bytes.size(), 16u);
    EXPECT_EQ(ReadJSON(StateDump::Directory() / "StateInputs" / "Source_0.json")["mRowBytes"], 8);
}

TEST_F(StateDumpTest, BaseNamesStayInsideTheFolder)
{
    // Expected rule: each "..", slash, backslash, colon and control character becomes an
    // underscore, then "_" and the frame index are appended. So "../../etc/x" yields six
    // underscores before "etc_x", and "..." keeps its last dot as "__.".
    EXPECT_EQ(StateDump::InputBaseName("Source", 0), "Source_0");
    EXPECT_EQ(StateDump::InputBaseName("../../etc/x", 1), "______etc_x_1");
    EXPECT_EQ(StateDump::InputBaseName("a\\b:c", 2), "a_b_c_2");
    EXPECT_EQ(StateDump::InputBaseName("...", 3), "__._3");
    EXPECT_EQ(StateDump::InputBaseName("line\nbreak", 4), "line_break_4");
}

// A new dump removes the input files of the earlier one and nothing else; a failing input is
// logged and left out without failing.
TEST_F(StateDumpTest, ANewDumpRemovesOnlyTheFilesOfTheEarlierOne)
{
    {
        StateDump dump(true, mManager);
        dump.DumpInput(Request(kSource), 0, Image());
    }
    const std::filesystem::path inputs = StateDump::Directory() / "StateInputs";
    // Leftovers that no dump wrote: a plain text file, and a folder whose name ends like an image
    // file.
    std::ofstream(inputs / "Notes.txt") << "kept";
    std::filesystem::create_directory(inputs / "Folder.tga");

    StateDump dump(true, mManager);
    // Creating the new dump has already removed the earlier Source_0 files but kept these two.
    EXPECT_THAT(InputFiles(), ElementsAre("Folder.tga", "Notes.txt"));
    ImageInfo alpha = Image(PixelChannels::Alpha);
    // An alpha image with 2 row bytes: the expectations show .dat and .json written but no .tga,
    // and DumpInput still returns normally.
    alpha.mRowBytes = 2;
    dump.DumpInput(Request(kSource), 0, alpha);
    EXPECT_THAT(InputFiles(), ElementsAre("Folder.tga", "Notes.txt", "Source_0.dat", "Source_0.json"));
}

TEST_F(StateDumpTest, ADisabledDumpWritesNothing)
{
    StateDump dump(false, mManager);
    dump.DumpInput(Request(kSource), 0, Image());
    dump.DumpState(DrawInfo{}, PluginState{}, Image(), {Request(kSource)});
    // When disabled, neither call creates even the dump folder.
    EXPECT_FALSE(std::filesystem::exists(StateDump::Directory()));
}

} // namespace
} // namespace ko::test
