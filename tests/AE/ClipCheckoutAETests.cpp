/*
 * Tests the pieces that fetch layer parameters and pixels from the host during rendering. These
 * are the render-time check-out cache with its content provider and info getter, the pre-render
 * getter that checks out layers under running request ids, the smart-render provider that fetches
 * pixels for ids chosen at pre-render, and the output world. Each test runs its body inside one
 * host command through During, against a fake host whose layer images are set beforehand. It then
 * counts check-outs and check-ins on the fake layers. Caches check in what they hold when
 * destroyed, so several counts are read only after the body has ended.
 */
#include "AE/HostFixture.h"

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ClipInfoGetterAE.h>
#include <PluginBase/AE/OutputDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/InputClipRequest.h>

#include <GlimmerholdHost/Layers.h>

#include "Parameters/ParameterFakes.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

namespace ko::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Positions 0 (the source layer, host index 0), 1 (a slider) and 2 (a second layer).
constexpr int32_t kSource = 0;
constexpr int32_t kOcclusion = 2;

// Each pixel is (0.5, x/255, y/255, 1), so in 8 bits it reads back as 128, x, y, 255. At (5, 3)
// that is 128, 5, 3, 255.
host::Image Gradient(int width, int height, int originX, int originY)
{
    host::Image image = host::Image::Filled(width, height, {});
    image.mOriginX = originX;
    image.mOriginY = originY;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.At(x, y) = {0.5f, x / 255.0f, y / 255.0f, 1.0f};
        }
    }
    return image;
}

// The 8-bit ARGB pixel at x, y of an image description.
std::array<uint8_t, 4> PixelAt(const ImageInfo& image, int x, int y)
{
    std::array<uint8_t, 4> pixel{};
    // Assumes four bytes per pixel. The offset is y rows of mRowBytes plus 4 x, so any row padding
    // is stepped over.
    std::memcpy(pixel.data(), image.mPixels + y * image.mRowBytes + x * 4, 4);
    return pixel;
}

class ClipCheckoutTest : public HostFixture {
protected:
    ClipCheckoutTest()
        : mManager(Document({Param("SourceClip", 1), Slider(2), Param("Clip", 3)}))
    {
        mManager.InitFor(HostApplication::AfterEffects);
        mHost.InData().current_time = 48;
        mHost.InData().time_step = 2;
        mHost.InData().time_scale = 24;
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    }
    ~ClipCheckoutTest() override
    {
        // Smart render is ended before setdown and before the audits, which check that nothing is
        // left checked out or allocated.
        mLayers.EndSmartRender();
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        if (mAudited) {
            EXPECT_THAT(mLayers.Audit(), IsEmpty());
            EXPECT_THAT(mHost.Audit(), IsEmpty());
        }
    }

    // The document has three positions: two layer parameters with a slider between them. A
    // position the document lacks makes at throw std::out_of_range.
    int32_t HostIndex(int32_t position) const { return mManager.GetDescriptions().at(position).hostIndex; }

    PF_Err During(PF_Cmd cmd, const std::function<void()>& body, void* extra = nullptr)
    {
        const std::map<PF_Cmd, std::string> operations{{PF_Cmd_RENDER, "Render"},
                                                       {PF_Cmd_SMART_PRE_RENDER, "PreRender"},
                                                       {PF_Cmd_SMART_RENDER, "SmartRender"}};
        // Only RENDER, SMART_PRE_RENDER and SMART_RENDER have an operation name, so any other
        // command makes map::at throw. A failing command is also reported with the host's last
        // message.
        const PF_Err result = SendRunning(cmd, operations.at(cmd), body, extra);
        EXPECT_EQ(result, PF_Err_NONE) << mHost.LastMessage();
        return result;
    }

    // The code and text of what body throws during a RENDER.
    std::pair<int, std::string> Thrown(const std::function<void()>& body)
    {
        std::pair<int, std::string> thrown{0, ""};
        During(PF_Cmd_RENDER, [&] {
            try {
                body();
            } catch (const Exception& exception) {
                thrown = {exception.mCode, exception.what()};
            }
        });
        return thrown;
    }

    static InputClipRequest Request(int32_t position, std::vector<Time> frames)
    {
        InputClipRequest request;
        request.mIndex = position;
        request.mFrames = std::move(frames);
        return request;
    }

    TestManager mManager;
    host::Layers mLayers{mHost};
    bool mAudited = true;
};

