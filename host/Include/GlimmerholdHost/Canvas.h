#pragma once

#include <Host/HostTypes.h>

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// A picture as 8-bit RGBA rows of straight colour, 4 x width bytes each.
struct Picture {
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mPixels;

    bool operator==(const Picture&) const = default;
    // The RGBA of one pixel.
    std::vector<uint8_t> At(int x, int y) const;
};

// The host's rasteriser: a cairo image surface that the Drawbot suites draw into, and that tests
// draw their expected pictures into with the same operations.
class Canvas {
public:
    // A width x height canvas filled with background (opaque).
    Canvas(int width, int height, const PF_App_Color& background);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    cairo_t* Cairo() const { return mCairo; }

    Picture Snapshot() const;
    // Throws std::runtime_error when the file cannot be written.
    void SavePNG(const std::filesystem::path& file) const;

private:
    int mWidth;
    int mHeight;
    cairo_surface_t* mSurface;
    cairo_t* mCairo;
};

// The 16-bit colour as cairo's 0..1 channels.
void SetSourceColor(cairo_t* cairo, const PF_App_Color& color);

// A straight-alpha image of 4-byte pixels in layout (4: A, R, G, B; 6: B, G, R, A) as a cairo
// surface; null for any other layout. The caller destroys the surface.
cairo_surface_t* MakeImageSurface(int width, int height, int rowBytes, int layout, const void* data);

// Text in DejaVu Sans of size pixels, its baseline starting at (x, y). With ellipsis, text wider
// than width loses characters from its end until it fits with "…" after it.
void ShowText(cairo_t* cairo, const std::string& utf8, double x, double y, double size, double width, bool ellipsis);

} // namespace host
