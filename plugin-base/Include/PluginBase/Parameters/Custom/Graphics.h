#pragma once

#include <PluginBase/OwningPtr.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace ko::ui {

class ContentProvider;

// Red, green, blue, alpha, nominally 0 to 1.
using Color = glm::vec4;
// Window pixels of the drawing reference.
using Point = glm::vec2;

struct Rect {
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
};

// 8-bit RGBA pixels in rows of 4 x width bytes without padding. The image does not own its pixels.
struct Image {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    const uint8_t* mPixels = nullptr;
};

class Brush {
public:
    explicit Brush(const Color& color)
        : mColor(color)
    {
    }
    virtual ~Brush() = default;

    const Color& GetColor() const { return mColor; }

private:
    Color mColor;
};

class Pen {
public:
    Pen(const Color& color, float thickness)
        : mColor(color)
        , mThickness(thickness)
    {
    }
    virtual ~Pen() = default;

    const Color& GetColor() const { return mColor; }
    float GetThickness() const { return mThickness; }

private:
    Color mColor;
    float mThickness;
};

// An outline built point by point; it need not be closed to be filled.
class Polygon {
public:
    virtual ~Polygon() = default;
    virtual void AddPoint(const Point& point) = 0;
    virtual void Close() = 0;
};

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
