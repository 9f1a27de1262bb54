// Seeds and jump flood: every working texel learns the position of its nearest emitting or
// occluding pixel. A seed texel holds that position (x, y), 1 when it names a seed and 1 when the
// seed is an occluder.

// The seed of the working pixel p: the best of the source pixels it covers, an occluder before an
// emitter, then the nearest, then the first in row order. A working pixel no larger than a source
// pixel looks at its own centre alone. One loop serves both, so that the other passes, which run
// this code with every lane masked off, go through its samples once.
float4 SeedTexel(int2 p)
{
    float2 r = mSourceCoordinates.xy / mSceneSize;
    bool single = r.x <= 1.0 && r.y <= 1.0;
    float2 centre = float2(p) + 0.5;
    int x0 = single ? 0 : int(floor(r.x * float(p.x)));
    int x1 = single ? 1 : int(ceil(r.x * float(p.x + 1)));
    int y0 = single ? 0 : int(floor(r.y * float(p.y)));
    int y1 = single ? 1 : int(ceil(r.y * float(p.y + 1)));
    float2 best = centre;
    float found = 0.0;
    float bestOccluder = 0.0;
    float bestD = 1e30;
    [loop]
    for (int y = y0; y < y1; ++y)
    {
        [loop]
        for (int x = x0; x < x1; ++x)
        {
            float2 uv = single ? centre / mSceneSize : (float2(x, y) + 0.5) / mSourceCoordinates.xy;
            float2 position = single ? centre : mSceneSize * uv;
            bool occluder = IsOccluder(uv);
            float4 source = SampleSourceBilinear(uv);
            if (!occluder && !IsEmitter(source.rgb, source.a))
            {
                continue;
            }
            float candidateOccluder = occluder ? 1.0 : 0.0;
            float2 delta = position - centre;
            float d = dot(delta, delta);
            if (found == 0.0 || (bestOccluder == 0.0 && candidateOccluder != 0.0) ||
                (candidateOccluder == bestOccluder && d < bestD))
            {
                best = position;
                found = 1.0;
                bestOccluder = candidateOccluder;
                bestD = d;
            }
        }
    }
    return float4(best, found, bestOccluder);
}

// One jump-flood step: the nearest seed named by the texel or its eight neighbours at mJump.
float4 JumpFloodTexel(int2 p)
{
    float4 best = float4(0.0, 0.0, 0.0, 0.0);
    float bestD = 1e30;
    float2 centre = float2(p) + 0.5;
    int2 size = int2(mSceneSize);
    [loop]
    for (int dy = -1; dy <= 1; ++dy)
    {
        [loop]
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
