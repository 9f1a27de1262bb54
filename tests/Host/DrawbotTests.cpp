/*
 * Drives the host's Drawbot, the drawing suites a plug-in uses in a custom window, with no
 * plug-in. It keeps count of the objects the plug-in makes and releases, and logs each call. It
 * refuses objects of the wrong kind, or not the plug-in's, and reports them through the problem
 * callback. It answers an injected failure from Faults with its code, and paints images onto an
 * 8x8 black Canvas. The fixture makes one drawing and takes its supplier and surface, which the
 * tests use.
 */
#include <GlimmerholdHost/Drawbot.h>

#include <Host/HostValues.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The Drawbot objects of one window's drawing, driven directly.
class DrawbotTest : public ::testing::Test {
protected:
    DrawbotTest()
    {
        const DRAWBOT_DrawRef drawing = mDrawbot.CreateDrawing(mCanvas);
        mDrawbot.GetSupplier(drawing, &mSupplier);
        mDrawbot.GetSurface(drawing, &mSurface);
        // Clears the calls above, so that Log holds only the test's own.
        mDrawbot.ClearLog();
    }

    Faults mFaults;
    std::vector<std::string> mProblems;
    Canvas mCanvas{8, 8, {0, 0, 0}};
    // Problems are kept in order, and the tests compare them by position.
    Drawbot mDrawbot{mFaults, [this](std::string text) { mProblems.push_back(std::move(text)); }};
    DRAWBOT_SupplierRef mSupplier = nullptr;
    DRAWBOT_SurfaceRef mSurface = nullptr;
};

TEST_F(DrawbotTest, KeepsBooksOnWhatThePlugInMadeAndReleased)
{
    const DRAWBOT_ColorRGBA red{1, 0, 0, 1};
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_PenRef pen = nullptr;
    ASSERT_EQ(mDrawbot.NewBrush(mSupplier, &red, &brush), 0);
    ASSERT_EQ(mDrawbot.NewPen(mSupplier, &red, 2.5f, &pen), 0);
    // Both count as live, and Audit lists each.
    EXPECT_EQ(mDrawbot.LiveObjects(), 2);
    EXPECT_THAT(mDrawbot.Audit(), SizeIs(2));

    EXPECT_EQ(mDrawbot.ReleaseObject(brush), 0);
    // A second release of the same brush fails.
    EXPECT_NE(mDrawbot.ReleaseObject(brush), 0);
    // The window's own supplier is not the plug-in's to release.
    EXPECT_NE(mDrawbot.ReleaseObject(mSupplier), 0);
    // One problem for the double release and one for the supplier.
    ASSERT_THAT(mProblems, SizeIs(2));
    EXPECT_THAT(mProblems[0], HasSubstr("does not own"));
    EXPECT_EQ(mDrawbot.LiveObjects(), 1);
    EXPECT_THAT(mDrawbot.Audit(), ElementsAre(HasSubstr("Drawbot pen")));
    // Once released, or when never the plug-in's, an object is logged as ? rather than by its
    // kind.
    EXPECT_THAT(mDrawbot.Log(), ElementsAre("NewBrush((1, 0, 0, 1))", "NewPen((1, 0, 0, 1), 2.5)",
                                            "ReleaseObject(brush)", "ReleaseObject(?)", "ReleaseObject(?)"));
    mDrawbot.ReleaseObject(pen);
}

TEST_F(DrawbotTest, RefusesObjectsOfTheWrongKind)
{
    const DRAWBOT_ColorRGBA blue{0, 0, 1, 1};
    DRAWBOT_PenRef pen = nullptr;
    DRAWBOT_PathRef path = nullptr;
    ASSERT_EQ(mDrawbot.NewPen(mSupplier, &blue, 1, &pen), 0);
    ASSERT_EQ(mDrawbot.NewPath(mSupplier, &path), 0);
    // A pen where FillPath takes a brush.
    EXPECT_NE(mDrawbot.FillPath(mSurface, pen, path, kDRAWBOT_FillType_Default), 0);
    // A supplier where StrokePath takes a surface.
    EXPECT_NE(mDrawbot.StrokePath(mSupplier, pen, path), 0);
    EXPECT_NE(mDrawbot.MoveTo(pen, 1, 1), 0);
    // Each refusal is reported once, in call order.
    EXPECT_THAT(mProblems, ElementsAre(HasSubstr("a pen where a brush belongs"),
                                       HasSubstr("a supplier where a surface belongs"),
                                       HasSubstr("a pen where a path belongs")));
    mDrawbot.ReleaseObject(pen);
    mDrawbot.ReleaseObject(path);
}

