/*
 * Checks the After Effects graphics object that draws custom UI through Drawbot. Picture tests
 * draw each operation in both pixel layouts and compare the canvas with the same shapes drawn
 * directly with cairo. Call tests read the Drawbot log to pin down exact host calls, degenerate
 * input, byte clamping and layout negotiation. Other tests map standard colours to host colours,
 * in After Effects directly and in Premiere by background band. A last suite fails each host call
 * in turn and requires its text in the error, the host's code, and no objects or suites left
 * behind.
 */
#include "Parameters/Custom/UI/UIHostFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/GraphicsAE.h>

#include "Support/RecordingGraphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr ui::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr ui::Color kTranslucentBlue{0.1f, 0.3f, 0.9f, 0.5f};

enum class Layout { ARGB, BGRA };

// Both layouts are reported as supported and only the preference differs, so the preferred one is
// chosen.
void UseLayout(host::DrawbotAnswers& answers, Layout layout)
{
    answers.mPrefersARGB = layout == Layout::ARGB;
    answers.mSupportsARGB = true;
    answers.mPrefersBGRA = layout == Layout::BGRA;
    answers.mSupportsBGRA = true;
}

void SetSource(cairo_t* cairo, const ui::Color& color)
{
    cairo_set_source_rgba(cairo, color.r, color.g, color.b, color.a);
}

// The straight RGBA test image: a colour ramp whose alpha falls from left to right.
struct TestImage {
    static constexpr int kWidth = 12;
    static constexpr int kHeight = 8;

    TestImage()
    {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* pixel = &mPixels[4 * (y * kWidth + x)];
                // x runs to 11, so red reaches 220 and alpha falls to 255 − 220 = 35; no byte
                // wraps past 255.
                pixel[0] = static_cast<uint8_t>(20 * x);
                pixel[1] = static_cast<uint8_t>(30 * y);
                pixel[2] = 200;
                pixel[3] = static_cast<uint8_t>(255 - 20 * x);
            }
        }
    }

    // The image points into mPixels, so it is valid only while this object lives.
    ui::Image Get() const { return {kWidth, kHeight, mPixels.data()}; }

    // The same pixels as a cairo surface, from A, R, G, B bytes.
    cairo_surface_t* Surface() const
    {
        std::array<uint8_t, 4 * kWidth * kHeight> argb{};
        for (int i = 0; i < kWidth * kHeight; ++i) {
            // Pixel i's alpha moves to byte 0 and red, green and blue follow it.
            argb[4 * i] = mPixels[4 * i + 3];
            argb[4 * i + 1] = mPixels[4 * i];
            argb[4 * i + 2] = mPixels[4 * i + 1];
            argb[4 * i + 3] = mPixels[4 * i + 2];
        }
        // The row stride is 4 × 12 = 48 bytes.
        return host::MakeImageSurface(kWidth, kHeight, 4 * kWidth, 4, argb.data());
    }

    std::array<uint8_t, 4 * kWidth * kHeight> mPixels{};
};

// Gradient colours of a strip: opaque bytes of channel x 255, truncated.
struct GradientColumn {
    ui::Color mColor;
};

constexpr std::array<ui::Color, 5> kGradient{
    ui::Color{0.0f, 0.0f, 1.0f, 1.0f}, ui::Color{0.25f, 0.5f, 0.75f, 0.0f}, ui::Color{0.5f, 1.0f, 0.5f, 0.3f},
    ui::Color{0.75f, 0.5f, 0.25f, 1.0f}, ui::Color{1.0f, 0.0f, 0.0f, 1.0f}};

// The picture of a gradient strip drawn column by column as opaque byte colours.
void ExpectedGradient(cairo_t* cairo, const ui::Rect& rect, int columns)
{
    // Height is truncated, so 9.9 gives 9 rows.
    const int height = static_cast<int>(rect.mHeight);
    for (int x = 0; x < columns; ++x) {
        // kGradient is indexed by column, so columns may not exceed its five entries.
        const ui::Color& color = kGradient[static_cast<std::size_t>(x)];
        // Alpha is forced to 255 and each channel truncated: 0.25 × 255 = 63.75 gives 63 and 0.75
        // × 255 = 191.25 gives 191.
        std::array<uint8_t, 4> argb{255, static_cast<uint8_t>(color.r * 255.0f), static_cast<uint8_t>(color.g * 255.0f),
                                    static_cast<uint8_t>(color.b * 255.0f)};
        std::vector<uint8_t> column;
        for (int y = 0; y < height; ++y) {
            column.insert(column.end(), argb.begin(), argb.end());
        }
        // A 1-pixel-wide surface per column, painted at rect.mLeft + x and destroyed once painted.
        cairo_surface_t* surface = host::MakeImageSurface(1, height, 4, 4, column.data());
        cairo_set_source_surface(cairo, surface, rect.mLeft + x, rect.mTop);
        cairo_paint(cairo);
        cairo_surface_destroy(surface);
    }
}

