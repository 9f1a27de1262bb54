/*
 * Implements the drawing interface on the host's Drawbot suites for one custom-UI event. The
 * constructor acquires the app and Drawbot suites and reaches the drawing reference through the
 * event's context. It keeps the supplier and surface for every later call and picks a pixel layout
 * for DrawImage. Brushes, pens and polygons own Drawbot objects and release them through
 * ReleaseObject, while paths and images used by one call are released by scoped wrappers. Each
 * host call goes through KO_HOST_CALL, so any failure throws with the host's code and the call
 * text.
 */
#include <PluginBase/Parameters/Custom/AE/GraphicsAE.h>

#include "Parameters/Custom/AE/PremiereColorsAE.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>

#include <Host/HostValues.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Throws ko::Exception with the host's code when a host call fails; text is the call as written.
#define KO_HOST_CALL(call, text)                                                                   \
    do {                                                                                           \
        if (const PF_Err koHostErr = (call); koHostErr != PF_Err_NONE) {                           \
            KO_THROW(koHostErr, "Failed to call {}", text);                                        \
        }                                                                                          \
    } while (false)

namespace ko::ui {
namespace {

// Host channels run from 0 to 65535, so 65535 maps to 1.0 and 32768 to about 0.5.
constexpr float kChannelScale = 1.0f / 65535.0f;
// The host colour number asked for by standard colours without a colour of their own.
constexpr int16_t kUnknownAppColor = -1;
// Application colour of standard colours 1 to 7; standard colour 0 is the panel background.
constexpr std::array<int16_t, 8> kStandardAppColors{kUnknownAppColor, 0, 2, 5, 26, 2, 2, 2};
// The standard colour of text.
constexpr int32_t kTextColor = 5;
// The largest side of a gradient strip, in pixels.
constexpr int32_t kMaxGradientSide = 16384;

Color ToColor(const PF_App_Color& color)
{
    return {color.red * kChannelScale, color.green * kChannelScale, color.blue * kChannelScale, 1.0f};
}

DRAWBOT_ColorRGBA ToDrawbot(const Color& color)
{
    return {color.r, color.g, color.b, color.a};
}

DRAWBOT_RectF32 ToDrawbot(const Rect& rect)
{
    return {rect.mLeft, rect.mTop, rect.mWidth, rect.mHeight};
}

// The pixel count of one side of a gradient strip: the whole pixels of extent, at most
// kMaxGradientSide; 0 for anything below one pixel and for NaN.
int32_t GradientSide(float extent)
{
    // The negated test also catches NaN, since NaN ≥ 1 is false. Examples: 0.9 gives 0, 100.7
    // gives 100 and 20000 gives 16384.
    if (!(extent >= 1.0f)) {
        return 0;
    }
    return static_cast<int32_t>(std::min(extent, static_cast<float>(kMaxGradientSide)));
}

// A colour channel as a byte: the integer part of channel x 255, within 0 to 255 (NaN gives 0).
uint8_t ChannelByte(float channel)
{
    const float scaled = channel * 255.0f;
    // The negated test sends NaN, negatives and zero to 0. Examples: 0.5 scales to 127.5 and gives
    // 127; 1.2 scales to 306 and is held at 255.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

// The byte order of one straight-alpha pixel in a Drawbot layout.
void StorePixel(uint8_t* out, int32_t layout, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    // Any layout other than ARGB is written in BGRA order, so callers must pass one of those two.
    if (layout == kDRAWBOT_PixelLayout_32ARGB_Straight) {
        out[0] = alpha;
        out[1] = red;
        out[2] = green;
        out[3] = blue;
    } else {
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        out[3] = alpha;
    }
}

void ReleaseObject(const DrawbotSuitesAE* suites, DRAWBOT_ObjectRef object) noexcept
{
    // A null object or an absent supplier suite means nothing is released. ScopedObject can
    // therefore be destroyed even when no object was ever stored.
    if (object && suites->supplier_suiteP.Get()) {
        // Release results are ignored: nothing could be done about them.
        suites->supplier_suiteP->ReleaseObject(object);
    }
}

// A Drawbot object released when the scope ends.
class ScopedObject {
public:
    explicit ScopedObject(const DrawbotSuitesAE& suites)
        : mSuites(&suites)
    {
    }
    ~ScopedObject() { ReleaseObject(mSuites, mObject); }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;

    // Out gives a creation call the place to write its new reference. Whatever is stored there is
    // released when the wrapper dies.
    DRAWBOT_ObjectRef* Out() { return &mObject; }
    DRAWBOT_ObjectRef Get() const { return mObject; }

private:
    const DrawbotSuitesAE* mSuites;
    DRAWBOT_ObjectRef mObject = nullptr;
};

// A temporary path of one drawing call.
class TemporaryPath : public ScopedObject {
public:
    TemporaryPath(const DrawbotSuitesAE& suites, DRAWBOT_SupplierRef supplier)
        : ScopedObject(suites)
    {
        // If NewPath fails, the throw comes after the base is built, so the base destructor still
        // runs.
        DRAWBOT_PathRef* path = Out();
        KO_HOST_CALL(suites.supplier_suiteP->NewPath(supplier, path), "mSuites.supplier_suiteP->NewPath(mSupplier, &path)");
    }
};

// A Drawbot image made from a pixel buffer, released with the object.
class ImageAE : public ScopedObject {
public:
    ImageAE(const DrawbotSuitesAE& suites, DRAWBOT_SupplierRef supplier, int32_t width, int32_t height,
            int32_t layout, const uint8_t* data)
        : ScopedObject(suites)
    {
        // Rows are packed: four bytes per pixel with no padding, the shape of the buffers
        // FillGradientRect and DrawImage build.
        const int32_t rowBytes = 4 * width;
        DRAWBOT_ImageRef* image = Out();
        KO_HOST_CALL(suites.supplier_suiteP->NewImageFromBuffer(supplier, width, height, rowBytes, layout, data, image),
                     "suites.supplier_suiteP->NewImageFromBuffer( supplier, width, height, rowBytes, pl, data, "
                     "&mImage)");
    }
};

} // namespace

BrushAE::BrushAE(const Color& color, const DrawbotSuitesAE* suites, DRAWBOT_BrushRef brush)
    : Brush(color)
    , mSuites(suites)
    , mBrush(brush)
{
}

BrushAE::~BrushAE()
{
    ReleaseObject(mSuites, mBrush);
}

PenAE::PenAE(const Color& color, float thickness, const DrawbotSuitesAE* suites, DRAWBOT_PenRef pen)
    : Pen(color, thickness)
    , mSuites(suites)
    , mPen(pen)
{
}

PenAE::~PenAE()
{
    ReleaseObject(mSuites, mPen);
}

PolygonAE::PolygonAE(const DrawbotSuitesAE* suites, DRAWBOT_PathRef path)
    : mSuites(suites)
    , mPath(path)
{
}

PolygonAE::~PolygonAE()
{
    ReleaseObject(mSuites, mPath);
}

void PolygonAE::AddPoint(const Point& p)
{
    // The first point starts the path and each later point adds a line to it; Close joins the last
    // point back to the first.
    if (!mStarted) {
        KO_HOST_CALL(mSuites->path_suiteP->MoveTo(mPath, p.x, p.y), "mSuites.path_suiteP->MoveTo(mPath, p.x, p.y)");
        mStarted = true;
        return;
    }
    KO_HOST_CALL(mSuites->path_suiteP->LineTo(mPath, p.x, p.y), "mSuites.path_suiteP->LineTo(mPath, p.x, p.y)");
}

void PolygonAE::Close()
{
    KO_HOST_CALL(mSuites->path_suiteP->Close(mPath), "mSuites.path_suiteP->Close(mPath)");
}

GraphicsAE::GraphicsAE(ContentProvider* contentProvider, PF_EventExtra& extra)
    : Graphics(contentProvider)
    , mExtra(extra)
    , mAppSuite(host::kPFAppSuite6)
{
    KO_HOST_CALL(mAppSuite.Acquire(),
                 "AEFX_AcquireSuite(InData(), OutData(), kPFAppSuite, kPFAppSuiteVersion4, nullptr, "
                 "(void**)&mAppSuite)");
    KO_HOST_CALL(mSuites.Acquire(), "AEFX_AcquireDrawbotSuites(InData(), OutData(), &mSuites)");

    // The custom-UI suite is held only for the constructor, just long enough to reach the drawing
    // reference.
    AEFX::AcquiredSuite<PF_EffectCustomUISuite> customUISuite(host::kPFEffectCustomUISuite1);
    KO_HOST_CALL(customUISuite.Acquire(),
                 "AEFX_AcquireSuite(ko::InData(), ko::OutData(), kPFEffectCustomUISuite, "
                 "kPFEffectCustomUISuiteVersion1, NULL, (void**)&mSuite)");
    DRAWBOT_DrawRef drawing = nullptr;
    KO_HOST_CALL(customUISuite->PF_GetDrawingReference(mExtra.contextH, &drawing),
                 "(*customUISuite->PF_GetDrawingReference)(extra->contextH, &drawing)");
    KO_HOST_CALL(mSuites.drawbot_suiteP->GetSupplier(drawing, &mSupplier),
                 "mSuites.drawbot_suiteP->GetSupplier(drawing, &mSupplier)");
    KO_HOST_CALL(mSuites.drawbot_suiteP->GetSurface(drawing, &mSurface),
                 "mSuites.drawbot_suiteP->GetSurface(drawing, &mSurface)");
    // ChoosePixelLayout throws when no layout fits, so no GraphicsAE exists for such a surface.
    ChoosePixelLayout();
}

GraphicsAE::~GraphicsAE() = default;

void GraphicsAE::ChoosePixelLayout()
{
    A_Boolean boolResult = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &boolResult),
                 "mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &boolResult)");
    // An ARGB preference decides the matter. If ARGB is preferred but unsupported, this fails
    // rather than trying BGRA. Otherwise BGRA must be both preferred and supported.
    if (boolResult) {
        KO_HOST_CALL(mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &boolResult),
                     "mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &boolResult)");
        if (!boolResult) {
            KO_FAIL("The preferred pixels layout ARGB is not supported");
        }
        mPixelLayout = kDRAWBOT_PixelLayout_32ARGB_Straight;
        return;
    }
    A_Boolean prefersPixelLayoutBGRA = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->PrefersPixelLayoutBGRA(mSupplier, &prefersPixelLayoutBGRA),
                 "mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, &prefersPixelLayoutBGRA)");
    A_Boolean supportsPixelLayoutBGRA = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->SupportsPixelLayoutBGRA(mSupplier, &supportsPixelLayoutBGRA),
                 "mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, &supportsPixelLayoutBGRA)");
    if (!prefersPixelLayoutBGRA || !supportsPixelLayoutBGRA) {
        KO_FAIL("The preferred pixels layout BGRA is not supported");
    }
    mPixelLayout = kDRAWBOT_PixelLayout_32BGRA_Straight;
}

