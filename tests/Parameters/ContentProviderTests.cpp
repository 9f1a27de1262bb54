/*
 * Tests the embedded content provider, which decodes images from a BinFileLoader and caches them
 * so a repeated request returns the same pixel pointer. It serves the dark and light logo pair
 * only at the index given to SetLogoIndex, and any file by path through LoadImage, with both
 * routes sharing one cache. The fixture's loader starts with the embedded logos and takes extra
 * files through Add. The last test checks that a manager's Init sizes its version panel to the
 * logo and points the provider at that parameter.
 */
#include "Parameters/ParameterFakes.h"

#include "Support/ImageEncoders.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <png.h>

#include <barrier>
#include <list>
#include <thread>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Any index would do; the tests also check that its neighbours 0 and 4 give nothing.
constexpr int32_t kLogoIndex = 3;

// A loader with the embedded logos and files of the test's own.
class ContentProviderTest : public ::testing::Test {
protected:
    void Add(const std::string& path, std::vector<uint8_t> bytes)
    {
        // AddFile receives only a pointer and a size, so the bytes are kept in a std::list, where
        // later Add calls never move an earlier vector; moving the vector in keeps its buffer in
        // place.
        mFileData.push_back(std::move(bytes));
        mFiles.AddFile(path, mFileData.back().data(), static_cast<int>(mFileData.back().size()));
    }

    static std::vector<uint8_t> TinyPng()
    {
        // A 2 by 1 RGBA image of eight bytes; the second pixel starts at byte 4, whose value 5 a
        // test checks after decoding.
        PngFixture png;
        png.mWidth = 2;
        png.mHeight = 1;
        png.mColorType = PNG_COLOR_TYPE_RGBA;
        png.mRows = {1, 2, 3, 4, 5, 6, 7, 8};
        return EncodePng(png);
    }

    RecordingGetter Getter() { return RecordingGetter(mManager); }

    // Declared before mFiles, so the bytes outlive the loader; mProvider is declared after mFiles,
    // so it is built with a loader that already exists.
    std::list<std::vector<uint8_t>> mFileData;
    BinFileLoader mFiles;
    TestManager mManager{Document({})};
    ui::EmbeddedContentProvider mProvider{&mFiles};
};

TEST_F(ContentProviderTest, ServesTheLogoOnlyAtTheLogoIndex)
{
    // Before SetLogoIndex the provider reports no logo size, and an index of -1 gives no image.
    EXPECT_EQ(mProvider.GetLogoWidth(), 0);
    EXPECT_EQ(mProvider.GetLogoHeight(), 0);
    const RecordingGetter getter = Getter();
    EXPECT_EQ(mProvider.GetImage(getter, -1, true).mPixels, nullptr);

    mProvider.SetLogoIndex(kLogoIndex);
    // After SetLogoIndex(3) the logo is 180 by 42, and dark and light are separate images.
    EXPECT_EQ(mProvider.GetLogoWidth(), 180);
    EXPECT_EQ(mProvider.GetLogoHeight(), 42);
    const ui::Image dark = mProvider.GetImage(getter, kLogoIndex, true);
    const ui::Image light = mProvider.GetImage(getter, kLogoIndex, false);
    EXPECT_EQ(dark.mWidth, 180);
    EXPECT_EQ(dark.mHeight, 42);
    EXPECT_EQ(light.mWidth, 180);
    EXPECT_NE(dark.mPixels, light.mPixels);
    // A second dark request returns the cached pointer, and loading the light logo's file by path
    // hits the same cache entry.
    EXPECT_EQ(mProvider.GetImage(getter, kLogoIndex, true).mPixels, dark.mPixels);
    EXPECT_EQ(mProvider.LoadImage("Assets/LogoLight.png", true).mPixels, light.mPixels);

    for (const int32_t other : {-1, 0, kLogoIndex + 1}) {
        const ui::Image none = mProvider.GetImage(getter, other, true);
        EXPECT_EQ(none.mWidth, 0);
        EXPECT_EQ(none.mHeight, 0);
        EXPECT_EQ(none.mPixels, nullptr);
    }
    // None of these requests read a parameter value through the getter.
    EXPECT_THAT(getter.mCalls, ::testing::IsEmpty());
}

TEST_F(ContentProviderTest, OtherIndicesLeaveTheCacheAlone)
{
    // A broken dark logo fails whenever it is decoded.
    Add("Assets/LogoDark.png", {1, 2, 3});
    mProvider.SetLogoIndex(kLogoIndex);
    const RecordingGetter getter = Getter();
    // A request at any other index must return nothing without decoding the logo, or it would
    // throw like the request after it.
    EXPECT_EQ(mProvider.GetImage(getter, kLogoIndex + 1, true).mPixels, nullptr);
    EXPECT_THROW(mProvider.GetImage(getter, kLogoIndex, true), Exception);
}

