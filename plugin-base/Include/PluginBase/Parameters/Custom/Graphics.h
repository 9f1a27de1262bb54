#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/Brush.h>
#include <PluginBase/Parameters/Custom/GraphicsTypes.h>
#include <PluginBase/Parameters/Custom/Pen.h>
#include <PluginBase/Parameters/Custom/Polygon.h>

#include <cstdint>
#include <vector>

namespace ko::ui {

class ContentProvider;

// The host-independent 2D drawing of on-screen controls. One object serves one draw event; the
// brushes, pens and polygons it makes must go before it does.
class Graphics {
public:
    // contentProvider is not owned and may be null.
    explicit Graphics(ContentProvider* contentProvider)
        : mContentProvider(contentProvider)
    {
    }
    virtual ~Graphics() = default;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Where controls ask for the images they show.
    ContentProvider* GetContentProvider() const { return mContentProvider; }

    // A colour of the host's user interface: 0 the panel background, 1 to 7 the host's control
    // colours; any other index asks the host for its colour -1.
    virtual Color GetStandardColor(int32_t index) = 0;
    virtual OwningPtr<Brush> MakeBrush(const Color& color) = 0;
    virtual OwningPtr<Pen> MakePen(const Color& color, float thickness) = 0;
    virtual OwningPtr<Polygon> MakePolygon() = 0;
    virtual void DrawLine(const Point& from, const Point& to, const Pen& pen) = 0;
    // An open strip through the points in order.
    virtual void DrawLineStrip(const std::vector<Point>& points, const Pen& pen) = 0;
    virtual void FillRect(const Rect& rect, const Brush& brush) = 0;
    virtual void DrawRect(const Rect& rect, const Pen& pen) = 0;
    // Even-odd fill.
    virtual void FillPolygon(const Polygon& polygon, const Brush& brush) = 0;
    virtual void DrawPolygon(const Polygon& polygon, const Pen& pen) = 0;
    // One colour per whole pixel column of the rectangle, drawn opaque.
    virtual void FillGradientRect(const Rect& rect, const Color* colors) = 0;
    // Unscaled, top-left corner at origin.
    virtual void DrawImage(const Point& origin, const Image& image) = 0;

private:
    ContentProvider* mContentProvider;
};

} // namespace ko::ui