TEST_F(DrawbotTest, ImagesNeedAStraightFourByteLayout)
{
    const uint8_t pixels[8] = {255, 10, 20, 30, 128, 1, 2, 3};
    DRAWBOT_ImageRef image = nullptr;
    // Two pixels of four bytes, 8 bytes to a row, in each straight layout.
    for (const DRAWBOT_PixelLayout layout : {kDRAWBOT_PixelLayout_32ARGB_Straight, kDRAWBOT_PixelLayout_32BGRA_Straight}) {
        ASSERT_EQ(mDrawbot.NewImageFromBuffer(mSupplier, 2, 1, 8, layout, pixels, &image), 0);
        mDrawbot.ReleaseObject(image);
    }
    // A premultiplied layout is refused.
    EXPECT_NE(mDrawbot.NewImageFromBuffer(mSupplier, 2, 1, 8, kDRAWBOT_PixelLayout_32ARGB_Premul, pixels, &image), 0);
    // A row of 4 bytes is fewer than 2 pixels of 4 bytes need.
    EXPECT_NE(mDrawbot.NewImageFromBuffer(mSupplier, 2, 1, 4, kDRAWBOT_PixelLayout_32ARGB_Straight, pixels, &image), 0);
    // image still pointed at the last released image, but the refused calls leave it null.
    EXPECT_EQ(image, nullptr);
    EXPECT_THAT(mProblems, SizeIs(2));
}

TEST_F(DrawbotTest, InjectedFailuresAnswerTheCodeAndMakeNothing)
{
    // Makes the next NewPath answer 7.
    mFaults.FailNextCall("DRAWBOT Supplier Suite.NewPath", 7);
    // Not null to start, so the test sees the failure clear it.
    DRAWBOT_PathRef path = reinterpret_cast<DRAWBOT_PathRef>(this);
    EXPECT_EQ(mDrawbot.NewPath(mSupplier, &path), 7);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(mDrawbot.LiveObjects(), 0);
    // The failed call still counts as made.
    EXPECT_EQ(mFaults.Calls().at("DRAWBOT Supplier Suite.NewPath"), 1);
    // An injected failure is no problem of the plug-in's.
    EXPECT_THAT(mProblems, IsEmpty());
}

TEST_F(DrawbotTest, StraightImagesArePaintedOverTheCanvas)
{
    // Half-transparent white over black in both layouts: mid grey.
    const uint8_t argb[4] = {128, 255, 255, 255};
    const uint8_t bgra[4] = {255, 255, 255, 128};
    DRAWBOT_ImageRef image = nullptr;
    // Side by side at x 0 and 1, so x 2 stays untouched.
    const DRAWBOT_PointF32 origins[] = {{0, 0}, {1, 0}};
    ASSERT_EQ(mDrawbot.NewImageFromBuffer(mSupplier, 1, 1, 4, kDRAWBOT_PixelLayout_32ARGB_Straight, argb, &image), 0);
    ASSERT_EQ(mDrawbot.DrawImage(mSurface, image, &origins[0], 1.0f), 0);
    mDrawbot.ReleaseObject(image);
    ASSERT_EQ(mDrawbot.NewImageFromBuffer(mSupplier, 1, 1, 4, kDRAWBOT_PixelLayout_32BGRA_Straight, bgra, &image), 0);
    ASSERT_EQ(mDrawbot.DrawImage(mSurface, image, &origins[1], 1.0f), 0);
    mDrawbot.ReleaseObject(image);
    const Picture picture = mCanvas.Snapshot();
    // Alpha 128 of 255 over black gives 255 x 128 / 255 = 128 in each colour, fully opaque.
    EXPECT_THAT(picture.At(0, 0), ElementsAre(128, 128, 128, 255));
    EXPECT_EQ(picture.At(1, 0), picture.At(0, 0));
    EXPECT_THAT(picture.At(2, 0), ElementsAre(0, 0, 0, 255));
}

} // namespace
} // namespace host
