/*
 * Runs glimmerhold in-process through RunProgram against a module that copies its layer and, when
 * the GLIMMERHOLD_TEST_LEAVE variable names a kind, leaves that kind behind with the host. SetUp
 * writes an 8x8 scene PNG once per test, and Render sets the variable, clears the captured errors
 * and renders the scene to lit.png. One test shows a clean render exits 0 and writes the picture;
 * the other checks every leftover kind for exit 1, a named problem and an untouched old picture.
 */
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdCli/PngOutput.h>
#include <GlimmerholdCli/Program.h>

#include <GlimmerholdHost/Worlds.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace host::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// glimmerhold over a small module that copies its layer and, when told, leaves something behind
// with the host on the smart render.
class ProgramBooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Image scene = Image::Filled(8, 8, {1.0f, 0.0f, 0.0f, 0.0f});
        // The one marked pixel, so the output can be checked for a real copy of the layer.
        scene.At(2, 3) = {1.0f, 1.0f, 0.5f, 0.0f};
        const std::vector<uint8_t> png = EncodePng(scene, 8);
        std::ofstream(mScene, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // Renders the scene with the module leaving behind what leave names.
    int Render(const std::optional<std::string>& leave)
    {
        // The variable lasts only for this render, so each loop iteration sees just its own case.
        ko::test::ScopedEnv leaving("GLIMMERHOLD_TEST_LEAVE", leave);
        // Cleared because the loop renders repeatedly on one fixture, and each message must be
        // checked alone.
        mErr.str("");
        const std::vector<std::string> arguments{"render", mScene.string(), "-o", mOutput.string()};
        return RunProgram(arguments, mOut, mErr, {GLIMMERHOLD_LEAKING_MODULE_PATH, false});
    }

    ko::test::TempDir mFolder;
    std::filesystem::path mScene = mFolder.Path() / "scene.png";
    std::filesystem::path mOutput = mFolder.Path() / "lit.png";
    std::ostringstream mOut;
    std::ostringstream mErr;
};

TEST_F(ProgramBooksTest, AModuleThatGivesEverythingBackRenders)
{
    ASSERT_EQ(Render(std::nullopt), 0) << mErr.str();
    EXPECT_THAT(mErr.str(), IsEmpty());
    const Image picture = Image::LoadPNG(mOutput);
    ASSERT_EQ(picture.mWidth, 8);
    EXPECT_EQ(picture.At(2, 3)[1], 1.0f);
    // The 0.5 written at (2,3) is expected back as 128/255 after the 8-bit PNG round trip.
    EXPECT_EQ(picture.At(2, 3)[2], 128.0f / 255.0f);
}

TEST_F(ProgramBooksTest, ARenderThatLeavesAnythingBehindExitsWithOneNamingItAndWritesNoPicture)
{
    struct Case {
        const char* leave;
        const char* named;
    };
    const Case cases[] = {
        {"handle", "Host: Handle #"},
        {"suite", "Host: PF Handle Suite v2 is still acquired"},
        {"pixels", "Frame: Pixels of checkout id 1 are still out"},
        {"effect", "Host: AEGP: effect #"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leave);
        // Written first so a failed render can be shown to leave it in place.
        std::ofstream(mOutput) << "older picture";
        EXPECT_EQ(Render(c.leave), 1);
        EXPECT_THAT(mErr.str(), StartsWith("glimmerhold: The host found problems after the render: "));
        EXPECT_THAT(mErr.str(), HasSubstr(c.named));
        std::ifstream kept(mOutput);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "older picture");
    }
}

} // namespace
} // namespace host::cli