// Asks the same questions as ChoosePixelLayout again at each gradient draw, but returns 0 instead
// of throwing, so the caller decides what a missing layout means.
int32_t GraphicsAE::AskGradientPixelLayout()
{
    A_Boolean prefersARGB = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &prefersARGB),
                 "mSuites.supplier_suiteP->PrefersPixelLayoutARGB(mSupplier, &prefersARGB)");
    if (prefersARGB) {
        A_Boolean supportsARGB = false;
        KO_HOST_CALL(mSuites.supplier_suiteP->SupportsPixelLayoutARGB(mSupplier, &supportsARGB),
                     "mSuites.supplier_suiteP->SupportsPixelLayoutARGB( mSupplier, &supportsARGB)");
        return supportsARGB ? kDRAWBOT_PixelLayout_32ARGB_Straight : 0;
    }
    A_Boolean prefersBGRA = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->PrefersPixelLayoutBGRA(mSupplier, &prefersBGRA),
                 "mSuites.supplier_suiteP->PrefersPixelLayoutBGRA( mSupplier, &prefersBGRA)");
    A_Boolean supportsBGRA = false;
    KO_HOST_CALL(mSuites.supplier_suiteP->SupportsPixelLayoutBGRA(mSupplier, &supportsBGRA),
                 "mSuites.supplier_suiteP->SupportsPixelLayoutBGRA( mSupplier, &supportsBGRA)");
    return prefersBGRA && supportsBGRA ? kDRAWBOT_PixelLayout_32BGRA_Straight : 0;
}

