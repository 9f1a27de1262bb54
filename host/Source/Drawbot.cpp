/*
 * Emulates the Drawbot draw, supplier, surface and path suites over a Canvas. Every object handed
 * to the plug-in is a pointer to an Object, kept in one of two maps. mObjects holds what the
 * plug-in creates and must ReleaseObject, and only these are audited. mWindowObjects holds each
 * drawing's supplier and surface, freed by DestroyDrawing. Each suite function first calls Enter,
 * which logs the call and may return an injected failure. It then checks its references with Find,
 * reporting misuse through mReport. Path calls only record operations, which StrokePath and
 * FillPath replay into the canvas's cairo context.
 */
#include <GlimmerholdHost/Drawbot.h>

#include <Host/HostValues.h>

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace host {
namespace {

constexpr const char* kDrawSuite = "DRAWBOT Draw Suite";
constexpr const char* kSupplierSuite = "DRAWBOT Supplier Suite";
constexpr const char* kSurfaceSuite = "DRAWBOT Surface Suite";
constexpr const char* kPathSuite = "DRAWBOT Path Suite";

// Indexed by a Kind's integer value, so these names follow the order in which the kinds are
// declared.
constexpr std::array<const char*, 7> kKindNames{"supplier", "surface", "pen", "brush", "path", "image", "font"};

struct PathOp {
    enum class Type { Move, Line, Rect, Close };
    Type mType;
    // Move and Line use the first two values; Rect uses left, top, width and height; Close uses
    // none.
    float mValues[4];
};

std::string ColorText(const DRAWBOT_ColorRGBA& color)
{
    return fmt::format("({:g}, {:g}, {:g}, {:g})", color.red, color.green, color.blue, color.alpha);
}

std::string Utf16ToUtf8(const DRAWBOT_UTF16Char* text)
{
    std::string out;
    for (const DRAWBOT_UTF16Char* unit = text; *unit; ++unit) {
        uint32_t code = *unit;
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. The terminator is never a low surrogate, so unit[1]
        // stops a trailing high surrogate from pairing.
        if (code >= 0xD800 && code < 0xDC00 && unit[1] >= 0xDC00 && unit[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit[1] - 0xDC00);
            ++unit;
        }
        // Each code point is written as 1 to 4 UTF-8 bytes by its range; an unpaired surrogate
        // goes through the three-byte branch unchanged.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

} // namespace

struct Drawbot::Object {
    Kind mKind;
    DRAWBOT_ColorRGBA mColor{};
    // Pen width or font size.
    float mSize = 0.0f;
    std::vector<PathOp> mPath;
    // Owns the cairo surface of an image object and destroys it with the object.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mImage{nullptr, &cairo_surface_destroy};
    // Set only for suppliers and surfaces, which lead to the canvas of their drawing.
    Canvas* mCanvas = nullptr;
};

Drawbot::Drawbot(Faults& faults, Reporter report)
    : mFaults(faults)
    , mReport(std::move(report))
{
}

Drawbot::~Drawbot() = default;

DRAWBOT_DrawRef Drawbot::CreateDrawing(Canvas& canvas)
{
    // Each drawing gets its own supplier and surface. They live in mWindowObjects, so the plug-in
    // never has to release them and Audit never reports them.
    auto supplier = std::make_unique<Object>(Object{Kind::Supplier});
    auto surface = std::make_unique<Object>(Object{Kind::Surface});
    supplier->mCanvas = &canvas;
    surface->mCanvas = &canvas;
    auto drawing = std::make_unique<Drawing>(Drawing{&canvas, supplier.get(), surface.get()});
    Drawing* raw = drawing.get();
    mWindowObjects[supplier.get()] = std::move(supplier);
    mWindowObjects[surface.get()] = std::move(surface);
    mDrawings[raw] = std::move(drawing);
    // The drawing ref handed out is the Drawing's address, and mDrawings is keyed by it for
    // lookup.
    return reinterpret_cast<DRAWBOT_DrawRef>(raw);
}

void Drawbot::DestroyDrawing(DRAWBOT_DrawRef ref)
{
    const auto found = mDrawings.find(reinterpret_cast<Drawing*>(ref));
    // An unknown ref is ignored without a report.
    if (found == mDrawings.end()) {
        return;
    }
    mWindowObjects.erase(found->second->mSupplier);
    mWindowObjects.erase(found->second->mSurface);
    mDrawings.erase(found);
}

std::vector<std::string> Drawbot::Audit() const
{
    std::vector<std::string> findings;
    for (const auto& [pointer, object] : mObjects) {
        findings.push_back(fmt::format("Drawbot {} {} was never released", kKindNames[static_cast<int>(object->mKind)],
                                       fmt::ptr(pointer)));
    }
    return findings;
}

SPErr Drawbot::Enter(const char* suite, const char* function, std::string arguments)
{
    // The call is logged even when a failure is injected, so the log shows every attempt.
    mLog.push_back(fmt::format("{}({})", function, arguments));
    // A nonzero answer is the injected failure, which callers return at once without doing any
    // work.
    return mFaults.Call(fmt::format("{}.{}", suite, function));
}

Drawbot::Object* Drawbot::Find(DRAWBOT_ObjectRef ref, Kind kind, const char* function)
{
    auto* object = reinterpret_cast<Object*>(ref);
    // An object counts as live if the plug-in owns it or it belongs to a drawing. The kind is read
    // only after membership is confirmed, since an unknown pointer may not point at an Object.
    const bool own = mObjects.count(object) != 0;
    const bool window = mWindowObjects.count(object) != 0;
    if (!own && !window) {
        mReport(fmt::format("{} was given {}, which is no live Drawbot object", function, fmt::ptr(ref)));
        return nullptr;
    }
    if (object->mKind != kind) {
        mReport(fmt::format("{} was given a {} where a {} belongs", function,
                            kKindNames[static_cast<int>(object->mKind)], kKindNames[static_cast<int>(kind)]));
        return nullptr;
    }
    return object;
}

DRAWBOT_ObjectRef Drawbot::Make(std::unique_ptr<Object> object)
{
    Object* raw = object.get();
    // Ownership moves into mObjects; the plug-in holds only the raw address until ReleaseObject.
    mObjects[raw] = std::move(object);
    return reinterpret_cast<DRAWBOT_ObjectRef>(raw);
}

Canvas* Drawbot::SurfaceCanvas(DRAWBOT_SurfaceRef surface, const char* function)
{
    const Object* object = Find(surface, Kind::Surface, function);
    return object ? object->mCanvas : nullptr;
}

SPErr Drawbot::GetSupplier(DRAWBOT_DrawRef ref, DRAWBOT_SupplierRef* supplier)
{
    *supplier = nullptr;
    if (const SPErr failure = Enter(kDrawSuite, "GetSupplier", "")) {
        return failure;
    }
    const auto found = mDrawings.find(reinterpret_cast<Drawing*>(ref));
    if (found == mDrawings.end()) {
        mReport(fmt::format("GetSupplier was given {}, which is no drawing", fmt::ptr(ref)));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(found->second->mSupplier);
    return PF_Err_NONE;
}

SPErr Drawbot::GetSurface(DRAWBOT_DrawRef ref, DRAWBOT_SurfaceRef* surface)
{
    *surface = nullptr;
    if (const SPErr failure = Enter(kDrawSuite, "GetSurface", "")) {
        return failure;
    }
    const auto found = mDrawings.find(reinterpret_cast<Drawing*>(ref));
    if (found == mDrawings.end()) {
        mReport(fmt::format("GetSurface was given {}, which is no drawing", fmt::ptr(ref)));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(found->second->mSurface);
    return PF_Err_NONE;
}

SPErr Drawbot::NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* pen)
{
    *pen = nullptr;
    // The colour is dereferenced to build the log text before any check.
    if (const SPErr failure = Enter(kSupplierSuite, "NewPen", fmt::format("{}, {:g}", ColorText(*color), size))) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "NewPen")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto object = std::make_unique<Object>(Object{Kind::Pen});
    object->mColor = *color;
    object->mSize = size;
    *pen = Make(std::move(object));
    return PF_Err_NONE;
}

SPErr Drawbot::NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush)
{
    *brush = nullptr;
    if (const SPErr failure = Enter(kSupplierSuite, "NewBrush", ColorText(*color))) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "NewBrush")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto object = std::make_unique<Object>(Object{Kind::Brush});
    object->mColor = *color;
    *brush = Make(std::move(object));
    return PF_Err_NONE;
}

SPErr Drawbot::GetDefaultFontSize(DRAWBOT_SupplierRef supplier, float* size)
{
    if (const SPErr failure = Enter(kSupplierSuite, "GetDefaultFontSize", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "GetDefaultFontSize")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *size = mAnswers.mDefaultFontSize;
    return PF_Err_NONE;
}

SPErr Drawbot::NewDefaultFont(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* font)
{
    *font = nullptr;
    if (const SPErr failure = Enter(kSupplierSuite, "NewDefaultFont", fmt::format("{:g}", size))) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "NewDefaultFont")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto object = std::make_unique<Object>(Object{Kind::Font});
    object->mSize = size;
    *font = Make(std::move(object));
    return PF_Err_NONE;
}

SPErr Drawbot::NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height, int rowBytes,
                                  DRAWBOT_PixelLayout layout, const void* data, DRAWBOT_ImageRef* image)
{
    *image = nullptr;
    if (const SPErr failure = Enter(kSupplierSuite, "NewImageFromBuffer",
                                    fmt::format("{}, {}, {}, {}", width, height, rowBytes, layout))) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "NewImageFromBuffer")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Each row must hold 4 bytes for each pixel: a width of 10 needs at least 40 row bytes.
    if (width < 1 || height < 1 || rowBytes < 4 * width || !data) {
        mReport(fmt::format("NewImageFromBuffer was given a {} x {} image of {} bytes a row", width, height, rowBytes));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    cairo_surface_t* surface = MakeImageSurface(width, height, rowBytes, layout, data);
    if (!surface) {
        mReport(fmt::format("NewImageFromBuffer was given the pixel layout {}, which it does not support", layout));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto object = std::make_unique<Object>(Object{Kind::Image});
    object->mImage.reset(surface);
    *image = Make(std::move(object));
    return PF_Err_NONE;
}

SPErr Drawbot::NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path)
{
    *path = nullptr;
    if (const SPErr failure = Enter(kSupplierSuite, "NewPath", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "NewPath")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *path = Make(std::make_unique<Object>(Object{Kind::Path}));
    return PF_Err_NONE;
}

SPErr Drawbot::SupportsPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, A_Boolean* answer)
{
    if (const SPErr failure = Enter(kSupplierSuite, "SupportsPixelLayoutBGRA", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "SupportsPixelLayoutBGRA")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *answer = mAnswers.mSupportsBGRA;
    return PF_Err_NONE;
}

SPErr Drawbot::PrefersPixelLayoutBGRA(DRAWBOT_SupplierRef supplier, A_Boolean* answer)
{
    if (const SPErr failure = Enter(kSupplierSuite, "PrefersPixelLayoutBGRA", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "PrefersPixelLayoutBGRA")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *answer = mAnswers.mPrefersBGRA;
    return PF_Err_NONE;
}

SPErr Drawbot::SupportsPixelLayoutARGB(DRAWBOT_SupplierRef supplier, A_Boolean* answer)
{
    if (const SPErr failure = Enter(kSupplierSuite, "SupportsPixelLayoutARGB", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "SupportsPixelLayoutARGB")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *answer = mAnswers.mSupportsARGB;
    return PF_Err_NONE;
}

SPErr Drawbot::PrefersPixelLayoutARGB(DRAWBOT_SupplierRef supplier, A_Boolean* answer)
{
    if (const SPErr failure = Enter(kSupplierSuite, "PrefersPixelLayoutARGB", "")) {
        return failure;
    }
    if (!Find(supplier, Kind::Supplier, "PrefersPixelLayoutARGB")) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *answer = mAnswers.mPrefersARGB;
    return PF_Err_NONE;
}

SPErr Drawbot::ReleaseObject(DRAWBOT_ObjectRef ref)
{
    const auto found = mObjects.find(reinterpret_cast<Object*>(ref));
    const bool own = found != mObjects.end();
    // The kind is found before Enter so the log can name it; an unknown ref is logged as "?".
    const char* kind = own ? kKindNames[static_cast<int>(found->second->mKind)] : "?";
    if (const SPErr failure = Enter(kSupplierSuite, "ReleaseObject", kind)) {
        return failure;
    }
    // Only objects in mObjects can be released. A drawing's supplier or surface passed here is
    // reported as not owned.
    if (!own) {
        mReport(fmt::format("ReleaseObject of {}, which the plug-in does not own", fmt::ptr(ref)));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    mObjects.erase(found);
    return PF_Err_NONE;
}

namespace {

void ReplayPath(cairo_t* cairo, const std::vector<PathOp>& path)
{
    // The cairo path is cleared before replaying, and stroke and fill consume it. Each call
    // therefore draws exactly the recorded operations, and a path object can be drawn again.
    cairo_new_path(cairo);
    for (const PathOp& op : path) {
        switch (op.mType) {
        case PathOp::Type::Move:
            cairo_move_to(cairo, op.mValues[0], op.mValues[1]);
            break;
        case PathOp::Type::Line:
            cairo_line_to(cairo, op.mValues[0], op.mValues[1]);
            break;
        case PathOp::Type::Rect:
            cairo_rectangle(cairo, op.mValues[0], op.mValues[1], op.mValues[2], op.mValues[3]);
            break;
        case PathOp::Type::Close:
            cairo_close_path(cairo);
            break;
        }
    }
}

void SetSource(cairo_t* cairo, const DRAWBOT_ColorRGBA& color)
{
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
}

} // namespace

SPErr Drawbot::StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef penRef, DRAWBOT_PathRef pathRef)
{
    if (const SPErr failure = Enter(kSurfaceSuite, "StrokePath", "")) {
        return failure;
    }
    Canvas* canvas = SurfaceCanvas(surface, "StrokePath");
    const Object* pen = Find(penRef, Kind::Pen, "StrokePath");
    const Object* path = Find(pathRef, Kind::Path, "StrokePath");
    // All three references are looked up before the check, so each bad one gets its own report.
    if (!canvas || !pen || !path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    cairo_t* cairo = canvas->Cairo();
    ReplayPath(cairo, path->mPath);
    SetSource(cairo, pen->mColor);
    cairo_set_line_width(cairo, pen->mSize);
    cairo_stroke(cairo);
    return PF_Err_NONE;
}

SPErr Drawbot::FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brushRef, DRAWBOT_PathRef pathRef,
                        DRAWBOT_FillType fillType)
{
    if (const SPErr failure = Enter(kSurfaceSuite, "FillPath", fmt::format("{}", fillType))) {
        return failure;
    }
    Canvas* canvas = SurfaceCanvas(surface, "FillPath");
    const Object* brush = Find(brushRef, Kind::Brush, "FillPath");
    const Object* path = Find(pathRef, Kind::Path, "FillPath");
    if (!canvas || !brush || !path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    cairo_t* cairo = canvas->Cairo();
    ReplayPath(cairo, path->mPath);
    SetSource(cairo, brush->mColor);
    // Even-odd is used only when asked for; every other fill type draws with the winding rule.
    cairo_set_fill_rule(cairo, fillType == kDRAWBOT_FillType_EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cairo);
    return PF_Err_NONE;
}

SPErr Drawbot::DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef imageRef, const DRAWBOT_PointF32* origin,
                         float alpha)
{
    if (const SPErr failure =
            Enter(kSurfaceSuite, "DrawImage", fmt::format("({:g}, {:g}), {:g}", origin->x, origin->y, alpha))) {
        return failure;
    }
    Canvas* canvas = SurfaceCanvas(surface, "DrawImage");
    const Object* image = Find(imageRef, Kind::Image, "DrawImage");
    if (!canvas || !image) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    cairo_t* cairo = canvas->Cairo();
    // The image is painted with its top-left corner at the origin, scaled by alpha.
    cairo_set_source_surface(cairo, image->mImage.get(), origin->x, origin->y);
    cairo_paint_with_alpha(cairo, alpha);
    return PF_Err_NONE;
}

SPErr Drawbot::DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brushRef, DRAWBOT_FontRef fontRef,
                          const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin,
                          DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation truncation, float width)
{
    // The text is converted before Enter so the log shows it as UTF-8.
    const std::string utf8 = Utf16ToUtf8(text);
    if (const SPErr failure = Enter(kSurfaceSuite, "DrawString",
                                    fmt::format("\"{}\", ({:g}, {:g}), {}, {}, {:g}", utf8, origin->x, origin->y,
                                                alignment, truncation, width))) {
        return failure;
    }
    Canvas* canvas = SurfaceCanvas(surface, "DrawString");
    const Object* brush = Find(brushRef, Kind::Brush, "DrawString");
    const Object* font = Find(fontRef, Kind::Font, "DrawString");
    if (!canvas || !brush || !font) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    cairo_t* cairo = canvas->Cairo();
    SetSource(cairo, brush->mColor);
    // Only end-ellipsis truncation shortens the text to width; with any other truncation, width is
    // ignored.
    ShowText(cairo, utf8, origin->x, origin->y, font->mSize, width, truncation == kDRAWBOT_TextTruncation_EndEllipsis);
    return PF_Err_NONE;
}

SPErr Drawbot::MoveTo(DRAWBOT_PathRef pathRef, float x, float y)
{
    if (const SPErr failure = Enter(kPathSuite, "MoveTo", fmt::format("{:g}, {:g}", x, y))) {
        return failure;
    }
    Object* path = Find(pathRef, Kind::Path, "MoveTo");
    if (!path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Path calls append an operation and draw nothing until the path is stroked or filled.
    path->mPath.push_back({PathOp::Type::Move, {x, y, 0, 0}});
    return PF_Err_NONE;
}

SPErr Drawbot::LineTo(DRAWBOT_PathRef pathRef, float x, float y)
{
    if (const SPErr failure = Enter(kPathSuite, "LineTo", fmt::format("{:g}, {:g}", x, y))) {
        return failure;
    }
    Object* path = Find(pathRef, Kind::Path, "LineTo");
    if (!path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    path->mPath.push_back({PathOp::Type::Line, {x, y, 0, 0}});
    return PF_Err_NONE;
}

SPErr Drawbot::AddRect(DRAWBOT_PathRef pathRef, const DRAWBOT_RectF32* rect)
{
    if (const SPErr failure = Enter(kPathSuite, "AddRect", fmt::format("{:g}, {:g}, {:g}, {:g}", rect->left,
                                                                       rect->top, rect->width, rect->height))) {
        return failure;
    }
    Object* path = Find(pathRef, Kind::Path, "AddRect");
    if (!path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    path->mPath.push_back({PathOp::Type::Rect, {rect->left, rect->top, rect->width, rect->height}});
    return PF_Err_NONE;
}

SPErr Drawbot::Close(DRAWBOT_PathRef pathRef)
{
    if (const SPErr failure = Enter(kPathSuite, "Close", "")) {
        return failure;
    }
    Object* path = Find(pathRef, Kind::Path, "Close");
    if (!path) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    path->mPath.push_back({PathOp::Type::Close, {}});
    return PF_Err_NONE;
}

} // namespace host