struct DrawCase {
    const char* mName;
    std::function<void(ui::GraphicsAE&)> mDraw;
    // Draws the expected picture; the colour of standard colour 5 is given for text.
    std::function<void(cairo_t*, const ui::Color& textColor)> mExpected;
};

const std::vector<DrawCase>& DrawCases()
{
    // A function-local static, so the instantiation and its name generator share one list built
    // once.
    static const std::vector<DrawCase> cases{
        {"Line",
         [](ui::GraphicsAE& g) { g.DrawLine({4.0f, 6.0f}, {50.0f, 40.0f}, *g.MakePen(kRed, 3.0f)); },
         [](cairo_t* c, const ui::Color&) {
             cairo_move_to(c, 4, 6);
             cairo_line_to(c, 50, 40);
             SetSource(c, kRed);
             cairo_set_line_width(c, 3);
             cairo_stroke(c);
         }},
        {"LineStrip",
         [](ui::GraphicsAE& g) {
             g.DrawLineStrip({{4.0f, 40.0f}, {20.0f, 5.0f}, {36.0f, 40.0f}, {52.0f, 5.0f}},
                             *g.MakePen(kTranslucentBlue, 2.0f));
         },
         [](cairo_t* c, const ui::Color&) {
             cairo_move_to(c, 4, 40);
             cairo_line_to(c, 20, 5);
             cairo_line_to(c, 36, 40);
             cairo_line_to(c, 52, 5);
             SetSource(c, kTranslucentBlue);
             cairo_set_line_width(c, 2);
             cairo_stroke(c);
         }},
        {"FillRect",
         [](ui::GraphicsAE& g) { g.FillRect({5.5f, 8.0f, 30.0f, 20.25f}, *g.MakeBrush(kTranslucentBlue)); },
         [](cairo_t* c, const ui::Color&) {
             cairo_rectangle(c, 5.5, 8, 30, 20.25);
             SetSource(c, kTranslucentBlue);
             cairo_fill(c);
         }},
        {"DrawRect",
         [](ui::GraphicsAE& g) { g.DrawRect({5.0f, 8.0f, 30.0f, 20.0f}, *g.MakePen(kRed, 1.0f)); },
         [](cairo_t* c, const ui::Color&) {
             cairo_rectangle(c, 5, 8, 30, 20);
             SetSource(c, kRed);
             cairo_set_line_width(c, 1);
             cairo_stroke(c);
         }},
        {"FillPolygonEvenOdd",
         [](ui::GraphicsAE& g) {
             // A five-pointed star: even-odd filling leaves its centre empty.
             OwningPtr<ui::Polygon> star = g.MakePolygon();
             for (const ui::Point& p : {ui::Point{32, 2}, ui::Point{44, 44}, ui::Point{8, 16}, ui::Point{56, 16},
                                        ui::Point{20, 44}}) {
                 star->AddPoint(p);
             }
             g.FillPolygon(*star, *g.MakeBrush(kRed));
         },
         [](cairo_t* c, const ui::Color&) {
             cairo_move_to(c, 32, 2);
             cairo_line_to(c, 44, 44);
             cairo_line_to(c, 8, 16);
             cairo_line_to(c, 56, 16);
             cairo_line_to(c, 20, 44);
             SetSource(c, kRed);
             // Even-odd matches the kDRAWBOT_FillType_EvenOdd fill named in the polygon failure
             // case.
             cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(c);
         }},
        {"DrawPolygonClosed",
         [](ui::GraphicsAE& g) {
             OwningPtr<ui::Polygon> triangle = g.MakePolygon();
             triangle->AddPoint({10, 40});
             triangle->AddPoint({30, 6});
             triangle->AddPoint({50, 40});
             // Close makes the stroke include the edge back to (10, 40).
             triangle->Close();
             g.DrawPolygon(*triangle, *g.MakePen(kTranslucentBlue, 4.0f));
         },
         [](cairo_t* c, const ui::Color&) {
             cairo_move_to(c, 10, 40);
             cairo_line_to(c, 30, 6);
             cairo_line_to(c, 50, 40);
             cairo_close_path(c);
             SetSource(c, kTranslucentBlue);
             cairo_set_line_width(c, 4);
             cairo_stroke(c);
         }},
        {"Image",
         [](ui::GraphicsAE& g) {
             static const TestImage image;
             g.DrawImage({7.0f, 9.0f}, image.Get());
         },
         [](cairo_t* c, const ui::Color&) {
             const TestImage image;
             cairo_surface_t* surface = image.Surface();
             cairo_set_source_surface(c, surface, 7, 9);
             cairo_paint(c);
             cairo_surface_destroy(surface);
         }},
        {"GradientIgnoresAlpha",
         [](ui::GraphicsAE& g) { g.FillGradientRect({6.0f, 10.0f, 5.0f, 20.0f}, kGradient.data()); },
         [](cairo_t* c, const ui::Color&) { ExpectedGradient(c, {6.0f, 10.0f, 5.0f, 20.0f}, 5); }},
        {"GradientOfWidth3Point7",
         [](ui::GraphicsAE& g) { g.FillGradientRect({6.0f, 10.0f, 3.7f, 9.9f}, kGradient.data()); },
         [](cairo_t* c, const ui::Color&) { ExpectedGradient(c, {6.0f, 10.0f, 3.0f, 9.0f}, 3); }},
        {"TextCutWithEllipsis",
         [](ui::GraphicsAE& g) { g.DrawText({3.0f, 20.0f}, "Glimmerhold lights layers", 50.0f); },
         [](cairo_t* c, const ui::Color& text) {
             SetSource(c, text);
             // The expected text uses the same origin and a 50-pixel width, cut with an ellipsis.
             host::ShowText(c, "Glimmerhold lights layers", 3, 20, 12, 50, true);
         }},
    };
    return cases;
}