TEST_F(ClipCheckoutTest, ParametersAreCheckedOutOncePerParameterAndTime)
{
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 0, 0));
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE cache;
        ClipContentProviderFromClipDataAE provider(mManager, cache);
        const InputClipRequest request = Request(kOcclusion, {{48, 2, 24}});
        // Both calls hit the one cache entry for this parameter and time, so the pixels are shared
        // and the host sees a single checkout. The third argument picks the frame in
        // request.mFrames.
        const OwningPtr<ImageInfo> first = provider.MakeContent(request, 0, 0);
        const OwningPtr<ImageInfo> second = provider.MakeContent(request, 0, 0);
        EXPECT_EQ(first->mPixels, second->mPixels);
        EXPECT_EQ(cache.GetEntries().size(), 1u);
        EXPECT_EQ(mLayers.ParamCheckoutCount(), 1);
        EXPECT_EQ(mLayers.ParamCheckinCount(), 0);
    });
    // The cache was local to the lambda, so its destructor checked the parameter in as the body
    // ended.
    EXPECT_EQ(mLayers.ParamCheckinCount(), 1);
}

TEST_F(ClipCheckoutTest, FramesAtTwoTimesAreTwoEntriesCheckedInFrontToBack)
{
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 0, 0));
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE cache;
        ClipContentProviderFromClipDataAE provider(mManager, cache);
        // Frame 50 is requested before frame 44, and the entries keep that order.
        const InputClipRequest request = Request(kOcclusion, {{50, 2, 24}, {44, 2, 24}});
        provider.MakeContent(request, 0, 0);
        provider.MakeContent(request, 0, 1);
        ASSERT_EQ(cache.GetEntries().size(), 2u);
        EXPECT_EQ(cache.GetEntries()[0].mTime.mTime, 50);
        EXPECT_EQ(cache.GetEntries()[1].mParameterIndex, HostIndex(kOcclusion));
    });
    // Check-ins follow entry order, first checked out first.
    EXPECT_THAT(mLayers.ParamCheckinTimes(), ElementsAre(50, 44));
}

TEST_F(ClipCheckoutTest, FailedCheckoutLeavesTheCacheAsItWasAndIsTriedAgain)
{
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 0, 0));
    // Only the next checkout fails, so the retry below gets through.
    mHost.GetFaults().FailNextCall("inter.checkout_param", PF_Err_OUT_OF_MEMORY);
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE cache;
        const Time time{48, 2, 24};
        try {
            ClipDataAE::Init(cache, HostIndex(kOcclusion), time);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.mCode, PF_Err_OUT_OF_MEMORY);
            EXPECT_THAT(exception.what(), HasSubstr("Failed to call PF_CHECKOUT_PARAM(ko::InData(), index, "
                                                    "time.mTime, time.mTimeStep, time.mTimeScale, &mParamDef)"));
        }
        // A failed checkout adds no entry. Nothing is checked in for it, and the next Init checks
        // out afresh.
        EXPECT_TRUE(cache.GetEntries().empty());
        const PF_ParamDef* def = ClipDataAE::Init(cache, HostIndex(kOcclusion), time);
        EXPECT_EQ(def->u.ld.width, 6);
        EXPECT_EQ(cache.GetEntries().size(), 1u);
    });
    // The failed attempt is not counted, leaving one checkout and one check-in.
    EXPECT_EQ(mLayers.ParamCheckoutCount(), 1);
    EXPECT_EQ(mLayers.ParamCheckinCount(), 1);
}

// A check-in the host refuses is reported once, and the entries after it are still checked in; the
// host took the refused one back all the same.
TEST_F(ClipCheckoutTest, RefusedCheckinIsReportedAndTheOthersGoOn)
{
    mLayers.SetLayer(HostIndex(kSource), Gradient(3, 3, 0, 0));
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 0, 0));
    mHost.GetFaults().FailNextCall("inter.checkin_param", PF_Err_INVALID_CALLBACK);
    // The refused check-in does not fail the command. During still gets PF_Err_NONE, and the
    // refusal shows only in the host message.
    EXPECT_EQ(During(PF_Cmd_RENDER,
                     [&] {
                         ClipCheckoutCacheAE cache;
                         ClipDataAE::Init(cache, HostIndex(kSource), {48, 2, 24});
                         ClipDataAE::Init(cache, HostIndex(kOcclusion), {48, 2, 24});
                     }),
              PF_Err_NONE);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Failed to call PF_CHECKIN_PARAM(ko::InData(), &mParamDef)"));
    EXPECT_EQ(mLayers.ParamCheckinCount(), 2);
}