Color GraphicsAE::GetStandardColor(int32_t index)
{
    // Standard colour 0 is the panel background from the app suite and never uses the table.
    if (index == 0) {
        PF_App_Color cl{};
        KO_HOST_CALL(mAppSuite->PF_AppGetBgColor(&cl), "(*mAppSuite->PF_AppGetBgColor)(&cl)");
        return ToColor(cl);
    }
    // Indices outside 1 to 7 ask for kUnknownAppColor. Index 9 and index -2 both end up as
    // GetAppColor(-1).
    const bool known = index > 0 && static_cast<std::size_t>(index) < kStandardAppColors.size();
    return GetAppColor(known ? kStandardAppColors[static_cast<std::size_t>(index)] : kUnknownAppColor);
}

Color GraphicsAE::GetAppColor(int16_t appColorType)
{
    // On Premiere Pro the colour comes from a table instead of PF_AppGetColor.
    if (InData()->appl_id == host::kApplIdPremierePro) {
        return GetPremiereColor(appColorType);
    }
    PF_App_Color cl{};
    KO_HOST_CALL(mAppSuite->PF_AppGetColor(appColorType, &cl), "(*mAppSuite->PF_AppGetColor)(appColorType, &cl)");
    return ToColor(cl);
}

Color GraphicsAE::GetPremiereColor(int16_t appColorType)
{
    PF_App_Color background{};
    KO_HOST_CALL(mAppSuite->PF_AppGetBgColor(&background), "(*mAppSuite->PF_AppGetBgColor)(&background)");
    const PremiereColorRow* row = FindPremiereColor(appColorType);
    if (!row) {
        KO_FAIL("Unknown Adobe UI color type");
    }
    // The row holds a colour per band, and the band is picked from the current background colour.
    return ToColor(row->mBands[static_cast<std::size_t>(GetPremiereBand(background))]);
}

