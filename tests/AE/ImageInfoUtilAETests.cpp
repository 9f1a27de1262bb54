/*
 * Tests how an effect world is described as an ImageInfo. It checks offsets, size, padded row
 * bytes and channel format, which formats are refused, that damaged worlds are rejected, and that
 * the world suite is used once per host call. WorldsHostTest creates the plug-in object for each
 * test and tears it down afterwards. It runs each body inside a SMART_RENDER call, where the world
 * suite can be reached. Worlds are owned by mLayers, whose audit must be empty at the end. Thrown
 * catches framework exceptions inside the call so that their code and text can be compared.
 */
#include "AE/HostFixture.h"

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <GlimmerholdHost/Layers.h>

#include <Host/HostValues.h>

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Setup and setdown run in the constructor and destructor rather than in SetUp and TearDown. This
// places them around mLayers' lifetime, which is declared after mHost.
class WorldsHostTest : public HostFixture {
protected:
    WorldsHostTest() { EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE); }
    ~WorldsHostTest() override
    {
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // Runs body inside a host call and answers the call's result.
    PF_Err During(const std::function<void()>& body)
    {
        // SMART_RENDER is used because it is a served command whose operation the script can
        // replace. Any failure shows up in the expectation together with the host's message.
        const PF_Err result = SendRunning(PF_Cmd_SMART_RENDER, "SmartRender", body);
        EXPECT_EQ(result, PF_Err_NONE) << mHost.LastMessage();
        return result;
    }

    // The code and text of what body throws inside a host call.
    std::pair<int, std::string> Thrown(const std::function<void()>& body)
    {
        // Stays {0, ""} when the body throws nothing. An exception that is not a framework
        // Exception escapes to the host call and makes During's expectation fail.
        std::pair<int, std::string> thrown{0, ""};
        During([&] {
            try {
                body();
            } catch (const Exception& exception) {
                thrown = {exception.mCode, exception.what()};
            }
        });
        return thrown;
    }

    host::Layers mLayers{mHost};
};

TEST_F(WorldsHostTest, EightBitWorldIsDescribedWithItsPaddedRows)
{
    // Arguments are width 100, height 50, 8-bit, offset 7 and -3, then 16. One row of 100
    // four-byte pixels is 400 bytes, so the 416 expected below comes from adding those 16 bytes to
    // each row.
    host::World& world = mLayers.Keep(std::make_unique<host::World>(100, 50, host::WorldDepth::Bits8, 7, -3, 16));
    ImageInfo image;
    EXPECT_EQ(During([&] { image = GetImageInfoByEffectWorldAE(*world.Get()); }), PF_Err_NONE);
    EXPECT_EQ(image.mOffsetX, 7);
    EXPECT_EQ(image.mOffsetY, -3);
    EXPECT_EQ(image.mWidth, 100);
    EXPECT_EQ(image.mHeight, 50);
    EXPECT_EQ(image.mRowBytes, 416);
    EXPECT_EQ(image.mPixelChannels, PixelChannels::ARGB);
    EXPECT_EQ(image.mChannelFormat, ChannelFormat::U8);
    EXPECT_EQ(image.mColorSpace, ColorSpace::RGB);
    // 8-bit worlds are described as ARGB RGB and not premultiplied; mPixels must point at the
    // world's own data with no copy.
    EXPECT_EQ(image.mPreMultiplication, Premultiplication::UnPreMultiplied);
    EXPECT_EQ(image.mPixels, world.Get()->data);
}

// Only the three ARGB formats are accepted. Formats the code knows but does not support report
// "Unsupported image format" with the raw value. Values it does not know at all, such as 0 and
// 12345, report "Unknown image format". Both cases give 512.
TEST_F(WorldsHostTest, PixelFormatsGiveChannelFormatsOrAreRefused)
{
    const struct {
        PF_PixelFormat format;
        std::optional<ChannelFormat> channels;
        const char* message;
    } cases[] = {
        {PF_PixelFormat_ARGB32, ChannelFormat::U8, nullptr},
        {PF_PixelFormat_ARGB64, ChannelFormat::I16, nullptr},
        {PF_PixelFormat_ARGB128, ChannelFormat::F32, nullptr},
        {PF_PixelFormat_BGRA32, std::nullopt, "Unsupported image format 1634887522"},
        {PF_PixelFormat_VUYA32, std::nullopt, "Unsupported image format 1635349878"},
        {PF_PixelFormat_NTSCDV25, std::nullopt, "Unsupported image format 846100068"},
        {PF_PixelFormat_PALDV25, std::nullopt, "Unsupported image format 846231140"},
        {1094992704, std::nullopt, "Unsupported image format 1094992704"},
        {1631863616, std::nullopt, "Unsupported image format 1631863616"},
        {PF_PixelFormat_INVALID, std::nullopt, "Unsupported image format 1717854562"},
        {0, std::nullopt, "Unknown image format 0"},
        {12345, std::nullopt, "Unknown image format 12345"},
    };
    for (const auto& entry : cases) {
        // The host format alone tells the channels.
        host::World& world = mLayers.Keep(std::make_unique<host::World>(4, 2, entry.format));
        if (entry.channels) {
            ChannelFormat channels{};
            During([&] { channels = GetImageInfoByEffectWorldAE(*world.Get()).mChannelFormat; });
            EXPECT_EQ(channels, *entry.channels) << entry.format;
            continue;
        }
        const auto [code, text] = Thrown([&] { GetImageInfoByEffectWorldAE(*world.Get()); });
        EXPECT_EQ(code, 512) << entry.format;
        EXPECT_THAT(text, HasSubstr(entry.message));
    }
}

