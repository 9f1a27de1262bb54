#pragma once

#include <PluginBase/AE/AcquiredSuiteAE.h>
#include <PluginBase/Parameters/Custom/Graphics.h>

#include <Host/EffectRecords.h>
#include <Host/Suites.h>

#include <cstdint>
#include <string_view>

namespace ko::ui {

using DrawbotSuitesAE = AEFX::DrawbotSuites;

class BrushAE : public Brush {
public:
    BrushAE(const Color& color, const DrawbotSuitesAE* suites, DRAWBOT_BrushRef brush);
    ~BrushAE() override;
    BrushAE(const BrushAE&) = delete;
    BrushAE& operator=(const BrushAE&) = delete;

    DRAWBOT_BrushRef GetBrushRef() const { return mBrush; }

private:
    const DrawbotSuitesAE* mSuites;
    DRAWBOT_BrushRef mBrush;
};

class PenAE : public Pen {
public:
    PenAE(const Color& color, float thickness, const DrawbotSuitesAE* suites, DRAWBOT_PenRef pen);
    ~PenAE() override;
    PenAE(const PenAE&) = delete;
    PenAE& operator=(const PenAE&) = delete;

    DRAWBOT_PenRef GetPenRef() const { return mPen; }

private:
    const DrawbotSuitesAE* mSuites;
    DRAWBOT_PenRef mPen;
};

class PolygonAE : public Polygon {
public:
    PolygonAE(const DrawbotSuitesAE* suites, DRAWBOT_PathRef path);
    ~PolygonAE() override;
    PolygonAE(const PolygonAE&) = delete;
    PolygonAE& operator=(const PolygonAE&) = delete;

    void AddPoint(const Point& p) override;
    void Close() override;

    DRAWBOT_PathRef GetPathRef() const { return mPath; }

private:
    const DrawbotSuitesAE* mSuites;
    DRAWBOT_PathRef mPath;
    bool mStarted = false;
};

// Draws for one host UI event through the host's Drawbot suites, in the host's colours. Every failed
// host call throws ko::Exception with the host's code; the suites are released on every path.
class GraphicsAE : public Graphics {
public:
    GraphicsAE(ContentProvider* contentProvider, PF_EventExtra& extra);
    ~GraphicsAE() override;

    Color GetStandardColor(int32_t index) override;
    OwningPtr<Brush> MakeBrush(const Color& color) override;
    OwningPtr<Pen> MakePen(const Color& color, float thickness) override;
    OwningPtr<Polygon> MakePolygon() override;
    void DrawLine(const Point& from, const Point& to, const Pen& pen) override;
    void DrawLineStrip(const std::vector<Point>& points, const Pen& pen) override;
    void FillRect(const Rect& rect, const Brush& brush) override;
    void DrawRect(const Rect& rect, const Pen& pen) override;
    void FillPolygon(const Polygon& polygon, const Brush& brush) override;
    void DrawPolygon(const Polygon& polygon, const Pen& pen) override;
    void FillGradientRect(const Rect& rect, const Color* colors) override;
    void DrawImage(const Point& origin, const Image& image) override;

    // Text in standard colour 5 and the host's default font, starting at origin and cut with an
    // ellipsis where it would pass width.
    void DrawText(const Point& origin, std::string_view text, float width);

    // The host's colour number as RGBA; Premiere Pro answers from its own table.
    Color GetAppColor(int16_t appColorType);

    // The Drawbot pixel layout of images: ARGB or BGRA, straight alpha.
    int32_t GetPixelLayout() const { return mPixelLayout; }

private:
    Color GetPremiereColor(int16_t appColorType);
    void ChoosePixelLayout();
    // Layout for FillGradientRect, asked again each time; 0 when the host refuses both.
    int32_t AskGradientPixelLayout();
    // Draws straight-alpha pixels of layout as a host image; drawCallText names the draw call in a
    // failure.
    void DrawPixels(const Point& origin, int32_t width, int32_t height, const uint8_t* pixels, int32_t layout,
                    const char* drawCallText);

    PF_EventExtra& mExtra;
    AEFX::AcquiredSuite<PF_AppSuite> mAppSuite;
    DrawbotSuitesAE mSuites;
    DRAWBOT_SurfaceRef mSurface = nullptr;
    DRAWBOT_SupplierRef mSupplier = nullptr;
    int32_t mPixelLayout = kDRAWBOT_PixelLayout_32RGB;
};

} // namespace ko::ui