OwningPtr<Brush> GraphicsAE::MakeBrush(const Color& color)
{
    const DRAWBOT_ColorRGBA drawbotColor = ToDrawbot(color);
    DRAWBOT_BrushRef brush = nullptr;
    KO_HOST_CALL(mSuites.supplier_suiteP->NewBrush(mSupplier, &drawbotColor, &brush),
                 "mSuites.supplier_suiteP->NewBrush(mSupplier, &drawbotColor, &brush)");
    // The new brush reference passes to BrushAE, which releases it when the brush is destroyed.
    return MakeOwningAs<Brush, BrushAE>(color, &mSuites, brush);
}

OwningPtr<Pen> GraphicsAE::MakePen(const Color& color, float thickness)
{
    const DRAWBOT_ColorRGBA drawbotColor = ToDrawbot(color);
    DRAWBOT_PenRef pen = nullptr;
    KO_HOST_CALL(mSuites.supplier_suiteP->NewPen(mSupplier, &drawbotColor, thickness, &pen),
                 "mSuites.supplier_suiteP->NewPen( mSupplier, &drawbotColor, thickness, &pen)");
    return MakeOwningAs<Pen, PenAE>(color, thickness, &mSuites, pen);
}

OwningPtr<Polygon> GraphicsAE::MakePolygon()
{
    DRAWBOT_PathRef path = nullptr;
    KO_HOST_CALL(mSuites.supplier_suiteP->NewPath(mSupplier, &path), "mSuites.supplier_suiteP->NewPath(mSupplier, &path)");
    return MakeOwningAs<Polygon, PolygonAE>(&mSuites, path);
}

