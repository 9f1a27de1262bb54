// The composite: level-0 light gathered around each output pixel, the source over it and the
// background, or, in preview, which pixels take part in the lighting.

// Light at scene position q: the mean over the level-0 directions of the bilinearly interpolated
// probes, kept inside each direction's tile.
float3 GatherLight(float2 q)
{
    int tiles = mBaseTiles;
    int count = tiles * tiles;
    if (count <= 0)
    {
        return float3(0.0, 0.0, 0.0);
    }
    float2 g = clamp(q / mSpacing, 0.5, mGridSize - 0.5);
    int2 m = int2(float(tiles) * mGridSize) - 1;
    float3 sum = float3(0.0, 0.0, 0.0);
    [loop]
    for (int ky = 0; ky < tiles; ++ky)
    {
        [loop]
        for (int kx = 0; kx < tiles; ++kx)
        {
            float2 offset = float2(kx, ky) * mGridSize;
            float2 pos = g - 0.5 + offset;
            int2 b = int2(floor(pos));
            float2 f = frac(pos);
            float3 t00 = LoadLayered(CascadeTexture, mCascadeLayout, b).rgb;
            float3 t10 = LoadLayered(CascadeTexture, mCascadeLayout, min(int2(b.x + 1, b.y), m)).rgb;
            float3 t01 = LoadLayered(CascadeTexture, mCascadeLayout, min(int2(b.x, b.y + 1), m)).rgb;
            float3 t11 = LoadLayered(CascadeTexture, mCascadeLayout, min(b + 1, m)).rgb;
            sum += lerp(lerp(t00, t10, f.x), lerp(t01, t11, f.x), f.y) / float(count);
        }
    }
    return sum;
}

// The light of the nearest probe within two cells that stands on clear, unoccluded ground and that
// the pixel sees along a source alpha that only falls; the pixel's own light when there is none.
float3 FixAlphaEdge(float2 uv, float a, float3 light)
{
    float2 q = mSceneSize * uv;
    int2 cell = int2(floor(q / mSpacing));
    float best = 1e30;
    float3 result = light;
    for (int dy = -2; dy <= 2; ++dy)
    {
        for (int dx = -2; dx <= 2; ++dx)
        {
            float2 pc = (float2(cell + int2(dx, dy)) + 0.5) * mSpacing;
            if (!IsInside(pc, mSceneSize))
            {
                continue;
            }
            float2 delta = pc - q;
            float d = dot(delta, delta);
            if (d >= best)
            {
                continue;
            }
            float2 up = pc / mSceneSize;
            if (SampleSourceAlpha(up) > 1e-6 || SampleOcclusionAlpha(up) >= mAlphaThreshold)
            {
                continue;
            }
            float4 seed = LoadLayered(FieldTexture, mFieldLayout, int2(pc));
            if (seed.z > 0.5 && length(pc - seed.xy) < kHitRadius)
            {
                continue;
            }
            float2 step = up - uv;
            int steps = max(1, int(ceil(2.0 * length(mSourceCoordinates.xy * step))));
            float previous = a;
            bool visible = true;
            for (int i = 1; i <= steps && visible; ++i)
            {
                float2 ui = uv + (float(i) / float(steps)) * step;
                float ai = SampleSourceAlpha(ui);
                visible = !(ai > previous + 1e-5) && SampleOcclusionAlpha(ui) < mAlphaThreshold;
                previous = ai;
            }
            if (visible)
            {
                result = GatherLight(pc);
                best = d;
            }
        }
    }
    return result;
}

// Blends toward x / (1 + 0.3 r^2.4 + 0.59 g^2.4 + 0.11 b^2.4)^(1 / 2.4), computed on x scaled into
// [0, 1] so that the powers stay finite.
float3 CompressHDR(float3 x)
{
    float3 p = max(x, 0.0);
    float m = max(1.0, max(p.r, max(p.g, p.b)));
    float3 y = p / m;
    float k = exp2(2.4 * log2(1.0 / m));
    float3 e = float3(y.r > 0.0 ? exp2(2.4 * log2(y.r)) : 0.0, y.g > 0.0 ? exp2(2.4 * log2(y.g)) : 0.0,
                      y.b > 0.0 ? exp2(2.4 * log2(y.b)) : 0.0);
    float n = exp2(log2(dot(e, float3(0.3, 0.59, 0.11)) + k) * 0.41666666);
    float3 z = saturate(y / n);
    return x + (z - x) * mHDRLightingCompression;
}

// Which pixels take part in the lighting: emitters and occluders as they are, everything else over a
// checkerboard and tinted toward cyan.
float3 PreviewColor(float2 uv, float4 source)
{
    float s = (floor(0.125 * uv.x * mFullSize.x) + floor(0.125 * uv.y * mFullSize.y)) * 0.5;
    float g = 2.0 * (s - trunc(s)) < 1.0 ? 0.12 : 0.2;
    float3 base = g + (source.rgb - g) * saturate(source.a);
    bool solid = IsEmitter(source.rgb, source.a) || SampleOcclusionAlpha(uv) >= mAlphaThreshold;
    return base + (solid ? 0.0 : 0.45) * (float3(0.0, 0.8, 1.0) - base);
}

// The lit pixel, premultiplied when the background is transparent. The source is sampled and the
// compression written once for the preview and both backgrounds, so that the compute passes, which
// run this code with every lane masked off, go through it once.
float4 CompositePixel(float2 texCoord)
{
    float2 uv = (mOutputSize * texCoord + mOutputOffset) / mFullSize;
    float4 source = SampleSourceBilinear(uv);
    float3 c = source.rgb;
    float a = source.a;
    bool preview = mPreviewLightingArea != 0;
    float3 light = float3(0.0, 0.0, 0.0);
    if (!preview)
    {
        float2 sc = mSceneSize * uv;
        if (mAntialias == 0)
        {
            sc = mSpacing * (floor(sc / mSpacing) + 0.5);
        }
        light = GatherLight(sc);
        if (mFixAlphaEdges != 0 && a > 1e-5 && a < 0.99999 && !IsBelowLightingThreshold(c) &&
            SampleOcclusionAlpha(uv) < mAlphaThreshold)
        {
            light = FixAlphaEdge(uv, a, light);
        }
    }

    bool drawSource = mDrawSource != 0;
    bool over = drawSource && (mLightingMode != 1 || Luminance(c) >= mLightingThreshold);
    float sa = saturate(a);
    float3 lit = (over ? 1.0 - sa : 1.0) * light;
    bool transparent = !preview && mTransparentBackground != 0;
    float la = saturate(max(light.r, max(light.g, light.b)));
    float sourceAlpha = drawSource ? sa : 0.0;
    float alpha = transparent ? sourceAlpha + (1.0 - sourceAlpha) * la : 1.0;
    float3 color;
    if (preview)
    {
        color = PreviewColor(uv, source);
    }
    else if (transparent)
    {
        color = sourceAlpha * c + lit;
    }
    else
    {
        color = drawSource ? sa * c + lit : light;
    }
    if (mHDRLightingCompression > 0.0)
    {
        float3 compressed = CompressHDR(transparent ? color / alpha : color);
        color = !transparent ? compressed : alpha > 0.0 ? compressed * alpha : float3(0.0, 0.0, 0.0);
    }
    return float4(color, alpha);
}
