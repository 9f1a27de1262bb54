#pragma once

#include <PluginBase/ImageInfo.h>

#include <GlimmerholdHost/Worlds.h>

#include <string>

namespace ko::test {

// What the render plug-in's tile drawing (TileDrawPass) puts at output pixel (x, y) as the host
// receives it: straight ARGB after the conversion's unmultiplying and, with MSAA, after the
// reduction of the pixel's four subpixels. source is the source layer as the host keeps it (null
// for none).
host::Argb ExpectedPixel(int x, int y, const host::Image* source, bool msaa);

// A 20 x 12 source layer at (30, 10) of straight colours with partial alphas.
host::Image TestSourceLayer();

// The world's image description, as the host binding describes an output world.
ImageInfo Describe(host::World& world);

// Every pixel of the world is ExpectedPixel within the world depth's quantisation, and its guard
// bytes are intact; the first mismatches are reported.
void ExpectPicture(const host::World& world, const host::Image* source, bool msaa);

// The picture as <build>/tests/RenderPictures/<name>.png, to be looked at.
void WritePicture(const host::World& world, const std::string& name);

} // namespace ko::test