void GraphicsAE::DrawLine(const Point& p1, const Point& p2, const Pen& pen)
{
    // The reference dynamic_cast throws std::bad_cast for a pen not made as a PenAE.
    const DRAWBOT_PenRef drawbotPen = dynamic_cast<const PenAE&>(pen).GetPenRef();
    const TemporaryPath temporary(mSuites, mSupplier);
    const DRAWBOT_PathRef path = temporary.Get();
    KO_HOST_CALL(mSuites.path_suiteP->MoveTo(path, p1.x, p1.y), "mSuites.path_suiteP->MoveTo(path, p1.x, p1.y)");
    KO_HOST_CALL(mSuites.path_suiteP->LineTo(path, p2.x, p2.y), "mSuites.path_suiteP->LineTo(path, p2.x, p2.y)");
    KO_HOST_CALL(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path),
                 "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::DrawLineStrip(const std::vector<Point>& points, const Pen& pen)
{
    const DRAWBOT_PenRef drawbotPen = dynamic_cast<const PenAE&>(pen).GetPenRef();
    // A single point strokes nothing visible; the host is not asked.
    if (points.size() < 2) {
        return;
    }
    const TemporaryPath temporary(mSuites, mSupplier);
    const DRAWBOT_PathRef path = temporary.Get();
    auto it = points.begin();
    KO_HOST_CALL(mSuites.path_suiteP->MoveTo(path, it->x, it->y), "mSuites.path_suiteP->MoveTo(path, it->x, it->y)");
    for (++it; it != points.end(); ++it) {
        KO_HOST_CALL(mSuites.path_suiteP->LineTo(path, it->x, it->y), "mSuites.path_suiteP->LineTo(path, it->x, it->y)");
    }
    KO_HOST_CALL(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path),
                 "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::FillRect(const Rect& rect, const Brush& brush)
{
    const DRAWBOT_BrushRef drawbotBrush = dynamic_cast<const BrushAE&>(brush).GetBrushRef();
    const TemporaryPath temporary(mSuites, mSupplier);
    const DRAWBOT_PathRef path = temporary.Get();
    const DRAWBOT_RectF32 drawbotRect = ToDrawbot(rect);
    KO_HOST_CALL(mSuites.path_suiteP->AddRect(path, &drawbotRect), "mSuites.path_suiteP->AddRect(path, &drawbotRect)");
    // Rectangles use the default fill. Polygons below use even-odd, so areas a self-crossing
    // polygon covers twice stay unfilled.
    KO_HOST_CALL(mSuites.surface_suiteP->FillPath(mSurface, drawbotBrush, path, kDRAWBOT_FillType_Default),
                 "mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, path, kDRAWBOT_FillType_Default)");
}

void GraphicsAE::DrawRect(const Rect& rect, const Pen& pen)
{
    const DRAWBOT_PenRef drawbotPen = dynamic_cast<const PenAE&>(pen).GetPenRef();
    const TemporaryPath temporary(mSuites, mSupplier);
    const DRAWBOT_PathRef path = temporary.Get();
    const DRAWBOT_RectF32 drawbotRect = ToDrawbot(rect);
    KO_HOST_CALL(mSuites.path_suiteP->AddRect(path, &drawbotRect), "mSuites.path_suiteP->AddRect(path, &drawbotRect)");
    KO_HOST_CALL(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path),
                 "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, path)");
}

void GraphicsAE::FillPolygon(const Polygon& polygon, const Brush& brush)
{
    const DRAWBOT_PathRef drawbotPath = dynamic_cast<const PolygonAE&>(polygon).GetPathRef();
    const DRAWBOT_BrushRef drawbotBrush = dynamic_cast<const BrushAE&>(brush).GetBrushRef();
    KO_HOST_CALL(mSuites.surface_suiteP->FillPath(mSurface, drawbotBrush, drawbotPath, kDRAWBOT_FillType_EvenOdd),
                 "mSuites.surface_suiteP->FillPath( mSurface, drawbotBrush, drawbotPath, kDRAWBOT_FillType_EvenOdd)");
}

void GraphicsAE::DrawPolygon(const Polygon& polygon, const Pen& pen)
{
    const DRAWBOT_PathRef drawbotPath = dynamic_cast<const PolygonAE&>(polygon).GetPathRef();
    const DRAWBOT_PenRef drawbotPen = dynamic_cast<const PenAE&>(pen).GetPenRef();
    KO_HOST_CALL(mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, drawbotPath),
                 "mSuites.surface_suiteP->StrokePath(mSurface, drawbotPen, drawbotPath)");
}