ui::Color ToColor(const PF_App_Color& color)
{
    // 16-bit channels scale to 0..1, so 65535 gives 1 and 32768 about 0.5; alpha is always 1.
    constexpr float kScale = 1.0f / 65535.0f;
    return {color.red * kScale, color.green * kScale, color.blue * kScale, 1.0f};
}

class GraphicsAETest : public UIHostFixture {
protected:
    explicit GraphicsAETest(host::HostOptions options = {})
        : UIHostFixture(options)
        , mContext(mUI.OpenContext(PF_Window_EFFECT, 64, 48))
    {
    }

    void TearDown() override
    {
        mUI.CloseContext(mContext);
        UIHostFixture::TearDown();
    }

    // Sends a draw event whose plug-in operation draws with a graphics object of the event.
    PF_Err DrawWith(const std::function<void(ui::GraphicsAE&)>& draw, ui::ContentProvider* provider = nullptr)
    {
        PF_EventExtra extra = mUI.MakeEvent(mContext, PF_Event_DRAW);
        mError.clear();
        // The graphics object is built inside the event, so it acquires suites and the drawing
        // reference from this event and is destroyed before the event returns.
        return SendEvent(extra, [&] {
            try {
                ui::GraphicsAE graphics(provider, extra);
                draw(graphics);
            } catch (const std::exception& error) {
                // The text is kept before rethrowing because the event result carries only a code
                // and the host message may be cut.
                mError = error.what();
                throw;
            }
        });
    }

    // The Drawbot calls of draw, after the graphics object's own set-up.
    std::vector<std::string> CallsOf(const std::function<void(ui::GraphicsAE&)>& draw)
    {
        std::vector<std::string> calls;
        EXPECT_EQ(DrawWith([&](ui::GraphicsAE& g) {
                      // Clearing here, after the constructor ran, keeps its set-up calls out of
                      // the result.
                      mUI.GetDrawbot().ClearLog();
                      draw(g);
                      // Read before the graphics object is destroyed, so its own clean-up calls
                      // are not included.
                      calls = mUI.GetDrawbot().Log();
                  }),
                  PF_Err_NONE);
        return calls;
    }

    // Standard colour 5, which text is written in: the host's colour 2.
    ui::Color TextColor() { return ToColor(*mUI.FindAppColor(2)); }

    PF_ContextH mContext;
    // The text of the exception that ended the latest DrawWith; the host's message may be cut.
    std::string mError;
};

class GraphicsAEPictureTest : public GraphicsAETest,
                              public ::testing::WithParamInterface<std::tuple<DrawCase, Layout>> {
};

TEST_P(GraphicsAEPictureTest, DrawsWhatTheGeometrySays)
{
    const auto& [drawCase, layout] = GetParam();
    // Set before drawing, because the layout is chosen from these answers.
    UseLayout(mUI.GetDrawbot().Answers(), layout);
    ASSERT_EQ(DrawWith(drawCase.mDraw), PF_Err_NONE) << mHost.LastMessage();

    host::Canvas expected = Blank(mContext);
    drawCase.mExpected(expected.Cairo(), TextColor());
    ExpectPicture(mContext, expected,
                  fmt::format("Graphics{}{}", drawCase.mName, layout == Layout::ARGB ? "ARGB" : "BGRA"));
}

INSTANTIATE_TEST_SUITE_P(Operations, GraphicsAEPictureTest,
                         ::testing::Combine(::testing::ValuesIn(DrawCases()),
                                            ::testing::Values(Layout::ARGB, Layout::BGRA)),
                         [](const auto& info) {
                             // Names such as "LineARGB" or "TextCutWithEllipsisBGRA".
                             return fmt::format("{}{}", std::get<0>(info.param).mName,
                                                std::get<1>(info.param) == Layout::ARGB ? "ARGB" : "BGRA");
                         });