// Pixels read through the description of one world and written through the description of another
// land where the host reads them, and no row spills into its padding.
TEST_F(WorldsHostTest, PixelsCrossPaddedRowsIntact)
{
    // The same round trip is run at all three depths, so each channel size has its row arithmetic
    // checked.
    for (const host::WorldDepth depth : {host::WorldDepth::Bits8, host::WorldDepth::Bits16, host::WorldDepth::Float}) {
        host::Image picture = host::Image::Filled(13, 5, {});
        for (int y = 0; y < picture.mHeight; ++y) {
            for (int x = 0; x < picture.mWidth; ++x) {
                // Every pixel gets values that depend on x and y, so a row shifted or copied into
                // the wrong place would show up as a mismatch.
                picture.At(x, y) = {1.0f, x / 16.0f, y / 8.0f, (x + y) / 32.0f};
            }
        }
        host::World& source = mLayers.Keep(std::make_unique<host::World>(picture, depth));
        // The target has 40 extra bytes per row while the source keeps its default. The two
        // worlds' row strides differ, so reusing one stride for both would misplace rows.
        host::World& target = mLayers.Keep(std::make_unique<host::World>(13, 5, depth, 0, 0, 40));
        During([&] {
            const ImageInfo from = GetImageInfoByEffectWorldAE(*source.Get());
            const ImageInfo to = GetImageInfoByEffectWorldAE(*target.Get());
            // Only the pixel bytes are copied: width × channel count × channel size per row. Each
            // side is stepped by its own mRowBytes, which leaves the padding untouched.
            const auto rowBytes = static_cast<std::size_t>(from.mWidth * GetChannelsCount(from.mPixelChannels) *
                                                           GetChannelSize(from.mChannelFormat));
            for (int y = 0; y < from.mHeight; ++y) {
                std::memcpy(to.mPixels + y * to.mRowBytes, from.mPixels + y * from.mRowBytes, rowBytes);
            }
        });
        for (int y = 0; y < picture.mHeight; ++y) {
            for (int x = 0; x < picture.mWidth; ++x) {
                EXPECT_EQ(target.Read(x, y), source.Read(x, y)) << x << "," << y;
            }
        }
        // Guarded must hold for both worlds after the copy, which shows that neither world's
        // padding was written.
        EXPECT_TRUE(source.Guarded());
        EXPECT_TRUE(target.Guarded());
    }
}

// Each case breaks one field of an 8x3 8-bit world. Negative row bytes, and rows of 31 bytes when
// 8 pixels need 32, both fail the "cannot hold 8 pixels" check. A null data pointer and a negative
// width each give their own message. All of them give 512.
TEST_F(WorldsHostTest, WorldsThatCannotHoldTheirPixelsAreRefused)
{
    const struct {
        const char* name;
        std::function<void(PF_EffectWorld&)> damage;
        const char* message;
    } cases[] = {
        {"negative row bytes", [](PF_EffectWorld& w) { w.rowbytes = -w.rowbytes; }, "cannot hold 8 pixels"},
        {"short rows", [](PF_EffectWorld& w) { w.rowbytes = 8 * 4 - 1; }, "cannot hold 8 pixels"},
        {"no pixels", [](PF_EffectWorld& w) { w.data = nullptr; }, "World of 8x3 pixels has no pixel data"},
        {"negative size", [](PF_EffectWorld& w) { w.width = -1; }, "Invalid world size -1x3"},
    };
    for (const auto& entry : cases) {
        host::World& world = mLayers.Keep(std::make_unique<host::World>(8, 3, host::WorldDepth::Bits8));
        // The damaged copy is built first, and the original is then saved so it can be restored
        // after the call.
        PF_EffectWorld damaged = *world.Get();
        entry.damage(damaged);
        // The world suite knows worlds by address: describe the damaged record in place.
        PF_EffectWorld original = *world.Get();
        *world.Get() = damaged;
        const auto [code, text] = Thrown([&] { GetImageInfoByEffectWorldAE(*world.Get()); });
        *world.Get() = original;
        EXPECT_EQ(code, 512) << entry.name;
        EXPECT_THAT(text, HasSubstr(entry.message)) << entry.name;
    }
}

