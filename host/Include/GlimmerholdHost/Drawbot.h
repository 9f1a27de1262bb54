#pragma once

#include <GlimmerholdHost/Canvas.h>
#include <GlimmerholdHost/Faults.h>

#include <Host/Suites.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// What the supplier answers about itself; tests set it.
struct DrawbotAnswers {
    bool mPrefersARGB = false;
    bool mSupportsARGB = true;
    bool mPrefersBGRA = true;
    bool mSupportsBGRA = true;
    float mDefaultFontSize = 12.0f;
};

// The Drawbot suites' objects and drawing. Each window's drawing has a supplier and a surface that
// the window owns; pens, brushes, paths, images and fonts are made by the plug-in and must be
// released by it. Every call is logged with its arguments, counted by name in Faults (where it can
// be made to fail), and checked: objects of the wrong kind, unknown or released objects and
// releases of objects the plug-in does not own are reported as problems and refused.
class Drawbot {
public:
    enum class Kind { Supplier, Surface, Pen, Brush, Path, Image, Font };

    struct Object;
    // A window's drawing: what PF_GetDrawingReference hands out.
    struct Drawing {
        Canvas* mCanvas;
        Object* mSupplier;
        Object* mSurface;
    };

    using Reporter = std::function<void(std::string)>;

    Drawbot(Faults& faults, Reporter report);
    ~Drawbot();
    Drawbot(const Drawbot&) = delete;
    Drawbot& operator=(const Drawbot&) = delete;

    // A drawing onto canvas, with its supplier and surface; destroyed with DestroyDrawing.
    DRAWBOT_DrawRef CreateDrawing(Canvas& canvas);
    void DestroyDrawing(DRAWBOT_DrawRef drawing);

    DrawbotAnswers& Answers() { return mAnswers; }
    // Every call as "<function>(<arguments>)", in order.
    const std::vector<std::string>& Log() const { return mLog; }
    void ClearLog() { mLog.clear(); }
    // Objects the plug-in made and has not released.
    int LiveObjects() const { return static_cast<int>(mObjects.size()); }
    // One line per object still alive.
    std::vector<std::string> Audit() const;

    SPErr GetSupplier(DRAWBOT_DrawRef drawing, DRAWBOT_SupplierRef* supplier);
    SPErr GetSurface(DRAWBOT_DrawRef drawing, DRAWBOT_SurfaceRef* surface);

    SPErr NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* pen);
    SPErr NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush);
    SPErr GetDefaultFontSize(DRAWBOT_SupplierRef supplier, float* size);
    SPErr NewDefaultFont(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* font);
    SPErr NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height, int rowBytes,
                             DRAWBOT_PixelLayout layout, const void* data, DRAWBOT_ImageRef* image);
    SPErr NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
    SPErr SupportsPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, A_Boolean* answer);
    SPErr PrefersPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, A_Boolean* answer);
    SPErr SupportsPixelLayoutARGB(DRAWBOT_SupplierRef supplier, A_Boolean* answer);
    SPErr PrefersPixelLayoutARGB(DRAWBOT_SupplierRef supplier, A_Boolean* answer);
    SPErr ReleaseObject(DRAWBOT_ObjectRef object);

    SPErr StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path);
    SPErr FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                   DRAWBOT_FillType fillType);
    SPErr DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin, float alpha);
    SPErr DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                     const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment,
                     DRAWBOT_TextTruncation truncation, float width);

    SPErr MoveTo(DRAWBOT_PathRef path, float x, float y);
    SPErr LineTo(DRAWBOT_PathRef path, float x, float y);
    SPErr AddRect(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect);
    SPErr Close(DRAWBOT_PathRef path);

private:
    // Logs the call and answers the injected failure of "<suite>.<function>", or 0.
    SPErr Enter(const char* suite, const char* function, std::string arguments);
    // The live object behind ref when it has kind; otherwise reports a problem and answers null.
    Object* Find(DRAWBOT_ObjectRef ref, Kind kind, const char* function);
    DRAWBOT_ObjectRef Make(std::unique_ptr<Object> object);
    // The canvas behind a surface; null after reporting a problem.
    Canvas* SurfaceCanvas(DRAWBOT_SurfaceRef surface, const char* function);

    Faults& mFaults;
    Reporter mReport;
    DrawbotAnswers mAnswers;
    std::vector<std::string> mLog;
    // What the plug-in made and has not released.
    std::map<Object*, std::unique_ptr<Object>> mObjects;
    // Suppliers and surfaces of the windows' drawings.
    std::map<Object*, std::unique_ptr<Object>> mWindowObjects;
    std::map<Drawing*, std::unique_ptr<Drawing>> mDrawings;
};

// The C tables of the four Drawbot suites, calling the active user interface's Drawbot.
extern const DRAWBOT_DrawSuite kDrawbotDrawSuite;
extern const DRAWBOT_SupplierSuite kDrawbotSupplierSuite;
extern const DRAWBOT_SurfaceSuite kDrawbotSurfaceSuite;
extern const DRAWBOT_PathSuite kDrawbotPathSuite;

} // namespace host