TEST_F(GraphicsAETest, EllipsisShowsOnlyWhereTheTextIsTooWide)
{
    // 200 pixels holds the whole word, so no ellipsis is expected.
    ASSERT_EQ(DrawWith([](ui::GraphicsAE& g) { g.DrawText({3.0f, 20.0f}, "Glimmerhold", 200.0f); }), PF_Err_NONE);
    host::Canvas whole = Blank(mContext);
    SetSource(whole.Cairo(), TextColor());
    // A width of 1e9 without ellipsis gives the uncut reference.
    host::ShowText(whole.Cairo(), "Glimmerhold", 3, 20, 12, 1e9, false);
    ExpectPicture(mContext, whole, "GraphicsTextUncut");

    host::Canvas cut = Blank(mContext);
    SetSource(cut.Cairo(), TextColor());
    host::ShowText(cut.Cairo(), "Glimmerhold", 3, 20, 12, 30, true);
    // A cut rendering differs from the whole one, so the comparison above would have caught an
    // ellipsis.
    EXPECT_FALSE(cut.Snapshot() == whole.Snapshot());
}

TEST_F(GraphicsAETest, TextUsesTheHostsFontSizeAndStandardColor5)
{
    mUI.GetDrawbot().Answers().mDefaultFontSize = 9.5f;
    const std::vector<std::string> calls = CallsOf([](ui::GraphicsAE& g) { g.DrawText({1, 2}, "Ab", 40.0f); });
    const ui::Color text = TextColor();
    // The font size comes from the host and is passed on unchanged; the brush and font live only
    // for this one string.
    EXPECT_THAT(calls, ElementsAre("GetDefaultFontSize()", "NewDefaultFont(9.5)",
                                   fmt::format("NewBrush(({:g}, {:g}, {:g}, 1))", text.r, text.g, text.b),
                                   "DrawString(\"Ab\", (1, 2), 0, 2, 40)", "ReleaseObject(brush)",
                                   "ReleaseObject(font)"));
}

TEST_F(GraphicsAETest, DegenerateDrawingsCallNoHostFunction)
{
    // Zeroed storage for the 0 x 10 image; it is never read.
    const std::array<float, 4> nothing{};
    const std::vector<std::pair<const char*, std::function<void(ui::GraphicsAE&)>>> cases{
        {"0 x 10 image", [&](ui::GraphicsAE& g) { g.DrawImage({0, 0}, {0, 10, reinterpret_cast<const uint8_t*>(nothing.data())}); }},
        {"image without pixels", [](ui::GraphicsAE& g) { g.DrawImage({0, 0}, {4, 4, nullptr}); }},
        {"gradient 0.9 wide", [](ui::GraphicsAE& g) { g.FillGradientRect({0, 0, 0.9f, 10}, kGradient.data()); }},
        {"gradient of NaN height",
         [](ui::GraphicsAE& g) {
             g.FillGradientRect({0, 0, 4, std::numeric_limits<float>::quiet_NaN()}, kGradient.data());
         }},
        {"gradient of negative size", [](ui::GraphicsAE& g) { g.FillGradientRect({0, 0, -3, -4}, kGradient.data()); }},
    };
    for (const auto& [name, draw] : cases) {
        EXPECT_THAT(CallsOf(draw), IsEmpty()) << name;
    }
    // A strip of one point strokes nothing: only the pen is made and released.
    EXPECT_THAT(CallsOf([](ui::GraphicsAE& g) { g.DrawLineStrip({{3, 3}}, *g.MakePen(kRed, 1)); }),
                ElementsAre("NewPen((1, 0, 0, 1), 1)", "ReleaseObject(pen)"));
}

TEST_F(GraphicsAETest, OnePointPolygonIsFilledAndStrokedWithoutFailure)
{
    const std::vector<std::string> calls = CallsOf([](ui::GraphicsAE& g) {
        OwningPtr<ui::Polygon> dot = g.MakePolygon();
        dot->AddPoint({10, 10});
        g.FillPolygon(*dot, *g.MakeBrush(kRed));
        g.DrawPolygon(*dot, *g.MakePen(kRed, 2));
    });
    // A one-point path is a single MoveTo; the brush and pen are released after their own call,
    // and the path when the polygon goes out of scope.
    EXPECT_THAT(calls, ElementsAre("NewPath()", "MoveTo(10, 10)", "NewBrush((1, 0, 0, 1))", "FillPath(0)",
                                   "ReleaseObject(brush)", "NewPen((1, 0, 0, 1), 2)", "StrokePath()",
                                   "ReleaseObject(pen)", "ReleaseObject(path)"));
    // Nothing visible is drawn.
    EXPECT_TRUE(mUI.GetCanvas(mContext).Snapshot() == Blank(mContext).Snapshot());
}