TEST_F(ClipCheckoutTest, CallsCacheIsCheckedInWhenTheCallEnds)
{
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 0, 0));
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE& cache = ThreadContext::GetClipCheckoutCache();
        // The call's cache is one object per call: asking twice gives the same reference.
        EXPECT_EQ(&cache, &ThreadContext::GetClipCheckoutCache());
        ClipDataAE::Init(cache, HostIndex(kOcclusion), {48, 2, 24});
        EXPECT_EQ(mLayers.ParamCheckinCount(), 0);
    });
    // This cache outlives the body and is checked in only as the call ends.
    EXPECT_EQ(mLayers.ParamCheckinCount(), 1);
}

TEST_F(ClipCheckoutTest, ContentFromTheCacheTakesTheRequestsColourAndOverride)
{
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 10, 20));
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE cache;
        ClipContentProviderFromClipDataAE provider(mManager, cache);
        InputClipRequest request = Request(kOcclusion, {{48, 2, 24}});
        request.mColorSpace = ColorSpace::sRGB;
        request.mOverridePremulitplyAlpha = PremultiplyAlphaOverride::ForcePreMultiplied;
        const OwningPtr<ImageInfo> image = provider.MakeContent(request, 0, 0);
        EXPECT_EQ(image->mColorSpace, ColorSpace::sRGB);
        EXPECT_EQ(image->mPreMultiplication, Premultiplication::PreMultiplied);
        // The offsets come from the layer's origin, 10 and 20, not from its pixels.
        EXPECT_EQ(image->mOffsetX, 10);
        EXPECT_EQ(image->mOffsetY, 20);
        EXPECT_EQ(PixelAt(*image, 5, 3), (std::array<uint8_t, 4>{128, 5, 3, 255}));

        // Only one frame was requested, so frame index 1 is out of range. Position 7 is past the
        // three parameters.
        EXPECT_THROW(provider.MakeContent(request, 0, 1), std::out_of_range);
        EXPECT_THROW(provider.MakeContent(Request(7, {{48, 2, 24}}), 0, 0), std::out_of_range);
    });
}

TEST_F(ClipCheckoutTest, RenderGetterReadsTheCheckedOutLayers)
{
    mLayers.SetLayer(HostIndex(kSource), Gradient(12, 8, 3, 4));
    // The occlusion parameter has no layer at all.
    mLayers.SetNoLayer(HostIndex(kOcclusion));
    During(PF_Cmd_RENDER, [&] {
        ClipCheckoutCacheAE cache;
        ClipInfoGetterFromClipDataAE getter(mManager, cache);
        EXPECT_TRUE(getter.HasSourceRect());
        const ClipRect source = getter.GetSourceRect();
        EXPECT_EQ(source.x, 3);
        EXPECT_EQ(source.y, 4);
        EXPECT_EQ(source.width, 12);
        EXPECT_EQ(source.height, 8);
        EXPECT_TRUE(getter.HasRect(kSource));
        // A layer parameter without a layer has no pixels.
        EXPECT_FALSE(getter.HasRect(kOcclusion));
        EXPECT_THROW(getter.HasRect(9), std::out_of_range);
        // Three source queries and one occlusion query leave two entries, because each parameter
        // is checked out once and then reused.
        EXPECT_EQ(cache.GetEntries().size(), 2u);
    });
}

TEST_F(ClipCheckoutTest, PreRenderGetterChecksOutWithConsecutiveIds)
{
    mLayers.SetLayer(HostIndex(kSource), Gradient(120, 90, 0, 0));
    mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, -2, 5));
    PF_PreRenderExtra* extra = mLayers.PreRenderExtra({0, 0, 128, 128});
    int32_t requestId = 1;
    During(
        PF_Cmd_SMART_PRE_RENDER,
        [&] {
            // Each checkout takes the current value of requestId as its id and then advances the
            // counter.
            ClipInfoGetterAE getter(mManager, extra, &requestId);
            const ClipRect first = getter.GetRect(kOcclusion);
            // A second lookup of the same layer is checked out again under a new id, unlike the
            // cached render-time getter.
            const ClipRect second = getter.GetRect(kOcclusion);
            EXPECT_EQ(first.x, -2);
            EXPECT_EQ(first.y, 5);
            EXPECT_EQ(second.width, 6);
            EXPECT_EQ(second.height, 4);
            EXPECT_TRUE(getter.HasSourceRect());
            const ClipRect source = getter.GetSourceRect();
            EXPECT_EQ(source.width, 120);
            EXPECT_EQ(source.height, 90);
            EXPECT_FALSE(getter.HasRect(1)); // the slider has no layer
        },
        extra);
    // Five checkouts took ids 1 to 5, leaving 6.
    EXPECT_EQ(requestId, 6);
    const auto checkouts = mLayers.LayerCheckouts();
    ASSERT_EQ(checkouts.size(), 5u);
    for (std::size_t i = 0; i < checkouts.size(); ++i) {
        EXPECT_EQ(checkouts[i].mId, static_cast<A_long>(i + 1));
        EXPECT_EQ(checkouts[i].mTime, 48);
        // Only the extent is asked for.
        EXPECT_EQ(checkouts[i].mRect.right, 0);
    }
    EXPECT_EQ(checkouts[0].mIndex, HostIndex(kOcclusion));
    // The fourth checkout, id 4, is for host index 0, the source layer.
    EXPECT_EQ(checkouts[3].mIndex, 0);
}

