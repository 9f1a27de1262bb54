#pragma once

#include <PluginBase/Parameters/Custom/Graphics.h>

#include <map>
#include <string>
#include <vector>

namespace ko::test {

// Graphics without a host: every drawing call is recorded as text, with the colours, pens and
// points it was given. Standard colours come from a table the test may change.
class RecordingGraphics : public ui::Graphics {
public:
    explicit RecordingGraphics(ui::ContentProvider* contentProvider = nullptr);

    ui::Color GetStandardColor(int32_t index) override;
    OwningPtr<ui::Brush> MakeBrush(const ui::Color& color) override;
    OwningPtr<ui::Pen> MakePen(const ui::Color& color, float thickness) override;
    OwningPtr<ui::Polygon> MakePolygon() override;
    void DrawLine(const ui::Point& from, const ui::Point& to, const ui::Pen& pen) override;
    void DrawLineStrip(const std::vector<ui::Point>& points, const ui::Pen& pen) override;
    void FillRect(const ui::Rect& rect, const ui::Brush& brush) override;
    void DrawRect(const ui::Rect& rect, const ui::Pen& pen) override;
    void FillPolygon(const ui::Polygon& polygon, const ui::Brush& brush) override;
    void DrawPolygon(const ui::Polygon& polygon, const ui::Pen& pen) override;
    void FillGradientRect(const ui::Rect& rect, const ui::Color* colors) override;
    void DrawImage(const ui::Point& origin, const ui::Image& image) override;

    // Standard colour by index; an index missing here answers opaque black.
    std::map<int32_t, ui::Color> mStandardColors;
    std::vector<std::string> mCalls;
};

// "(r, g, b, a)" of a colour, as the recording writes it.
std::string ColorText(const ui::Color& color);

} // namespace ko::test
