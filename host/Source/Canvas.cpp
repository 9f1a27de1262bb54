/*
 * Gives the host a drawing target and pixel conversions on top of cairo. A Canvas owns an ARGB32
 * image surface painted with a background colour. Snapshot turns its premultiplied native-endian
 * pixels into straight RGBA bytes. MakeImageSurface goes the other way for plug-in buffers.
 * ShowText draws UTF-8 text in one process-wide FreeType font and can shorten it to fit a width
 * with an ellipsis.
 */
#include <GlimmerholdHost/Canvas.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace host {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kEllipsis = "\u2026";

// DejaVu Sans through FreeType, loaded once for the process.
class FontFace {
public:
    static cairo_font_face_t* Get()
    {
        // A function-local static is built on the first call, with thread-safe initialisation, and
        // destroyed at process exit; a missing font file makes this first call throw.
        static FontFace face;
        return face.mFace;
    }

private:
    FontFace()
    {
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, kFontFile, 0, &mFtFace) != 0) {
            throw std::runtime_error(fmt::format("Cannot load the font {}", kFontFile));
        }
        mFace = cairo_ft_font_face_create_for_ft_face(mFtFace, 0);
    }
    ~FontFace()
    {
        cairo_font_face_destroy(mFace);
        FT_Done_Face(mFtFace);
        FT_Done_FreeType(mLibrary);
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFtFace = nullptr;
    cairo_font_face_t* mFace = nullptr;
};

double TextAdvance(cairo_t* cairo, const std::string& text)
{
    cairo_text_extents_t extents{};
    cairo_text_extents(cairo, text.c_str(), &extents);
    return extents.x_advance;
}

// The byte length of text without its last UTF-8 character.
std::size_t WithoutLastCharacter(const std::string& text)
{
    // Steps back over UTF-8 continuation bytes, those of the form 10xxxxxx, to the lead byte. For
    // "aé", bytes 61 C3 A9, the loop passes A9, stops at C3 and returns 1.
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80) {
            break;
        }
    }
    return end;
}

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    // Rounds to nearest. Channel 64 at alpha 128 gives (16320 + 64) / 128 = 128; alpha 0 yields 0
    // rather than dividing by zero.
    return alpha == 0 ? 0 : static_cast<uint8_t>((channel * 255 + alpha / 2) / alpha);
}

uint8_t Premultiply(uint32_t channel, uint32_t alpha)
{
    // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

} // namespace

std::vector<uint8_t> Picture::At(int x, int y) const
{
    // Pixels are 4 bytes in row-major order with no padding; x and y must lie inside the picture,
    // since nothing checks them.
    const auto* pixel = &mPixels[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + x)];
    return {pixel, pixel + 4};
}

Canvas::Canvas(int width, int height, const PF_App_Color& background)
    : mWidth(width)
    , mHeight(height)
    , mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    , mCairo(cairo_create(mSurface))
{
    SetSourceColor(mCairo, background);
    cairo_paint(mCairo);
}

Canvas::~Canvas()
{
    cairo_destroy(mCairo);
    cairo_surface_destroy(mSurface);
}

Picture Canvas::Snapshot() const
{
    // Flushing first makes pending cairo drawing visible in the raw data read below.
    cairo_surface_flush(mSurface);
    Picture picture{mWidth, mHeight, std::vector<uint8_t>(4 * static_cast<std::size_t>(mWidth) * mHeight)};
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            uint32_t argb = 0;
            // Rows are addressed by cairo's stride, which may exceed 4 × width. Each pixel is read
            // as one native-endian word, alpha in the top byte, and written out as R, G, B, A.
            std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
            const uint32_t alpha = argb >> 24;
            uint8_t* out = &picture.mPixels[4 * (static_cast<std::size_t>(y) * mWidth + x)];
            out[0] = Unpremultiply((argb >> 16) & 0xFF, alpha);
            out[1] = Unpremultiply((argb >> 8) & 0xFF, alpha);
            out[2] = Unpremultiply(argb & 0xFF, alpha);
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    return picture;
}

void Canvas::SavePNG(const std::filesystem::path& file) const
{
    // Missing parent directories are created; a write failure throws instead of returning a
    // status.
    std::filesystem::create_directories(file.parent_path());
    if (cairo_surface_write_to_png(mSurface, file.c_str()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(fmt::format("Cannot write {}", file.string()));
    }
}

void SetSourceColor(cairo_t* cairo, const PF_App_Color& color)
{
    // PF_App_Color channels run from 0 to 65535 and are scaled to cairo's 0–1 range.
    cairo_set_source_rgb(cairo, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0);
}

cairo_surface_t* MakeImageSurface(int width, int height, int rowBytes, int layout, const void* data)
{
    // Byte positions of alpha, red, green and blue in each layout.
    int order[4];
    // Any layout other than these two yields null, which the caller reports as unsupported.
    if (layout == 4) {
        order[0] = 0, order[1] = 1, order[2] = 2, order[3] = 3;
    } else if (layout == 6) {
        order[0] = 3, order[1] = 2, order[2] = 1, order[3] = 0;
    } else {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    unsigned char* out = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* in = static_cast<const uint8_t*>(data);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Source rows advance by the caller's rowBytes, destination rows by cairo's stride.
            // Straight alpha is premultiplied because cairo's ARGB32 format stores premultiplied
            // colour.
            const uint8_t* pixel = in + static_cast<std::ptrdiff_t>(y) * rowBytes + 4 * x;
            const uint32_t alpha = pixel[order[0]];
            const uint32_t argb = (alpha << 24) | (uint32_t(Premultiply(pixel[order[1]], alpha)) << 16) |
                                  (uint32_t(Premultiply(pixel[order[2]], alpha)) << 8) |
                                  Premultiply(pixel[order[3]], alpha);
            std::memcpy(out + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &argb, 4);
        }
    }
    // The pixels were written directly into memory, so cairo must be told before it uses the
    // surface.
    cairo_surface_mark_dirty(surface);
    return surface;
}

void ShowText(cairo_t* cairo, const std::string& utf8, double x, double y, double size, double width, bool ellipsis)
{
    cairo_set_font_face(cairo, FontFace::Get());
    cairo_set_font_size(cairo, size);
    std::string text = utf8;
    // Only text wider than width is shortened. Characters are dropped one at a time until the text
    // plus the ellipsis fits, or nothing is left but the ellipsis.
    if (ellipsis && TextAdvance(cairo, text) > width) {
        while (!text.empty() && TextAdvance(cairo, text + kEllipsis) > width) {
            text.resize(WithoutLastCharacter(text));
        }
        text += kEllipsis;
    }
    // cairo places text with y on the baseline, not at the top of the glyphs.
    cairo_move_to(cairo, x, y);
    cairo_show_text(cairo, text.c_str());
}

} // namespace host