TEST_F(GraphicsAETest, GradientBytesAreClampedAndTheStripIsAtMost16384Wide)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Bytes are channel × 255 truncated after clamping to 0..1, with NaN giving 0. So (−0.5, 1.5,
    // NaN) gives (0, 255, 0), (0.999, 0.5, 0) gives 254.7 and 127.5, that is (254, 127, 0), and
    // (1, 1e9, −1e9) gives (255, 255, 0).
    const std::array<ui::Color, 3> colors{ui::Color{-0.5f, 1.5f, nan, 1.0f}, ui::Color{0.999f, 0.5f, 0.0f, 1.0f},
                                          ui::Color{1.0f, 1e9f, -1e9f, 1.0f}};
    ASSERT_EQ(DrawWith([&](ui::GraphicsAE& g) { g.FillGradientRect({0, 0, 3, 2}, colors.data()); }), PF_Err_NONE);
    const host::Picture picture = mUI.GetCanvas(mContext).Snapshot();
    EXPECT_THAT(picture.At(0, 1), ElementsAre(0, 255, 0, 255));
    EXPECT_THAT(picture.At(1, 1), ElementsAre(254, 127, 0, 255));
    EXPECT_THAT(picture.At(2, 0), ElementsAre(255, 255, 0, 255));

    std::vector<ui::Color> wide(16384, kRed);
    const std::vector<std::string> calls =
        CallsOf([&](ui::GraphicsAE& g) { g.FillGradientRect({0, 0, 1e12f, 1}, wide.data()); });
    EXPECT_THAT(calls, ::testing::Contains("NewImageFromBuffer(16384, 1, 65536, 6)"));
}

TEST_F(GraphicsAETest, LayoutFollowsTheHostsPreference)
{
    struct Case {
        bool mPrefersARGB, mSupportsARGB, mPrefersBGRA, mSupportsBGRA;
        int32_t mLayout;
        const char* mFailure;
    };
    // Each case gives the host's answers and either the layout chosen or the failure text.
    const Case cases[] = {
        {true, true, false, false, kDRAWBOT_PixelLayout_32ARGB_Straight, nullptr},
        {false, false, true, true, kDRAWBOT_PixelLayout_32BGRA_Straight, nullptr},
        {true, false, true, true, 0, "The preferred pixels layout ARGB is not supported"},
        {false, true, false, true, 0, "The preferred pixels layout BGRA is not supported"},
        {false, true, true, false, 0, "The preferred pixels layout BGRA is not supported"},
    };
    for (const Case& c : cases) {
        mUI.GetDrawbot().Answers() = {c.mPrefersARGB, c.mSupportsARGB, c.mPrefersBGRA, c.mSupportsBGRA, 12.0f};
        int32_t layout = 0;
        const PF_Err result = DrawWith([&](ui::GraphicsAE& g) { layout = g.GetPixelLayout(); });
        if (c.mFailure) {
            // A failure inside the event ends it with PF_Err_INTERNAL_STRUCT_DAMAGED, and mError
            // keeps the text.
            EXPECT_EQ(result, PF_Err_INTERNAL_STRUCT_DAMAGED);
            EXPECT_THAT(mError, HasSubstr(c.mFailure));
        } else {
            EXPECT_EQ(result, PF_Err_NONE);
            EXPECT_EQ(layout, c.mLayout);
        }
    }
}

TEST_F(GraphicsAETest, GradientAsksForTheLayoutAgain)
{
    const PF_Err result = DrawWith([&](ui::GraphicsAE& g) {
        // Support is withdrawn after the constructor chose the layout, so the failure shows
        // FillGradientRect asks the host again.
        mUI.GetDrawbot().Answers().mSupportsBGRA = false;
        g.FillGradientRect({0, 0, 2, 2}, kGradient.data());
    });
    EXPECT_EQ(result, PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mError, HasSubstr("\"Failed to draw an UI image.\""));
}

TEST_F(GraphicsAETest, DrawingToolsOfAnotherImplementationAreRefused)
{
    RecordingGraphics other;
    bool refused = false;
    ASSERT_EQ(DrawWith([&](ui::GraphicsAE& g) {
                  try {
                      // The brush comes from RecordingGraphics, and GraphicsAE refuses it with
                      // std::bad_cast.
                      g.FillRect({0, 0, 2, 2}, *other.MakeBrush(kRed));
                  } catch (const std::bad_cast&) {
                      refused = true;
                  }
              }),
              PF_Err_NONE);
    EXPECT_TRUE(refused);
}

