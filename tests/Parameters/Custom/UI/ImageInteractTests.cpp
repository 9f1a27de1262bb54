/*
 * Checks the image control of a VersionInfo parameter on its own, without a host. The fixture sets
 * the manager up for After Effects and asks the description at position 1 for its factory, so
 * every test works on one control made for position 1. Each test builds draw or event records with
 * Area and At, calls the control, and then reads what the control wrote into the InteractResult.
 * Tests also check the drawing calls a RecordingGraphics saw and the writes the RecordingSetter
 * recorded.
 */
#include "Parameters/ParameterFakes.h"

#include "Support/RecordingGraphics.h"

#include <PluginBase/Parameters/Custom/ImageInteract.h>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr ui::Color kDarkPanel{0.2f, 0.2f, 0.2f, 0.8f};
constexpr ui::Color kLightPanel{0.9f, 0.9f, 0.9f, 1.0f};

// A VersionInfo parameter at position 1 whose image control is tested.
class ImageInteractTest : public ::testing::Test {
protected:
    ImageInteractTest()
    {
        mParameters.InitFor(HostApplication::AfterEffects);
        mInteract = mParameters.GetDescriptions()[1].interactInfo->factory(1);
    }

    InteractDrawInfo Area(int32_t kind, float left, float top, float width, float height) const
    {
        InteractDrawInfo info;
        info.mAreaKind = kind;
        info.mLeft = left;
        info.mTop = top;
        info.mWidth = width;
        info.mHeight = height;
        return info;
    }

    InteractEventInfo At(const InteractDrawInfo& area, float x, float y) const
    {
        InteractEventInfo event;
        // Assigning through the base reference copies every draw field into the event, so the
        // event keeps the area's kind and rectangle and only the mouse position is added.
        static_cast<InteractDrawInfo&>(event) = area;
        event.mMouseX = x;
        event.mMouseY = y;
        return event;
    }

    TestManager mParameters{Document({Param("SourceClip", 1), Param("VersionInfo", 2)})};
    RecordingGetter mGetter{mParameters};
    RecordingSetter mSetter{mParameters};
    OwningPtr<InteractBase> mInteract;
};

// The first standard colour is the panel background and picks the logo: the dark panel gets the
// image asked for with true, the light panel the one asked for with false. In both cases the area
// is filled first, then the image is drawn at the area's top-left corner.
TEST_F(ImageInteractTest, DrawsTheLogoForThePanelBackgroundAtTheAreasCorner)
{
    const ui::Image dark = mParameters.GetContentProvider().GetImage(mGetter, 1, true);
    const ui::Image light = mParameters.GetContentProvider().GetImage(mGetter, 1, false);
    const struct {
        ui::Color mBackground;
        const ui::Image& mLogo;
    } cases[] = {{kDarkPanel, dark}, {kLightPanel, light}};
    for (const auto& c : cases) {
        RecordingGraphics graphics(&mParameters.GetContentProvider());
        graphics.mStandardColors[0] = c.mBackground;
        InteractResult result;
        mInteract->Draw(result, mGetter, Area(0, 10, 20, 180, 42), graphics);
        EXPECT_TRUE(result.mHandled);
        EXPECT_THAT(graphics.mCalls,
                    ElementsAre(fmt::format("FillRect (10, 20, 180, 42) brush {}", ColorText(c.mBackground)),
                                fmt::format("DrawImage (10, 20) 180x42 {}", fmt::ptr(c.mLogo.mPixels))));
    }
}

// The image keeps its own 180x42 size whatever the area is, so a 0x0 area at (5, 6) still gets the
// fill and then the full image at (5, 6).
TEST_F(ImageInteractTest, ZeroSizedAreaStillDrawsTheImageAtItsCorner)
{
    RecordingGraphics graphics(&mParameters.GetContentProvider());
    InteractResult result;
    mInteract->Draw(result, mGetter, Area(0, 5, 6, 0, 0), graphics);
    EXPECT_TRUE(result.mHandled);
    ASSERT_EQ(graphics.mCalls.size(), 2u);
    EXPECT_THAT(graphics.mCalls[1], ::testing::StartsWith("DrawImage (5, 6) 180x42"));
}

TEST_F(ImageInteractTest, WorksOnlyInTheControlArea)
{
    // Kinds 1 and 2 are not the control area. mHandled starts true, so the checks show that Draw
    // clears it instead of leaving the old value.
    for (const int32_t kind : {1, 2}) {
        RecordingGraphics graphics(&mParameters.GetContentProvider());
        const InteractDrawInfo area = Area(kind, 0, 0, 100, 50);
        InteractResult result;
        result.mHandled = true;
        mInteract->Draw(result, mGetter, area, graphics);
        EXPECT_FALSE(result.mHandled);
        mInteract->OnClick(result, mGetter, mSetter, At(area, 10, 10), 1);
        EXPECT_FALSE(result.mHandled);
        mInteract->OnMouseExit(result, mGetter, mSetter, At(area, 10, 10));
        EXPECT_FALSE(result.mHandled);
        EXPECT_THAT(graphics.mCalls, IsEmpty());
    }
}

TEST_F(ImageInteractTest, EveryClickOnTheImageReportsItsParameter)
{
    const InteractDrawInfo area = Area(0, 10, 20, 180, 42);
    // (190, 62) is left plus width and top plus height, so the bottom-right edge counts as inside.
    // Click counts 1, 2 and 1 each report a change of position 1 without asking for capture.
    for (const int32_t clicks : {1, 2, 1}) {
        InteractResult result;
        mInteract->OnClick(result, mGetter, mSetter, At(area, 190, 62), clicks);
        EXPECT_TRUE(result.mHandled);
        EXPECT_TRUE(result.mParameterChanged);
        EXPECT_EQ(result.mParameterIndex, 1);
        EXPECT_FALSE(result.mCapture);
    }
    InteractResult outside;
    // Half a pixel past the right edge the click is not handled, reports no change, and the index
    // stays -1.
    mInteract->OnClick(outside, mGetter, mSetter, At(area, 190.5f, 62), 1);
    EXPECT_FALSE(outside.mHandled || outside.mParameterChanged);
    EXPECT_EQ(outside.mParameterIndex, -1);

    InteractResult move;
    // A move onto the top-left corner (10, 20) is handled; one pixel to its left, at (9, 20), it
    // is not.
    mInteract->OnMouseMove(move, mGetter, mSetter, At(area, 10, 20));
    EXPECT_TRUE(move.mHandled);
    mInteract->OnMouseMove(move, mGetter, mSetter, At(area, 9, 20));
    EXPECT_FALSE(move.mHandled);
    // A drag is handled even far outside the area, and none of these events writes a value through
    // the setter.
    InteractResult drag;
    mInteract->OnDrag(drag, mGetter, mSetter, At(area, 500, 500));
    EXPECT_TRUE(drag.mHandled);
    EXPECT_THAT(mSetter.mCalls, IsEmpty());
}

} // namespace
} // namespace ko::test
