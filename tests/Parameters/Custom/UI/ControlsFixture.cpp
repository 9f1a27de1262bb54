#include "Parameters/Custom/UI/ControlsFixture.h"

#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>

#include <array>
#include <cstring>

namespace ko::test {
namespace {

// The host's application colour behind each standard colour of the drawing layer; 0 is the panel
// background.
constexpr std::array<A_long, 8> kStandardAppColors{-1, 0, 2, 5, 26, 2, 2, 2};

// An owning pointer to an object the fixture keeps, which it does not free.
template <typename Base> OwningPtr<Base> Borrow(Base& object)
{
    // The no-op deleter leaves mStore and mSetter owned by the fixture, however many borrowed
    // pointers are handed out.
    return OwningPtr<Base>(&object, [](void*) {});
}

} // namespace

ControlsFixture::ControlsFixture(const std::vector<nlohmann::json>& parameters, HostApplication host)
    : mParameters(Document(parameters))
{
    mParameters.InitFor(host);
    // Every getter and setter handed out points at the same mStore, and mSetter writes into
    // mStore, so a value set by a control is seen by later reads.
    Script().mGetterFactory = [this] { return Borrow<ParameterCurrentValueGetter>(mStore); };
    Script().mSetterFactory = [this] { return Borrow<ParameterValueSetter>(mSetter); };
    Script().mOperations["HandleEvent"] = [this] {
        HandleInteractEventAE(
            mParameters, [this] { return Borrow<ParameterCurrentValueGetter>(mStore); },
            [this] { return Borrow<ParameterValueSetter>(mSetter); }, *Script().mEventExtra);
    };
}

void ControlsFixture::TearDown()
{
    // Every context a test opened is closed before the base fixture tears down.
    for (const PF_ContextH context : mOpen) {
        mUI.CloseContext(context);
    }
    UIHostFixture::TearDown();
}

PF_ContextH ControlsFixture::OpenPanel(int32_t position, const PF_Rect& area, int width, int height)
{
    const PF_ContextH context = mUI.OpenContext(PF_Window_EFFECT, width, height);
    mOpen.push_back(context);
    // Descriptions are indexed by position, but the host names a parameter by hostIndex, so the
    // effect area is set with that.
    const int32_t hostIndex = mParameters.GetDescriptions()[static_cast<std::size_t>(position)].hostIndex;
    mUI.SetEffectArea(context, {hostIndex, PF_EA_CONTROL, area, {}});
    return context;
}

PF_ContextH ControlsFixture::OpenComposition(int width, int height, double zoom, double panX, double panY)
{
    const PF_ContextH context = mUI.OpenContext(PF_Window_COMP, width, height);
    mOpen.push_back(context);
    mUI.SetView(context, zoom, panX, panY);
    return context;
}

void ControlsFixture::Redraw(PF_ContextH context)
{
    cairo_t* cairo = mUI.GetCanvas(context).Cairo();
    // Painting the background first keeps pixels from earlier draws out of the picture under test.
    host::SetSourceColor(cairo, mUI.Background());
    cairo_paint(cairo);
    ASSERT_EQ(mUI.Draw(context), PF_Err_NONE) << mHost.LastMessage();
    // The draw event must come back marked as handled.
    EXPECT_TRUE(mUI.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT);
}

const std::string& ControlsFixture::Stored(int32_t position)
{
    // Unique IDs are position plus 1, so position 0 lives under key 1.
    return mStore.mCustoms[position + 1];
}

void ControlsFixture::Store(int32_t position, const std::string& json)
{
    mStore.mCustoms[position + 1] = json;
}

ui::Color ControlsFixture::StandardColor(int32_t index)
{
    // Index 0 is the panel background; other indexes go through kStandardAppColors to the host's
    // app colour, whose lookup result is dereferenced.
    const PF_App_Color color = index == 0 ? mUI.Background()
                                          : *mUI.FindAppColor(kStandardAppColors[static_cast<std::size_t>(index)]);
    // PF_App_Color channels run 0..65535, so 65535 maps to 1.0 and 32768 to about 0.5.
    constexpr float kScale = 1.0f / 65535.0f;
    return {color.red * kScale, color.green * kScale, color.blue * kScale, 1.0f};
}

void Painter::FillRect(const ui::Rect& rect, const ui::Color& color)
{
    cairo_new_path(mCairo);
    cairo_rectangle(mCairo, rect.mLeft, rect.mTop, rect.mWidth, rect.mHeight);
    Source(color);
    cairo_set_fill_rule(mCairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(mCairo);
}

void Painter::StrokeRect(const ui::Rect& rect, const ui::Color& color, float width)
{
    cairo_new_path(mCairo);
    cairo_rectangle(mCairo, rect.mLeft, rect.mTop, rect.mWidth, rect.mHeight);
    Source(color);
    cairo_set_line_width(mCairo, width);
    cairo_stroke(mCairo);
}

void Painter::Stroke(const std::vector<ui::Point>& points, const ui::Color& color, float width, bool closed)
{
    Path(points, closed);
    Source(color);
    cairo_set_line_width(mCairo, width);
    cairo_stroke(mCairo);
}

void Painter::Fill(const std::vector<ui::Point>& points, const ui::Color& color)
{
    Path(points, true);
    Source(color);
    cairo_set_fill_rule(mCairo, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(mCairo);
}

void Painter::FillColumns(const ui::Rect& rect, const std::vector<ui::Color>& colors)
{
    // Width and height truncate to whole pixels, and colors needs one entry for each of the width
    // columns.
    const int width = static_cast<int>(rect.mWidth);
    const int height = static_cast<int>(rect.mHeight);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ui::Color& c = colors[static_cast<std::size_t>(x)];
            // Each channel is scaled to 0..255 and truncated, so 0.5 gives 127. The result is
            // packed with full alpha into a native-order word, which is how CAIRO_FORMAT_ARGB32
            // stores a pixel.
            const uint32_t argb = 0xFF000000u | (uint32_t(uint8_t(c.r * 255.0f)) << 16) |
                                  (uint32_t(uint8_t(c.g * 255.0f)) << 8) | uint32_t(uint8_t(c.b * 255.0f));
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &argb, 4);
        }
    }
    // Tells cairo the pixels were written directly before the surface is used as a source.
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(mCairo, image, rect.mLeft, rect.mTop);
    cairo_paint_with_alpha(mCairo, 1.0);
    // Painting has already used the surface, so this function's reference can be dropped.
    cairo_surface_destroy(image);
}

void Painter::Path(const std::vector<ui::Point>& points, bool closed)
{
    cairo_new_path(mCairo);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first point starts the subpath; each later one adds a straight segment.
        if (i == 0) {
            cairo_move_to(mCairo, points[i].x, points[i].y);
        } else {
            cairo_line_to(mCairo, points[i].x, points[i].y);
        }
    }
    // Joining the last point to the first makes a closed outline rather than a strip.
    if (closed) {
        cairo_close_path(mCairo);
    }
}

void Painter::Source(const ui::Color& color)
{
    cairo_set_source_rgba(mCairo, color.r, color.g, color.b, color.a);
}

} // namespace ko::test