TEST_F(ContentProviderTest, PathsAreKeyedWithForwardSlashesAndExtensionsInAnyCase)
{
    const ui::Image forward = mProvider.LoadImage("Assets/LogoDark.png", true);
    // A backslash path finds the image cached under the forward-slash path.
    EXPECT_EQ(mProvider.LoadImage("Assets\\LogoDark.png", true).mPixels, forward.mPixels);

    Add("Extra/Small.PNG", TinyPng());
    Add("Extra/Small.Jpeg", EncodeJpeg(3, 2, 3, std::vector<uint8_t>(18, 128), 90));
    Add("Extra/Small.jpg", EncodeJpeg(1, 1, 1, {7}, 90));
    Add("Extra/Small.gif", TinyPng());
    Add("Extra/NoExtension", TinyPng());
    const ui::Image png = mProvider.LoadImage("Extra/Small.PNG", true);
    EXPECT_EQ(png.mWidth, 2);
    EXPECT_EQ(png.mPixels[4], 5);
    EXPECT_EQ(mProvider.LoadImage("Extra/Small.Jpeg", true).mWidth, 3);
    EXPECT_EQ(mProvider.LoadImage("Extra/Small.jpg", true).mHeight, 1);
    // A PNG named .gif or with no extension gives an empty image, so the decoder is picked by
    // extension, not by content, while .PNG, .Jpeg and .jpg are all decoded.
    for (const char* path : {"Extra/Small.gif", "Extra/NoExtension"}) {
        const ui::Image none = mProvider.LoadImage(path, true);
        EXPECT_EQ(none.mWidth, 0) << path;
        EXPECT_EQ(none.mPixels, nullptr) << path;
    }
}

TEST_F(ContentProviderTest, FailuresPropagateAndAreTriedAgain)
{
    // A missing file throws, with its path quoted in the message.
    EXPECT_THAT([&] { mProvider.LoadImage("Assets/Missing.png", true); },
                ThrowsMessage<Exception>(HasSubstr("Failed to open file \"Assets/Missing.png\"")));

    Add("Extra/Broken.png", {0x89, 'P', 'N', 'G'});
    // Four bytes that are not a whole PNG fail to decode.
    EXPECT_THROW(mProvider.LoadImage("Extra/Broken.png", true), Exception);
    // Nothing was cached: a good file under the same name now decodes.
    Add("Extra/Broken.png", TinyPng());
    EXPECT_EQ(mProvider.LoadImage("Extra/Broken.png", true).mWidth, 2);
}

TEST_F(ContentProviderTest, WithoutFileRegistryThereAreNoImages)
{
    // A null file registry is accepted: the provider then reports a zero logo size and empty
    // images instead of throwing.
    ui::EmbeddedContentProvider provider(nullptr);
    provider.SetLogoIndex(kLogoIndex);
    EXPECT_EQ(provider.GetLogoWidth(), 0);
    EXPECT_EQ(provider.GetLogoHeight(), 0);
    EXPECT_EQ(provider.GetImage(Getter(), kLogoIndex, false).mPixels, nullptr);
}

TEST_F(ContentProviderTest, ThreadsAskingAtOnceShareOneDecode)
{
    mProvider.SetLogoIndex(kLogoIndex);
    constexpr int kThreads = 4;
    // The barrier releases all four threads together so their first GetImage calls overlap; the
    // jthreads join when the vector leaves the inner scope, before the pointers are compared.
    std::barrier start(kThreads);
    std::vector<const uint8_t*> pixels(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                const RecordingGetter getter = Getter();
                start.arrive_and_wait();
                pixels[static_cast<std::size_t>(i)] = mProvider.GetImage(getter, kLogoIndex, false).mPixels;
            });
        }
    }
    // Every thread gets the same non-null pointer, so concurrent first requests end with one
    // shared cached image.
    for (const uint8_t* p : pixels) {
        EXPECT_EQ(p, pixels[0]);
    }
    EXPECT_NE(pixels[0], nullptr);
}

// A manager with the framework's own content provider.
class EmbeddedImagesManager : public ParametersManagerBase {
public:
    // Two parameters, so VersionInfo sits at index 1.
    std::string GetDescriptionJSON() override { return Document({Param("SourceClip", 1), Param("VersionInfo", 2)}); }
};

TEST(EmbeddedContentProviderTest, VersionInfoPanelTakesTheLogosSize)
{
    BinFileLoader files;
    EmbeddedImagesManager manager;
    manager.Init(HostApplication::AfterEffects, false, files);

    // After Init the VersionInfo panel takes the logo's 180 by 42 size, and the provider serves
    // the logo at index 1, VersionInfo's position, and nothing at 0.
    const ParameterDescription& version = manager.GetDescriptions()[1];
    ASSERT_TRUE(version.interactInfo);
    EXPECT_EQ(version.interactInfo->width, 180);
    EXPECT_EQ(version.interactInfo->height, 42);
    const RecordingGetter getter(manager);
    EXPECT_EQ(manager.GetContentProvider().GetImage(getter, 1, true).mWidth, 180);
    EXPECT_EQ(manager.GetContentProvider().GetImage(getter, 0, true).mWidth, 0);
}

} // namespace
} // namespace ko::test