// A default-constructed world has no pixels. It is described as an empty image (width 0, null
// pixels) and does not throw.
TEST_F(WorldsHostTest, LayerWithoutPixelsIsAnEmptyImage)
{
    host::World& world = mLayers.Keep(std::make_unique<host::World>());
    ImageInfo image;
    EXPECT_EQ(During([&] { image = GetImageInfoByEffectWorldAE(*world.Get()); }), PF_Err_NONE);
    EXPECT_EQ(image.mWidth, 0);
    EXPECT_EQ(image.mPixels, nullptr);
}

TEST_F(WorldsHostTest, WorldSuiteIsAcquiredOncePerCallAndReleasedAtItsEnd)
{
    host::World& world = mLayers.Keep(std::make_unique<host::World>(2, 2, host::WorldDepth::Bits16));
    // The acquire count is read before the call, because setup and earlier calls have already
    // acquired suites.
    const int acquiredBefore = mHost.GetFaults().Calls().at("SPBasicSuite.AcquireSuite");
    EXPECT_EQ(During([&] {
                  GetImageInfoByEffectWorldAE(*world.Get());
                  GetImageInfoByEffectWorldAE(*world.Get());
                  // Two calls to WorldSuite return the same object, so within one host call the
                  // suite is cached rather than acquired again.
                  EXPECT_EQ(&WorldSuite(), &WorldSuite());
              }),
              PF_Err_NONE);
    // Two descriptions and two WorldSuite lookups together add just one acquire. GetPixelFormat is
    // still queried once per description.
    EXPECT_EQ(mHost.GetFaults().Calls().at("SPBasicSuite.AcquireSuite"), acquiredBefore + 1);
    EXPECT_EQ(mHost.GetFaults().Calls().at("PF World Suite.PF_GetPixelFormat"), 2);
}

TEST_F(WorldsHostTest, HostFailuresCarryTheHostsCode)
{
    host::World& world = mLayers.Keep(std::make_unique<host::World>(2, 2, host::WorldDepth::Bits8));
    mHost.GetFaults().FailNextCall("PF World Suite.PF_GetPixelFormat", PF_Err_INVALID_INDEX);
    // A failing world-suite call throws the host's code, with text naming the call.
    auto [code, text] = Thrown([&] { GetImageInfoByEffectWorldAE(*world.Get()); });
    EXPECT_EQ(code, PF_Err_INVALID_INDEX);
    EXPECT_THAT(text, HasSubstr("Failed to call mWorldSuite->PF_GetPixelFormat(worldP, &format)"));

    mHost.GetFaults().RemoveSuite(host::kPFWorldSuite2);
    // Without the world suite, acquisition throws PF_Err_BAD_CALLBACK_PARAM. It also sends its own
    // message to the host, so LastMessage holds it even though Thrown caught the exception and the
    // call returned PF_Err_NONE.
    std::tie(code, text) = Thrown([&] { WorldSuite(); });
    EXPECT_EQ(code, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_THAT(text, HasSubstr("Failed to call AEFX_AcquireSuite(ko::InData(), ko::OutData(), kPFWorldSuite, "
                                "kPFWorldSuiteVersion2, \"Failed to load the AEFX world suite.\""));
    EXPECT_EQ(mHost.LastMessage(), "Failed to load the AEFX world suite.");
}

// Outside a host call there is no current frame, so both per-call objects must refuse access with
// 512 and name what was accessed.
TEST(CallObjectsTest, NeedAHostCall)
{
    const struct {
        std::function<void()> access;
        const char* message;
    } cases[] = {
        {[] { WorldSuite(); }, "Accessing World suite from non AE thread"},
        {[] { ThreadContext::GetClipCheckoutCache(); }, "Accessing clip checkout cache from non AE thread"},
    };
    // A thread of its own, so that no frame of another test can be current.
    std::thread([&] {
        // Each access must throw. ADD_FAILURE runs only if it returns normally, and its message
        // names the case.
        for (const auto& entry : cases) {
            try {
                entry.access();
                ADD_FAILURE() << entry.message;
            } catch (const Exception& exception) {
                EXPECT_EQ(exception.mCode, 512);
                EXPECT_THAT(exception.what(), HasSubstr(entry.message));
            }
        }
    }).join();
}

} // namespace
} // namespace ko::test
