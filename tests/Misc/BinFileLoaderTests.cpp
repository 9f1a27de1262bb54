#include <PluginBase/Exception.h>
#include <PluginBase/Misc/BinFileLoader.h>

#include "Misc/FileTestUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace ko {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kSourceDir = KO_SOURCE_DIR;

std::string BytesOf(const BinFileInfo& info)
{
    return std::string(static_cast<const char*>(info.GetData()), static_cast<std::size_t>(info.GetSize()));
}

uint32_t BigEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

TEST(BinFileLoaderTest, ServesTheLogosAsSmallRgbaPngs)
{
    const BinFileLoader loader;
    for (const char* key : {"Assets/LogoDark.png", "Assets/LogoLight.png"}) {
        const auto info = loader.Load(key, true);
        ASSERT_TRUE(info);
        EXPECT_EQ(BytesOf(*info), test::ReadBytes(kSourceDir / key)) << key;
        EXPECT_LT(info->GetSize(), 8 * 1024) << key;
        ASSERT_GT(info->GetSize(), 33) << key;
        const auto* bytes = static_cast<const unsigned char*>(info->GetData());
        EXPECT_EQ(std::memcmp(bytes, "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), 0) << key;
        EXPECT_EQ(BigEndian32(bytes + 16), 180u) << key;
        EXPECT_EQ(BigEndian32(bytes + 20), 42u) << key;
        EXPECT_EQ(bytes[24], 8) << key << ": bit depth";
        EXPECT_EQ(bytes[25], 6) << key << ": RGBA";
    }
}

TEST(BinFileLoaderTest, BackslashesCountAsSlashes)
{
    const BinFileLoader loader;
    const auto info = loader.Load("Assets\\LogoDark.png", true);
    EXPECT_EQ(info->GetData(), loader.Load("Assets/LogoDark.png", true)->GetData());

    BinFileLoader added;
    const char data[] = "abc";
    added.AddFile("Extra\\Sub\\Data.bin", data, 3);
    EXPECT_EQ(added.Load("Extra/Sub/Data.bin", true)->GetData(), data);
}

TEST(BinFileLoaderTest, UnknownKeysFailWithThePathAsGiven)
{
    const BinFileLoader loader;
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
    EXPECT_EQ(info->GetSize(), 6);
}

} // namespace
} // namespace ko
