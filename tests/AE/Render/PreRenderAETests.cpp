/*
 * Drives the smart pre-render command through EffectMainAE with the render plug-in on the fake
 * render, and checks what it hands back. Each test sets RenderPluginScript's extent and clip
 * requests and calls PreRender on a SmartRenderFrame over two fixture layers. It then reads the
 * layer check-outs the frame recorded and the PreRenderData left in the output. TearDown ends the
 * frame and requires the frame's, the layers' and the host's audits to be empty, so check-outs and
 * allocations must balance on success and failure alike.
 */
#include "AE/RenderPlugin.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/PreRenderData.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <Host/HostValues.h>

#include <gmock/gmock.h>

#include <array>
#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Corners = std::array<A_long, 4>;

// Returns left, top, right, bottom in that order, so a rectangle compares with one Corners
// literal.
Corners CornersOf(const PF_LRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// A request left with no frames is served at the in-data's current time.
InputClipRequest Request(int32_t index, std::vector<Time> frames = {})
{
    InputClipRequest request;
    request.mIndex = index;
    request.mFrames = std::move(frames);
    return request;
}

// SMART_PRE_RENDER through EffectMain with the render plug-in, on the fake render.
class PreRenderTest : public ::testing::Test {
protected:
    // The script is reset before global setup. The layers are set only after it, because HostIndex
    // reads the descriptions of the plug-in that global setup creates. The source layer is 40 by
    // 30 at (10, 20) and the second is 8 by 6 at (-2, 3).
    void SetUp() override
    {
        Script().Reset();
        ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage();
        mLayers.SetLayer(HostIndex(kSourceLayer), Layer(40, 30, 10, 20));
        mLayers.SetLayer(HostIndex(kSecondLayer), Layer(8, 6, -2, 3));
    }

    void TearDown() override
    {
        // The frame is ended before its audit is read and before global setdown.
        mFrame.End();
        EXPECT_THAT(mFrame.Audit(), IsEmpty());
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_THAT(mLayers.Audit(), IsEmpty());
        EXPECT_THAT(mHost.Audit(), IsEmpty());
        Script().Reset();
    }

    static RenderPluginScript& Script() { return RenderPluginScript::Get(); }

    static host::Image Layer(int width, int height, int originX, int originY)
    {
        host::Image image = host::Image::Filled(width, height, {1.0f, 1.0f, 1.0f, 1.0f});
        image.mOriginX = originX;
        image.mOriginY = originY;
        return image;
    }

    int32_t HostIndex(int32_t position) const
    {
        // Maps a parameter's position in the plug-in's descriptions to the index the host uses; at
        // throws for a position out of range.
        return Script().mPlugin->GetParametersManager()->GetDescriptions().at(position).hostIndex;
    }

    // Only meaningful after a successful PreRender; the failure tests expect pre_render_data to be
    // null.
    const PreRenderData& Data() const
    {
        return *static_cast<const PreRenderData*>(mFrame.GetPreRenderOutput().pre_render_data);
    }

    std::vector<A_long> CheckoutIds() const
    {
        std::vector<A_long> ids;
        for (const host::Layers::LayerCheckout& checkout : mFrame.LayerCheckouts()) {
            ids.push_back(checkout.mId);
        }
        return ids;
    }

    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost{host::Module::FromEntryPoints(&EffectMainAE)};
    host::Layers mLayers{mHost};
    host::SmartRenderFrame mFrame{mHost, mLayers};
};

// Ids go out in call order across rectangle queries and frame check-outs.
TEST_F(PreRenderTest, RequestIdsFollowTheOrderOfTheQueriesAndCheckOuts)
{
    Script().mExtent = {OutputExtent::kModeSourceRect};
    Script().mRequests = {Request(kSourceLayer, {{0, 1, 24}, {1, 1, 24}}),
                          Request(kSecondLayer, {{2, 1, 24}, {3, 1, 24}})};
    ASSERT_EQ(mFrame.PreRender({0, 0, 100, 100}), PF_Err_NONE) << mHost.LastMessage();
    // Nine ids go out in call order. The plug-in keeps only the frame check-outs: 4 and 5 for the
    // source layer, 8 and 9 for the second. The other ids went to the queries in between.
    EXPECT_THAT(CheckoutIds(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_THAT(Data().mCheckoutIds, ElementsAre(ElementsAre(4, 5), ElementsAre(8, 9)));

    const std::vector<host::Layers::LayerCheckout> checkouts = mFrame.LayerCheckouts();
    EXPECT_EQ(checkouts[3].mIndex, HostIndex(kSourceLayer));
    EXPECT_EQ(checkouts[3].mTime, 0);
    EXPECT_EQ(checkouts[4].mTime, 1);
    // checkouts[3] is id 4. The source layer's 40 by 30 at (10, 20) gives right 50 and bottom 50,
    // and the second layer's 8 by 6 at (-2, 3) gives (-2, 3, 6, 9).
    EXPECT_EQ(CornersOf(checkouts[3].mRect), (Corners{10, 20, 50, 50}));
    EXPECT_EQ(checkouts[7].mIndex, HostIndex(kSecondLayer));
    EXPECT_EQ(CornersOf(checkouts[8].mRect), (Corners{-2, 3, 6, 9}));
    // In source-rectangle mode the maximum result is that same source rectangle.
    EXPECT_EQ(CornersOf(mFrame.GetPreRenderOutput().max_result_rect), (Corners{10, 20, 50, 50}));
    EXPECT_EQ(Data().mFullWidth, 128);
    EXPECT_EQ(Data().mFullHeight, 128);
}

TEST_F(PreRenderTest, AnEmptyLayerIsMarkedEmptyAndNotCheckedOut)
{
    mLayers.SetNoLayer(HostIndex(kSecondLayer));
    Script().mRequests = {Request(kSecondLayer, {{0, 1, 24}, {1, 1, 24}})};
    ASSERT_EQ(mFrame.PreRender({0, 0, 100, 100}), PF_Err_NONE) << mHost.LastMessage();
    // Only id 1 is spent and no frame is checked out; each requested frame gets -1 in place of an
    // id.
    EXPECT_THAT(CheckoutIds(), ElementsAre(1));
    EXPECT_TRUE(Data().mClipRequests[0].mEmpty);
    EXPECT_THAT(Data().mCheckoutIds, ElementsAre(ElementsAre(-1, -1)));
}

// A request of its own rectangle is checked out with it; one of the plug-in's content, or of a
// result type nobody serves, is not checked out at all; one without frames gets the current time.
TEST_F(PreRenderTest, RequestsOfTheirOwnRectangleOrContent)
{
    mHost.InData().current_time = 7;
    InputClipRequest ownRect = Request(kSourceLayer);
    // mRect reads as x, y, width, height: {1, 2, 3, 4} is checked out as left 1, top 2, right 1 +
    // 3 = 4 and bottom 2 + 4 = 6.
    ownRect.mType = 1;
    ownRect.mRect = {1, 2, 3, 4};
    InputClipRequest pluginContent = Request(kSecondLayer);
    pluginContent.mResultClipType = ResultClipType::PluginTexture;
    InputClipRequest unknownType = Request(kSecondLayer);
    unknownType.mResultClipType = static_cast<ResultClipType>(5);
    Script().mRequests = {ownRect, pluginContent, unknownType};
    ASSERT_EQ(mFrame.PreRender({0, 0, 100, 100}), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_THAT(CheckoutIds(), ElementsAre(1, 2));
    EXPECT_EQ(CornersOf(mFrame.LayerCheckouts()[1].mRect), (Corners{1, 2, 4, 6}));
    EXPECT_EQ(mFrame.LayerCheckouts()[1].mTime, 7);
    // Only ownRect's id 2 is kept, after id 1, and it got one frame at the current time 7. The
    // other two requests get no ids and no frames.
    EXPECT_THAT(Data().mCheckoutIds, ElementsAre(ElementsAre(2), IsEmpty(), IsEmpty()));
    EXPECT_EQ(Data().mClipRequests[0].mFrames.size(), 1u);
    EXPECT_TRUE(Data().mClipRequests[1].mFrames.empty());
    EXPECT_TRUE(Data().mClipRequests[2].mFrames.empty());
}

// One parameterised case: the extent, the downsample used for both axes, the layer size set as
// in-data width and height, the requested rectangle, and the two rectangles expected back.
struct ExtentCase {
    const char* mName;
    OutputExtent mExtent;
    PF_RationalScale mDownsample;
    A_long mLayerWidth;
    A_long mLayerHeight;
    PF_LRect mRequest;
    PF_LRect mResult;
    PF_LRect mMaxResult;
};

class PreRenderExtentTest : public PreRenderTest, public ::testing::WithParamInterface<ExtentCase> {
};

TEST_P(PreRenderExtentTest, ResultRectangles)
{
    const ExtentCase& extent = GetParam();
    Script().mExtent = extent.mExtent;
    mHost.InData().downsample_x = extent.mDownsample;
    mHost.InData().downsample_y = extent.mDownsample;
    mHost.InData().width = extent.mLayerWidth;
    mHost.InData().height = extent.mLayerHeight;
    ASSERT_EQ(mFrame.PreRender(extent.mRequest), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(CornersOf(mFrame.GetPreRenderOutput().result_rect), CornersOf(extent.mResult));
    EXPECT_EQ(CornersOf(mFrame.GetPreRenderOutput().max_result_rect), CornersOf(extent.mMaxResult));
}

// HalfResolution: 1920 by 1080 at 1/2 is 960 by 540, which also clips the 2000-wide request.
// PartOfTheSource: the request (20, 0, 100, 30) meets the source (10, 20, 50, 50) in (20, 20, 50,
// 30). NoOverlap: the given extent {5, 5, 10, 10} becomes (5, 5, 15, 15), which misses the
// request, so the result is all zero. The unknown mode 7 gives zero for both rectangles.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreRenderExtentTest,
    ::testing::Values(
        ExtentCase{"HalfResolution", {OutputExtent::kModeCompositionSize}, {1, 2}, 1920, 1080, {0, 0, 2000, 2000},
                   {0, 0, 960, 540}, {0, 0, 960, 540}},
        ExtentCase{"PartOfTheSource", {OutputExtent::kModeSourceRect}, {1, 1}, 128, 128, {20, 0, 100, 30},
                   {20, 20, 50, 30}, {10, 20, 50, 50}},
        ExtentCase{"NoOverlap", {OutputExtent::kModeGivenRect, 5, 5, 10, 10}, {1, 1}, 128, 128, {50, 50, 60, 60},
                   {0, 0, 0, 0}, {5, 5, 15, 15}},
        ExtentCase{"UnknownMode", {7, 5, 5, 10, 10}, {1, 1}, 128, 128, {0, 0, 60, 60}, {0, 0, 0, 0},
                   {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ExtentCase>& info) { return info.param.mName; });

TEST_F(PreRenderTest, ADownsampleOfZeroIsRefusedBeforeAnyCheckOut)
{
    mHost.InData().downsample_x = {0, 1};
    Script().mRequests = {Request(kSourceLayer)};
    // The downsample is checked before any layer is touched, so a zero numerator fails with the
    // internal-struct error, nothing is checked out and no pre-render data is left.
    EXPECT_EQ(mFrame.PreRender({0, 0, 100, 100}), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Invalid downsample factors 0/1"));
    EXPECT_THAT(CheckoutIds(), IsEmpty());
    EXPECT_EQ(mFrame.GetPreRenderOutput().pre_render_data, nullptr);
}

// A failed check-out reaches the host with its code and leaves no pre-render data behind.
TEST_F(PreRenderTest, AFailedCheckOutFailsThePreRender)
{
    Script().mRequests = {Request(kSourceLayer, {{0, 1, 24}, {1, 1, 24}})};
    // The fourth checkout_layer call returns out-of-memory. PreRender must pass that code on, with
    // the message naming the failed callback.
    mHost.GetFaults().FailCall("cb.checkout_layer", 4, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(mFrame.PreRender({0, 0, 100, 100}), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Failed to call extra->cb->checkout_layer("));
    EXPECT_EQ(mFrame.GetPreRenderOutput().pre_render_data, nullptr);
}

} // namespace
} // namespace ko::test
