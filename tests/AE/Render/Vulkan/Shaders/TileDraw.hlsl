// The render plug-in's drawing of one tile: every output pixel inside the source layer shows the
// layer's pixel, every other one a pattern of its position, premultiplied. With two subpixels per
// pixel (MSAA) the right subpixels have half the alpha and the lower ones more red, so that the
// reduction of each 2 x 2 block shows.
cbuffer Constants : register(b0)
{
    int2 pivot;         // the tile's origin among the drawn pixels
    int2 size;          // the tile's drawn size
    int2 clipOrigin;    // the source layer's left and top in output pixels
    int2 clipSize;      // 0 x 0 for an empty source
    int2 contentOffset; // atlas texels before the layer's first
    int subpixels;      // drawn pixels per output pixel along each side
    int unused;
};

Texture2DArray<float4> clip : register(t1);
RWTexture2D<float4> target : register(u2);

float4 Pattern(int2 pixel)
{
    if (pixel.x % 16 == 15 && pixel.y % 16 == 15) {
        return float4(0.25, 0.5, 0.75, 0.0005);
    }
    return float4(float(pixel.x % 8) / 8.0, float(pixel.y % 8) / 8.0, 0.5, float((pixel.x + 2 * pixel.y) % 4 + 1) / 4.0);
}

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    if (any(int2(id.xy) >= size)) {
        return;
    }
    int2 drawn = int2(id.xy) + pivot;
    int2 pixel = drawn / subpixels;
    int2 local = pixel - clipOrigin;
    float4 colour = all(local >= 0) && all(local < clipSize) ? clip.Load(int4(contentOffset + local, 0, 0))
                                                             : Pattern(pixel);
    if (subpixels > 1) {
        int2 sub = drawn % 2;
        colour.r += 0.125 * float(sub.y);
        colour.a *= sub.x == 0 ? 1.0 : 0.5;
    }
    target[id.xy] = float4(colour.rgb * colour.a, colour.a);
}