TEST_F(GraphicsAETest, StandardColorsAreTheHostsColors)
{
    // Standard colour -> the host's colour number behind it.
    const std::pair<int32_t, A_long> table[] = {{1, 0}, {2, 2}, {3, 5}, {4, 26}, {5, 2}, {6, 2}, {7, 2}};
    ASSERT_EQ(DrawWith([&](ui::GraphicsAE& g) {
                  // Standard colour 0 is the host's background colour.
                  EXPECT_EQ(g.GetStandardColor(0), ToColor(mUI.Background()));
                  for (const auto& [index, appColor] : table) {
                      EXPECT_EQ(g.GetStandardColor(index), ToColor(*mUI.FindAppColor(appColor))) << index;
                  }
              }),
              PF_Err_NONE);

    // Any other index asks for colour -1, which this host does not have.
    for (const int32_t index : {8, -1, 1000}) {
        EXPECT_EQ(DrawWith([&](ui::GraphicsAE& g) { g.GetStandardColor(index); }), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_THAT(mError, HasSubstr("Failed to call (*mAppSuite->PF_AppGetColor)(appColorType, &cl)"));
    }
    // Once the host has a colour -1, index 8 succeeds, which shows the lookup asks for -1.
    mUI.SetAppColor(-1, {100, 200, 300});
    ASSERT_EQ(DrawWith([&](ui::GraphicsAE& g) { EXPECT_EQ(g.GetStandardColor(8), ToColor({100, 200, 300})); }),
              PF_Err_NONE);
}

class PremiereGraphicsTest : public GraphicsAETest {
protected:
    // Same fixture, but the host reports itself as Premiere Pro.
    PremiereGraphicsTest()
        : GraphicsAETest(host::HostOptions{host::kApplIdPremierePro})
    {
    }
};

TEST_F(PremiereGraphicsTest, ColorsFollowTheBandOfTheBackground)
{
    struct Case {
        A_u_short mBackground;
        // Standard colours 1 to 4 (rows 0, 2, 5 and 26).
        std::array<A_u_short, 4> mColors;
    };
    // Background greys fall in three bands, up to 10151, 10152 to 38292, and 38293 upward, each
    // with its own four levels; the cases sit at the band edges.
    const Case cases[] = {
        {9000, {7453, 45232, 45232, 27242}},   {10151, {7453, 45232, 45232, 27242}},
        {10152, {12850, 45746, 45746, 28784}}, {38292, {12850, 45746, 45746, 28784}},
        {38293, {63736, 28013, 65021, 45489}}, {40000, {63736, 28013, 65021, 45489}},
    };
    for (const Case& c : cases) {
        mUI.Background() = {c.mBackground, c.mBackground, c.mBackground};
        ASSERT_EQ(DrawWith([&](ui::GraphicsAE& g) {
                      for (int32_t index = 1; index <= 4; ++index) {
                          const A_u_short level = c.mColors[static_cast<std::size_t>(index - 1)];
                          EXPECT_EQ(g.GetStandardColor(index), ToColor({level, level, level}))
                              << "background " << c.mBackground << ", colour " << index;
                      }
                      // 5 to 7 repeat colour 2, and so does every other row of the table.
                      EXPECT_EQ(g.GetStandardColor(7), g.GetStandardColor(2));
                      // App colours 80 and 1004 are rows outside the four levels and give colour
                      // 2's level.
                      EXPECT_EQ(g.GetAppColor(80), g.GetStandardColor(2));
                      EXPECT_EQ(g.GetAppColor(1004), g.GetStandardColor(2));
                  }),
                  PF_Err_NONE);
    }
}

TEST_F(PremiereGraphicsTest, ColorsOutsideTheTableFail)
{
    for (const int32_t index : {8, -5}) {
        EXPECT_EQ(DrawWith([&](ui::GraphicsAE& g) { g.GetStandardColor(index); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_THAT(mError, HasSubstr("\"Unknown Adobe UI color type\""));
    }
    for (const int16_t appColor : {81, 999, 1005}) {
        EXPECT_EQ(DrawWith([&](ui::GraphicsAE& g) { g.GetAppColor(appColor); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
    }
    // No lookup here reaches PF_AppGetColor; Premiere's colours come from the band table.
    EXPECT_FALSE(mHost.GetFaults().Calls().count("PF AE App Suite.PF_AppGetColor"));

    // Only the background is asked of the host, so failing that call fails colour 2 with the
    // host's code.
    mHost.GetFaults().FailNextCall("PF AE App Suite.PF_AppGetBgColor", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(DrawWith([&](ui::GraphicsAE& g) { g.GetStandardColor(2); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(mError, HasSubstr("Failed to call (*mAppSuite->PF_AppGetBgColor)(&background)"));
}

// Each host call of the graphics object, failing, ends the event with its own text and the host's
// code, and leaves no suite or Drawbot object behind.
struct FailureCase {
    const char* mFunction;
    // Which call of the function fails, from 1.
    int mCall;
    const char* mText;
    std::function<void(ui::GraphicsAE&)> mDraw;
    // Set for the SupportsPixelLayoutARGB cases, making the host prefer ARGB for them.
    bool mPrefersARGB = false;
};

class GraphicsAEFailureTest : public GraphicsAETest, public ::testing::WithParamInterface<FailureCase> {
};

TEST_P(GraphicsAEFailureTest, FailedHostCallNamesTheCall)
{
    const FailureCase& failure = GetParam();
    constexpr PF_Err kCode = PF_Err_OUT_OF_MEMORY;
    mUI.GetDrawbot().Answers().mPrefersARGB = failure.mPrefersARGB;
    // Calls the host counted before this draw are added, so mCall counts only from the start of
    // this test's draw.
    mHost.GetFaults().FailCall(failure.mFunction, mHost.GetFaults().Calls().count(failure.mFunction)
                                                      ? mHost.GetFaults().Calls().at(failure.mFunction) + failure.mCall
                                                      : failure.mCall,
                               kCode);
    const PF_Err result = DrawWith([&](ui::GraphicsAE& g) {
        // kNothing cases fail while the graphics object is built.
        if (failure.mDraw) {
            failure.mDraw(g);
        }
    });
    // A failed suite acquisition ends with PF_Err_BAD_CALLBACK_PARAM rather than the injected
    // code.
    const bool acquisition = std::string_view(failure.mFunction) == "SPBasicSuite.AcquireSuite";
    EXPECT_EQ(result, acquisition ? PF_Err_BAD_CALLBACK_PARAM : kCode);
    EXPECT_THAT(mError, HasSubstr(fmt::format("\"Failed to call {}\"", failure.mText)));
    // Every Drawbot object made before the failure must have been released.
    EXPECT_EQ(mUI.GetDrawbot().LiveObjects(), 0);
    // A suite still held at the end of the command would be a problem.
    EXPECT_TRUE(mHost.Problems().empty()) << ::testing::PrintToString(mHost.Problems());
}

// An empty operation, for failures that happen during construction.
const std::function<void(ui::GraphicsAE&)> kNothing;

// Every operation once, in this order: polygon, line, strip, rectangles, image, text.
void DrawAll(ui::GraphicsAE& g)
{
    // Colours 0 and 1 make both PF_AppGetBgColor and PF_AppGetColor get called.
    g.GetStandardColor(0);
    g.GetStandardColor(1);
    OwningPtr<ui::Pen> pen = g.MakePen(kRed, 1);
    OwningPtr<ui::Brush> brush = g.MakeBrush(kRed);
    OwningPtr<ui::Polygon> polygon = g.MakePolygon();
    polygon->AddPoint({1, 1});
    polygon->AddPoint({5, 1});
    polygon->Close();
    g.FillPolygon(*polygon, *brush);
    g.DrawPolygon(*polygon, *pen);
    g.DrawLine({0, 0}, {4, 4}, *pen);
    g.DrawLineStrip({{0, 0}, {4, 4}}, *pen);
    g.FillRect({0, 0, 4, 4}, *brush);
    g.DrawRect({0, 0, 4, 4}, *pen);
    static const TestImage image;
    g.DrawImage({1, 1}, image.Get());
    g.DrawText({1, 10}, "text", 20);
}

// A 2 x 2 gradient strip, which queries the layout a second time and draws an image.
void Gradient(ui::GraphicsAE& g)
{
    g.FillGradientRect({0, 0, 2, 2}, kGradient.data());
}

constexpr const char* kAcquire = "SPBasicSuite.AcquireSuite";
constexpr const char* kSupplier = "DRAWBOT Supplier Suite.";
// A std::string so its c_str() stays valid for the whole run.
const std::string kNewPath = std::string(kSupplier) + "NewPath";

// Call numbers count within the test. AcquireSuite calls 1, 3 and 6 reach the app suite, the
// Drawbot suites and the custom UI suite. For NewPath, MoveTo, LineTo, FillPath and StrokePath,
// later numbers reach later operations of DrawAll: polygon, then line or rectangle, then strip.
INSTANTIATE_TEST_SUITE_P(
    HostCalls, GraphicsAEFailureTest,
    ::testing::Values(
        FailureCase{kAcquire, 1,
                    "AEFX_AcquireSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion4, nullptr, "
                    "(void**)&mAppSuite)",
                    kNothing},
        FailureCase{kAcquire, 3, "AEFX_AcquireDrawbotSuites(InData(), OutData(), &mSuites)", kNothing},
        FailureCase{kAcquire, 6,
                    "AEFX_AcquireSuite(ko::InData(), ko::OutData(), kPFEffectCustomUISuite, "
                    "kPFEffectCustomUISuiteVersion1, NULL, (void**)&mSuite)",
                    kNothing},
        FailureCase{"PF Effect Custom UI Suite.PF_GetDrawingReference", 1,
                    "(*customUISuite->PF_GetDrawingReference)(extra->contextH, &drawing)", kNothing},
        FailureCase{"DRAWBOT Draw Suite.GetSupplier", 1, "mSuites.drawbot_suiteP->GetSupplier(drawing, &mSupplier)",
                    kNothing},
        FailureCase{"DRAWBOT Draw Suite.GetSurface", 1, "mSuites.drawbot_suiteP->GetSurface(drawing, &mSurface)",
                    kNothing},
        FailureCase{"DRAWBOT Supplier Suite.PrefersPixelLayoutARGB", 1,
                    "mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &boolResult)", kNothing},
        FailureCase{"DRAWBOT Supplier Suite.SupportsPixelLayoutARGB", 1,
                    "mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &boolResult)", kNothing, true},
        FailureCase{"DRAWBOT Supplier Suite.PrefersPixelLayoutBGRA", 1,
                    "mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, &prefersPixelLayoutBGRA)", kNothing},
        FailureCase{"DRAWBOT Supplier Suite.SupportsPixelLayoutBGRA", 1,
                    "mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, &supportsPixelLayoutBGRA)",
                    kNothing},
        FailureCase{"PF AE App Suite.PF_AppGetBgColor", 1, "(*mAppSuite->PF_AppGetBgColor)(&cl)", DrawAll},
        FailureCase{"PF AE App Suite.PF_AppGetColor", 1, "(*mAppSuite->PF_AppGetColor)(appColorType, &cl)", DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.NewPen", 1,
                    "mSuites.supplier_suiteP->NewPen( mSupplier, &drawbotColor, thickness, &pen)", DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.NewBrush", 1,
                    "mSuites.supplier_suiteP->NewBrush(mSupplier, &drawbotColor, &brush)", DrawAll},
        FailureCase{kNewPath.c_str(), 1, "mSuites.supplier_suiteP->NewPath(mSupplier, &path)", DrawAll},
        FailureCase{kNewPath.c_str(), 2, "mSuites.supplier_suiteP->NewPath(mSupplier, &path)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.MoveTo", 1, "mSuites.path_suiteP->MoveTo(mPath, p.x, p.y)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.LineTo", 1, "mSuites.path_suiteP->LineTo(mPath, p.x, p.y)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.Close", 1, "mSuites.path_suiteP->Close(mPath)", DrawAll},
        FailureCase{"DRAWBOT Surface Suite.FillPath", 1,
                    "mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, drawbotPath, "
                    "kDRAWBOT_FillType_EvenOdd)",
                    DrawAll},
        FailureCase{"DRAWBOT Surface Suite.StrokePath", 1,
                    "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, drawbotPath)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.MoveTo", 2, "mSuites.path_suiteP->MoveTo(path, p1.x, p1.y)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.LineTo", 2, "mSuites.path_suiteP->LineTo(path, p2.x, p2.y)", DrawAll},
        FailureCase{"DRAWBOT Surface Suite.StrokePath", 2,
                    "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.MoveTo", 3, "mSuites.path_suiteP->MoveTo(path, it->x, it->y)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.LineTo", 3, "mSuites.path_suiteP->LineTo(path, it->x, it->y)", DrawAll},
        FailureCase{"DRAWBOT Path Suite.AddRect", 1, "mSuites.path_suiteP->AddRect(path, &drawbotRect)", DrawAll},
        FailureCase{"DRAWBOT Surface Suite.FillPath", 2,
                    "mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, path, kDRAWBOT_FillType_Default)",
                    DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.NewImageFromBuffer", 1,
                    "suites.supplier_suiteP->NewImageFromBuffer( supplier, width, height, rowBytes, pl, data, "
                    "&mImage)",
                    DrawAll},
        FailureCase{"DRAWBOT Surface Suite.DrawImage", 1,
                    "mSuites.surface_suiteP->DrawImage(mSurface, drawbotImage, &origin, 1.f)", DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.GetDefaultFontSize", 1,
                    "mSuites.supplier_suiteP->GetDefaultFontSize(mSupplier, &size)", DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.NewDefaultFont", 1,
                    "mSuites.supplier_suiteP->NewDefaultFont(mSupplier, size, &font)", DrawAll},
        FailureCase{"DRAWBOT Surface Suite.DrawString", 1,
                    "mSuites.surface_suiteP->DrawString(mSurface, static_cast<BrushAE&>(*brush).GetBrushRef(), font, "
                    "reinterpret_cast<const DRAWBOT_UTF16Char*>(utf16.c_str()), &origin, "
                    "kDRAWBOT_TextAlignment_Default, kDRAWBOT_TextTruncation_EndEllipsis, width)",
                    DrawAll},
        FailureCase{"DRAWBOT Supplier Suite.PrefersPixelLayoutARGB", 2,
                    "mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &prefersARGB)", Gradient},
        FailureCase{"DRAWBOT Supplier Suite.SupportsPixelLayoutARGB", 2,
                    "mSuites.supplier_suiteP->SupportsPixelLayoutARGB( mSupplier, &supportsARGB)", Gradient, true},
        FailureCase{"DRAWBOT Supplier Suite.PrefersPixelLayoutBGRA", 2,
                    "mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, &prefersBGRA)", Gradient},
        FailureCase{"DRAWBOT Supplier Suite.SupportsPixelLayoutBGRA", 2,
                    "mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, &supportsBGRA)", Gradient},
        FailureCase{"DRAWBOT Surface Suite.DrawImage", 1,
                    "mSuites.surface_suiteP->DrawImage(mSurface, gradientImage, &origin, 1.f)", Gradient}),
    [](const auto& info) { return fmt::format("Case{}", info.index); });

} // namespace
} // namespace ko::test
