/*
 * Implements the recording graphics: each drawing call appends one line of text to mCalls, built
 * from helpers that print points, rectangles, pens, brushes and colours with {:g}, so whole
 * numbers print without decimals. Polygons are made as RecordingPolygon, which records each added
 * point and close as text, and the fill and draw calls read that text back; a polygon of another
 * type makes their cast throw std::bad_cast. Brushes and pens are plain ui objects holding their
 * colour and thickness.
 */
#include "Support/RecordingGraphics.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

namespace ko::test {
namespace {

std::string PointText(const ui::Point& point)
{
    // {:g} prints 2.0 as 2 and 0.5 as 0.5, so a point reads (2, 0.5).
    return fmt::format("({:g}, {:g})", point.x, point.y);
}

std::string RectText(const ui::Rect& rect)
{
    return fmt::format("({:g}, {:g}, {:g}, {:g})", rect.mLeft, rect.mTop, rect.mWidth, rect.mHeight);
}

std::string PenText(const ui::Pen& pen)
{
    return fmt::format("pen {} {:g}", ColorText(pen.GetColor()), pen.GetThickness());
}

std::string BrushText(const ui::Brush& brush)
{
    return fmt::format("brush {}", ColorText(brush.GetColor()));
}

class RecordingPolygon : public ui::Polygon {
public:
    void AddPoint(const ui::Point& point) override { mPoints.push_back(PointText(point)); }
    void Close() override { mPoints.emplace_back("close"); }

    // Points joined by spaces in brackets, for example [(0, 0) (4, 0) close] after two AddPoint
    // calls and Close.
    std::string Text() const { return fmt::format("[{}]", fmt::join(mPoints, " ")); }

private:
    std::vector<std::string> mPoints;
};

} // namespace

std::string ColorText(const ui::Color& color)
{
    return fmt::format("({:g}, {:g}, {:g}, {:g})", color.r, color.g, color.b, color.a);
}

RecordingGraphics::RecordingGraphics(ui::ContentProvider* contentProvider)
    : Graphics(contentProvider)
{
}

ui::Color RecordingGraphics::GetStandardColor(int32_t index)
{
    const auto found = mStandardColors.find(index);
    return found == mStandardColors.end() ? ui::Color(0.0f, 0.0f, 0.0f, 1.0f) : found->second;
}

OwningPtr<ui::Brush> RecordingGraphics::MakeBrush(const ui::Color& color)
{
    return MakeOwning<ui::Brush>(color);
}

OwningPtr<ui::Pen> RecordingGraphics::MakePen(const ui::Color& color, float thickness)
{
    return MakeOwning<ui::Pen>(color, thickness);
}

OwningPtr<ui::Polygon> RecordingGraphics::MakePolygon()
{
    // Made as RecordingPolygon so FillPolygon and DrawPolygon can read its recorded points back.
    return MakeOwningAs<ui::Polygon, RecordingPolygon>();
}

void RecordingGraphics::DrawLine(const ui::Point& from, const ui::Point& to, const ui::Pen& pen)
{
    mCalls.push_back(fmt::format("DrawLine {} {} {}", PointText(from), PointText(to), PenText(pen)));
}

void RecordingGraphics::DrawLineStrip(const std::vector<ui::Point>& points, const ui::Pen& pen)
{
    std::vector<std::string> texts;
    for (const ui::Point& point : points) {
        texts.push_back(PointText(point));
    }
    mCalls.push_back(fmt::format("DrawLineStrip [{}] {}", fmt::join(texts, " "), PenText(pen)));
}

void RecordingGraphics::FillRect(const ui::Rect& rect, const ui::Brush& brush)
{
    mCalls.push_back(fmt::format("FillRect {} {}", RectText(rect), BrushText(brush)));
}

void RecordingGraphics::DrawRect(const ui::Rect& rect, const ui::Pen& pen)
{
    mCalls.push_back(fmt::format("DrawRect {} {}", RectText(rect), PenText(pen)));
}

void RecordingGraphics::FillPolygon(const ui::Polygon& polygon, const ui::Brush& brush)
{
    mCalls.push_back(fmt::format("FillPolygon {} {}", dynamic_cast<const RecordingPolygon&>(polygon).Text(),
                                 BrushText(brush)));
}

void RecordingGraphics::DrawPolygon(const ui::Polygon& polygon, const ui::Pen& pen)
{
    mCalls.push_back(
        fmt::format("DrawPolygon {} {}", dynamic_cast<const RecordingPolygon&>(polygon).Text(), PenText(pen)));
}

void RecordingGraphics::FillGradientRect(const ui::Rect& rect, const ui::Color* colors)
{
    // One colour per whole column of the rectangle: a width of 3.7 reads colors[0] to colors[2],
    // and a negative width reads none; colors must hold at least that many.
    const float columns = std::max(0.0f, std::floor(rect.mWidth));
    std::vector<std::string> texts;
    for (int32_t x = 0; x < static_cast<int32_t>(columns); ++x) {
        texts.push_back(ColorText(colors[x]));
    }
    mCalls.push_back(fmt::format("FillGradientRect {} [{}]", RectText(rect), fmt::join(texts, " ")));
}

void RecordingGraphics::DrawImage(const ui::Point& origin, const ui::Image& image)
{
    // The pixels are recorded by address, not by content, so a test can tell which image buffer
    // was drawn.
    mCalls.push_back(fmt::format("DrawImage {} {}x{} {}", PointText(origin), image.mWidth, image.mHeight,
                                 fmt::ptr(image.mPixels)));
}

} // namespace ko::test