TEST_F(ClipCheckoutTest, PreRenderGetterFailsWithTheHostsCode)
{
    PF_PreRenderExtra* extra = mLayers.PreRenderExtra({0, 0, 16, 16});
    int32_t requestId = 1;
    mHost.GetFaults().FailNextCall("cb.checkout_layer", PF_Err_INVALID_INDEX);
    During(
        PF_Cmd_SMART_PRE_RENDER,
        [&] {
            ClipInfoGetterAE getter(mManager, extra, &requestId);
            try {
                getter.GetSourceRect();
                ADD_FAILURE() << "no exception";
            } catch (const Exception& exception) {
                EXPECT_EQ(exception.mCode, PF_Err_INVALID_INDEX);
                EXPECT_THAT(exception.what(), HasSubstr("Failed to call mExtra->cb->checkout_layer(in_data->"
                                                        "effect_ref, 0, static_cast<A_long>(mRequestId)"));
            }
        },
        extra);
    // A refused checkout does not use up the id.
    EXPECT_EQ(requestId, 1);
}

// Pre-renders request 1 (the source layer, one frame) and request 2 (the occlusion layer, two
// frames), each frame under its own id, and hands the ids on.
class SmartClipTest : public ClipCheckoutTest {
protected:
    SmartClipTest()
    {
        mLayers.SetLayer(HostIndex(kSource), Gradient(8, 8, 0, 0));
        mLayers.SetLayer(HostIndex(kOcclusion), Gradient(6, 4, 1, 2));
        // At time 50 the occlusion layer is a different 5 by 5 image, so the two frames can be
        // told apart by their width.
        mLayers.SetLayerAt(HostIndex(kOcclusion), 50, Gradient(5, 5, 0, 0));
        PF_PreRenderExtra* extra = mLayers.PreRenderExtra({0, 0, 8, 8});
        During(
            PF_Cmd_SMART_PRE_RENDER,
            [&] {
                PF_RenderRequest request = extra->input->output_request;
                PF_CheckoutResult result{};
                const PF_InData* in = InData();
                // These checkouts go straight through the host callbacks, not through the getter,
                // with ids 1, 2 and 3.
                extra->cb->checkout_layer(in->effect_ref, HostIndex(kSource), 1, &request, 48, 2, 24, &result);
                extra->cb->checkout_layer(in->effect_ref, HostIndex(kOcclusion), 2, &request, 48, 2, 24, &result);
                extra->cb->checkout_layer(in->effect_ref, HostIndex(kOcclusion), 3, &request, 50, 2, 24, &result);
            },
            extra);
        mExtra = mLayers.SmartRenderExtra();
    }

    // Request 0 has id 1, and request 1 has ids 2 and 3 for its two frames, matching the checkouts
    // made at pre-render.
    std::vector<std::vector<int32_t>> mIds{{1}, {2, 3}};
    PF_SmartRenderExtra* mExtra = nullptr;
};

TEST_F(SmartClipTest, RequestContentHoldsItsPixelsUntilReleased)
{
    During(
        PF_Cmd_SMART_RENDER,
        [&] {
            ClipContentProviderFromRequestAE provider(mExtra, mIds);
            InputClipRequest request = Request(kOcclusion, {{48, 2, 24}, {50, 2, 24}});
            request.mOverridePremulitplyAlpha = PremultiplyAlphaOverride::ForceOpaque;
            // The second argument picks the request's entry in mIds and the third picks the frame.
            // (1, 0) is id 2 at time 48, and (1, 1) is id 3 at time 50.
            OwningPtr<ImageInfo> now = provider.MakeContent(request, 1, 0);
            OwningPtr<ImageInfo> later = provider.MakeContent(request, 1, 1);
            EXPECT_EQ(now->mOffsetX, 1);
            EXPECT_EQ(now->mWidth, 6);
            EXPECT_EQ(later->mWidth, 5);
            EXPECT_EQ(now->mPreMultiplication, Premultiplication::Opaque);
            EXPECT_EQ(PixelAt(*later, 4, 2), (std::array<uint8_t, 4>{128, 4, 2, 255}));
            EXPECT_EQ(mLayers.PixelCheckoutCount(), 2);
            // Two pixel checkouts stay outstanding while the ImageInfo owners live. Resetting the
            // owners returns the pixels.
            EXPECT_EQ(mLayers.Audit().size(), 2u);
            now.reset();
            later.reset();
            EXPECT_THAT(mLayers.Audit(), IsEmpty());

            // mIds holds two requests, and request 0 has only one id, so both lookups are out of
            // range.
            EXPECT_THROW(provider.MakeContent(request, 2, 0), std::out_of_range);
            EXPECT_THROW(provider.MakeContent(request, 0, 1), std::out_of_range);
        },
        mExtra);
}

