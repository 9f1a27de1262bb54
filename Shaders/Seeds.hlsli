// Seeds and jump flood: every working texel learns the position of its nearest emitting or
// occluding pixel. A seed texel holds that position (x, y), 1 when it names a seed and 1 when the
// seed is an occluder.

float4 SeedAt(float2 uv, float2 position)
{
    bool occluder = IsOccluder(uv);
    float4 source = SampleSourceBilinear(uv);
    bool seed = occluder || IsEmitter(source.rgb, source.a);
    return float4(position, seed ? 1.0 : 0.0, occluder ? 1.0 : 0.0);
}

// A working pixel covering several source pixels takes the best of them: an occluder before an
// emitter, then the nearest, then the first in row order.
float4 SeedOfSourcePixels(int2 p, float2 r)
{
    int x0 = int(floor(r.x * float(p.x)));
    int x1 = int(ceil(r.x * float(p.x + 1)));
    int y0 = int(floor(r.y * float(p.y)));
    int y1 = int(ceil(r.y * float(p.y + 1)));
    float2 centre = float2(p) + 0.5;
    float2 best = centre;
    float found = 0.0;
    float bestOccluder = 0.0;
    float bestD = 1e30;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            float2 uv = (float2(x, y) + 0.5) / mSourceCoordinates.xy;
            float4 candidate = SeedAt(uv, mSceneSize * uv);
            if (candidate.z == 0.0)
            {
                continue;
            }
            float2 delta = candidate.xy - centre;
            float d = dot(delta, delta);
            if (found == 0.0 || (bestOccluder == 0.0 && candidate.w != 0.0) ||
                (candidate.w == bestOccluder && d < bestD))
            {
                best = candidate.xy;
                found = 1.0;
                bestOccluder = candidate.w;
                bestD = d;
            }
        }
    }
    return float4(best, found, bestOccluder);
}

float4 SeedTexel(int2 p)
{
    float2 r = mSourceCoordinates.xy / mSceneSize;
    float2 centre = float2(p) + 0.5;
    if (r.x <= 1.0 && r.y <= 1.0)
    {
        return SeedAt(centre / mSceneSize, centre);
    }
    return SeedOfSourcePixels(p, r);
}

// One jump-flood step: the nearest seed named by the texel or its eight neighbours at mJump.
float4 JumpFloodTexel(int2 p)
{
    float4 best = float4(0.0, 0.0, 0.0, 0.0);
    float bestD = 1e30;
    float2 centre = float2(p) + 0.5;
    int2 size = int2(mSceneSize);
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            int2 q = p + mJump * int2(dx, dy);
            if (q.x < 0 || q.y < 0 || q.x >= size.x || q.y >= size.y)
            {
                continue;
            }
            float4 s = LoadLayered(FieldTexture, mFieldLayout, q);
            float2 delta = s.xy - centre;
            float d = dot(delta, delta);
            if (s.z > 0.5 && d < bestD)
            {
                best = s;
                bestD = d;
            }
        }
    }
    return best;
}
