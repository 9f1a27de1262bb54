/*
 * Tests BinFileLoader, which hands out BinFileInfo views of byte data registered under
 * slash-separated keys. It checks the logo assets against their source files and backslash keys
 * matching their slash form. It also checks that unknown keys throw Exception naming the key as
 * given, that repeated loads point at the same registered bytes, and that a later AddFile under a
 * key replaces the earlier data.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/ImageFiles.h>

#include "Misc/FileTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace ko {
namespace {

using ::testing::HasSubstr;

// Root of the source tree from the KO_SOURCE_DIR macro, so the served bytes can be compared with
// the files on disk.
const std::filesystem::path kSourceDir = KO_SOURCE_DIR;

std::string BytesOf(const BinFileInfo& info)
{
    // Copies exactly GetSize bytes, so EXPECT_EQ compares contents rather than pointers and prints
    // any difference.
    return std::string(static_cast<const char*>(info.GetData()), static_cast<std::size_t>(info.GetSize()));
}

TEST(BinFileLoaderTest, ServesTheLogosAsSmallRgbaPngs)
{
    const BinFileLoader loader;
    for (const char* key : {"Assets/LogoDark.png", "Assets/LogoLight.png"}) {
        const auto info = loader.Load(key, true);
        ASSERT_TRUE(info);
        EXPECT_EQ(BytesOf(*info), test::ReadBytes(kSourceDir / key)) << key;
        EXPECT_LT(info->GetSize(), 8 * 1024) << key;
        const auto image = LoadPNGFromMemory(info->GetData(), info->GetSize());
        // 180 pixels at four bytes each gives the expected row of 720 bytes, so the decoded image
        // is RGBA with no padding.
        EXPECT_EQ(image->mWidth, 180) << key;
        EXPECT_EQ(image->mHeight, 42) << key;
        EXPECT_EQ(image->mRowBytes, 720) << key;
    }
}

TEST(BinFileLoaderTest, BackslashesCountAsSlashes)
{
    const BinFileLoader loader;
    const auto info = loader.Load("Assets\\LogoDark.png", true);
    // Comparing data pointers proves both spellings reach the same entry, not merely equal copies.
    EXPECT_EQ(info->GetData(), loader.Load("Assets/LogoDark.png", true)->GetData());

    BinFileLoader added;
    const char data[] = "abc";
    added.AddFile("Extra\\Sub\\Data.bin", data, 3);
    // The pointer is the caller's own array, so AddFile keeps the pointer without copying and the
    // array must outlive the loads.
    EXPECT_EQ(added.Load("Extra/Sub/Data.bin", true)->GetData(), data);
}

TEST(BinFileLoaderTest, UnknownKeysFailWithThePathAsGiven)
{
    const BinFileLoader loader;
    // The first case differs from a key that succeeds only in its second argument; the others fail
    // on letter case, a "." segment or a missing folder.
    const struct {
        const char* path;
        bool fromSecondTable;
    } cases[] = {
        {"Assets\\LogoDark.png", false},
        {"Assets/logodark.png", true},
        {"Assets/./LogoDark.png", true},
        {"LogoDark.png", true},
    };
    for (const auto& c : cases) {
        try {
            loader.Load(c.path, c.fromSecondTable);
            ADD_FAILURE() << "found " << c.path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
            // The message quotes the path exactly as passed, backslashes included.
            EXPECT_THAT(e.what(), HasSubstr(std::string("with message \"Failed to open file \"") + c.path + "\"\""));
        }
    }
}

TEST(BinFileLoaderTest, InfosAreIndependentViewsOfTheRegisteredData)
{
    const BinFileLoader loader;
    auto first = loader.Load("Assets/LogoLight.png", true);
    const void* data = first->GetData();
    const int size = first->GetSize();
    // Dropping the first info leaves the registered data in place; the next load returns the same
    // pointer and size.
    first.reset();
    const auto second = loader.Load("Assets/LogoLight.png", true);
    EXPECT_EQ(second->GetData(), data);
    EXPECT_EQ(second->GetSize(), size);
}

TEST(BinFileLoaderTest, ALaterRegistrationReplacesTheData)
{
    BinFileLoader loader;
    const char first[] = "first";
    const char second[] = "second";
    loader.AddFile("Extra/Data.bin", first, 5);
    loader.AddFile("Extra/Data.bin", second, 6);
    const auto info = loader.Load("Extra/Data.bin", true);
    EXPECT_EQ(info->GetData(), second);
    // The size is the 6 passed, not the 7 bytes of "second" with its terminating NUL.
    EXPECT_EQ(info->GetSize(), 6);
}

} // namespace
} // namespace ko