TEST_F(SmartClipTest, RefusedPixelsCarryTheHostsCode)
{
    // The host's code reaches the exception unchanged.
    mHost.GetFaults().FailNextCall("cb.checkout_layer_pixels", PF_Err_OUT_OF_MEMORY);
    During(
        PF_Cmd_SMART_RENDER,
        [&] {
            ClipContentProviderFromRequestAE provider(mExtra, mIds);
            try {
                provider.MakeContent(Request(kSource, {{48, 2, 24}}), 0, 0);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& exception) {
                EXPECT_EQ(exception.mCode, PF_Err_OUT_OF_MEMORY);
                EXPECT_THAT(exception.what(), HasSubstr("Failed to call mExtra->cb->checkout_layer_pixels(mEffectRef, "
                                                        "currentId, &world)"));
            }
        },
        mExtra);
}

// Pixels the framework cannot describe go back to the host at once.
TEST_F(SmartClipTest, PixelsThatCannotBeDescribedAreCheckedInAgain)
{
    mHost.GetFaults().FailNextCall("PF World Suite.PF_GetPixelFormat", PF_Err_INVALID_CALLBACK);
    During(
        PF_Cmd_SMART_RENDER,
        [&] {
            ClipContentProviderFromRequestAE provider(mExtra, mIds);
            EXPECT_THROW(provider.MakeContent(Request(kSource, {{48, 2, 24}}), 0, 0), Exception);
        },
        mExtra);
    // The pixels were checked out once before describing them failed. The empty audit at teardown
    // shows that they went back.
    EXPECT_EQ(mLayers.PixelCheckoutCount(), 1);
}

TEST_F(SmartClipTest, SmartRenderChecksTheOutputOut)
{
    During(
        PF_Cmd_SMART_RENDER,
        [&] {
            OutputDataAE output;
            output.Init();
            // During smart render, Init checks the output world out from the host.
            EXPECT_EQ(output.GetWorld(), mLayers.Output()->Get());
            const ImageInfo image = output.GetImageInfo();
            EXPECT_EQ(image.mWidth, mLayers.Output()->Get()->width);
        },
        mExtra);
    EXPECT_EQ(mLayers.OutputCheckoutCount(), 1);

    mHost.GetFaults().FailNextCall("cb.checkout_output", PF_Err_OUT_OF_MEMORY);
    // Catches the exception inside the call, so its code and text survive once the call has ended.
    const auto [code, text] = [&] {
        std::pair<int, std::string> thrown;
        During(
            PF_Cmd_SMART_RENDER,
            [&] {
                try {
                    OutputDataAE().Init();
                } catch (const Exception& exception) {
                    thrown = {exception.mCode, exception.what()};
                }
            },
            mExtra);
        return thrown;
    }();
    EXPECT_EQ(code, PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(text, HasSubstr("Failed to call ko::SmartRenderExtra()->cb->checkout_output( "
                                "ko::InData()->effect_ref, &mWorld)"));
}

TEST_F(ClipCheckoutTest, RenderTakesItsOutputWithoutACheckout)
{
    // The fake layers keep the world so it outlives the command, and its float depth surfaces as
    // F32.
    host::World& world = mLayers.Keep(std::make_unique<host::World>(4, 4, host::WorldDepth::Float));
    Script().mOperations["Render"] = [&] {
        OutputDataAE output;
        output.Init();
        EXPECT_EQ(output.GetWorld(), world.Get());
        EXPECT_EQ(output.GetImageInfo().mChannelFormat, ChannelFormat::F32);
    };
    // RENDER hands the output world over with the command, and Init uses it without any checkout
    // callback.
    EXPECT_EQ(mHost.Send(PF_Cmd_RENDER, nullptr, nullptr, world.Get()), PF_Err_NONE);
    EXPECT_EQ(mHost.GetFaults().Calls().count("cb.checkout_output"), 0u);
}

} // namespace
} // namespace ko::test