void GraphicsAE::FillGradientRect(const Rect& rect, const Color* colors)
{
    const int32_t w = GradientSide(rect.mWidth);
    const int32_t h = GradientSide(rect.mHeight);
    // A side below one pixel, or NaN, draws nothing and asks the host nothing.
    if (w == 0 || h == 0) {
        return;
    }
    // The layout is asked afresh here and may differ from the mPixelLayout chosen at construction.
    const int32_t layout = AskGradientPixelLayout();
    if (layout == 0) {
        KO_FAIL("Failed to draw an UI image.");
    }
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(w);
    std::vector<uint8_t> buffer(rowBytes * static_cast<std::size_t>(h));
    // colors is read for w entries, one per pixel column, so the caller must supply at least that
    // many. Example: a width of 200.5 gives w = 200 and reads colors[0] to colors[199].
    for (int32_t x = 0; x < w; ++x) {
        const Color& color = colors[x];
        StorePixel(&buffer[4 * static_cast<std::size_t>(x)], layout, ChannelByte(color.r), ChannelByte(color.g),
                   ChannelByte(color.b), 255);
    }
    // Only the first row is computed and every other row copies it, so the strip varies only
    // across its width.
    for (int32_t y = 1; y < h; ++y) {
        std::memcpy(&buffer[rowBytes * static_cast<std::size_t>(y)], buffer.data(), rowBytes);
    }
    DrawPixels({rect.mLeft, rect.mTop}, w, h, buffer.data(), layout,
               "mSuites.surface_suiteP->DrawImage(mSurface, gradientImage, &origin, 1.f)");
}

void GraphicsAE::DrawImage(const Point& origin, const Image& image)
{
    // Empty images and images without pixels are skipped rather than sent to the host.
    if (image.mWidth < 1 || image.mHeight < 1 || !image.mPixels) {
        return;
    }
    const std::size_t pixelCount = static_cast<std::size_t>(image.mWidth) * static_cast<std::size_t>(image.mHeight);
    std::vector<uint8_t> buffer(4 * pixelCount);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        // Source pixels are read as red, green, blue, alpha and reordered into the surface's
        // layout.
        const uint8_t* in = image.mPixels + 4 * i;
        StorePixel(&buffer[4 * i], mPixelLayout, in[0], in[1], in[2], in[3]);
    }
    DrawPixels(origin, image.mWidth, image.mHeight, buffer.data(), mPixelLayout,
               "mSuites.surface_suiteP->DrawImage(mSurface, drawbotImage, &origin, 1.f)");
}

void GraphicsAE::DrawPixels(const Point& point, int32_t width, int32_t height, const uint8_t* pixels, int32_t layout,
                            const char* drawCallText)
{
    // The image is released when DrawPixels returns; the caller's buffer lives at least that long.
    const ImageAE image(mSuites, mSupplier, width, height, layout, pixels);
    const DRAWBOT_PointF32 origin{point.x, point.y};
    KO_HOST_CALL(mSuites.surface_suiteP->DrawImage(mSurface, image.Get(), &origin, 1.f), drawCallText);
}

void GraphicsAE::DrawText(const Point& point, std::string_view text, float width)
{
    // 12 is only a starting value, since GetDefaultFontSize overwrites it.
    float size = 12.0f;
    KO_HOST_CALL(mSuites.supplier_suiteP->GetDefaultFontSize(mSupplier, &size),
                 "mSuites.supplier_suiteP->GetDefaultFontSize(mSupplier, &size)");
    ScopedObject font(mSuites);
    KO_HOST_CALL(mSuites.supplier_suiteP->NewDefaultFont(mSupplier, size, font.Out()),
                 "mSuites.supplier_suiteP->NewDefaultFont(mSupplier, size, &font)");
    const OwningPtr<Brush> brush = MakeBrush(GetStandardColor(kTextColor));
    const std::wstring wide = Utf8ToWide(std::string(text));
    // Each wchar_t becomes one char16_t. The terminator from c_str ends the string the host reads.
    const std::u16string utf16(wide.begin(), wide.end());
    const DRAWBOT_PointF32 origin{point.x, point.y};
    // Text uses the brush of standard colour 5 and is cut with an ellipsis when it runs past
    // width.
    KO_HOST_CALL(mSuites.surface_suiteP->DrawString(mSurface, static_cast<BrushAE&>(*brush).GetBrushRef(), font.Get(),
                                                    reinterpret_cast<const DRAWBOT_UTF16Char*>(utf16.c_str()), &origin,
                                                    kDRAWBOT_TextAlignment_Default,
                                                    kDRAWBOT_TextTruncation_EndEllipsis, width),
                 "mSuites.surface_suiteP->DrawString(mSurface, static_cast<BrushAE&>(*brush).GetBrushRef(), font, "
                 "reinterpret_cast<const DRAWBOT_UTF16Char*>(utf16.c_str()), &origin, "
                 "kDRAWBOT_TextAlignment_Default, kDRAWBOT_TextTruncation_EndEllipsis, width)");
}

} // namespace ko::ui
