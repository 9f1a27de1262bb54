// Radiance cascades: per level, the light reaching each probe from each of the level's directions
// over the level's ring of distances, merged with the level above. A radiance texel holds that
// light (rgb) and the fraction of the direction left open to infinity (a).

struct Trace
{
    float3 radiance;
    float transmittance;
};

Trace MakeTrace(float3 radiance, float transmittance)
{
    Trace trace;
    trace.radiance = radiance;
    trace.transmittance = transmittance;
    return trace;
}

// Sphere tracing through the seed field from s to e. A ray that leaves the scene, reaches e or runs
// out of steps stays open; one that reaches an occluder is absorbed; one that reaches an emitter
// takes its light. The emitter's colour is sampled after the march, so that the steps, which every
// lane of a group takes until the last of them stops, do not sample the source each time.
Trace TraceInterval(float2 s, float2 e)
{
    float2 v = e - s;
    float len = length(v);
    float2 dir = v / max(len, 1e-6);
    if (mMaxTraceSteps <= 0 || len <= 0.0)
    {
        return MakeTrace(float3(0.0, 0.0, 0.0), 1.0);
    }
    float t = 0.0;
    int steps = 0;
    bool hit = false;
    float4 seed = float4(0.0, 0.0, 0.0, 0.0);
    for (;;)
    {
        float2 p = s + t * dir;
        if (p.x < 0.0 || p.y < 0.0 || p.x >= mSceneSize.x || p.y >= mSceneSize.y)
        {
            break;
        }
        seed = LoadLayered(FieldTexture, mFieldLayout, int2(floor(p)));
        if (seed.z < 0.5)
        {
            break;
        }
        float dist = length(p - seed.xy);
        if (dist < kHitRadius)
        {
            hit = true;
            break;
        }
        t += max(0.5, dist - 1.0);
        steps += 1;
        if (steps >= mMaxTraceSteps || t >= len)
        {
            break;
        }
    }
    if (!hit)
    {
        return MakeTrace(float3(0.0, 0.0, 0.0), 1.0);
    }
    if (seed.w > 0.5)
    {
        return MakeTrace(float3(0.0, 0.0, 0.0), 0.0);
    }
    float3 color = SampleSourceBilinear(seed.xy / mSceneSize).rgb;
    return MakeTrace(max(color - mThreshold, 0.0) * mIntensity, 0.0);
}

// Mean sky and sun light over the sub-direction of width 2pi / 4N² that starts half a width
// before phi.
float3 SkyRadiance(float phi, float n)
{
    float delta = kTwoPi / (4.0 * n * n);
    float a = phi - 0.5 * delta;
    float b = a + delta;
    float skyFactor = 1.0 - 0.5 * (cos(a) - cos(b)) / delta;

    float sharpness = mSunSharpness;
    float alpha = frac((a + kPi - mSunAngle) * kInverseTwoPi) * kTwoPi - kPi;
    float beta = alpha + delta;
    float integral = atan(sharpness * min(beta, kPi)) - atan(sharpness * alpha);
    if (beta > kPi)
    {
        integral += atan(sharpness * (beta - kTwoPi)) + atan(sharpness * kPi);
    }
    float sunFactor = mSunNormalization / (sharpness * delta) * integral;
    return mSkyRadiance.rgb * skyFactor + mSunRadiance.rgb * max(sunFactor, 0.0);
}

float4 CascadeTexel(int2 p)
{
    int level = mLevel;
    int n = mBaseTiles << level;
    int2 grid = int2(mGridSize) >> level;
    int2 probe = p % grid;
    int2 tile = p / grid;
    int direction = tile.y * n + tile.x;
    float directions = float(n * n);

    float spacing = exp2(float(level)) * mSpacing;
    float2 c = spacing * (float2(probe) + 0.5);
    float r0 = level == 0 ? 0.0 : mBaseIntervalLength * exp2(2.0 * float(level - 1));
    float r1 = mBaseIntervalLength * exp2(2.0 * float(level));
    float theta = (float(direction) + 0.5) * kTwoPi / directions;
    float2 s = c + r0 * float2(cos(theta), sin(theta));

    float upperSpacing = exp2(float(level + 1)) * mSpacing;
    int2 upperGrid = int2(mGridSize) >> (level + 1);
    float2 u = c / upperSpacing - 0.5;
    int2 base = int2(floor(u));
    float2 f = frac(u);

    // Loops kept as loops: the other passes run this code with every lane masked off, and pay for
    // one trip through each loop rather than for every unrolled ray.
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    [loop]
    for (int k = 0; k < 4; ++k)
    {
        int j = 4 * direction + k;
        float phi = (float(j) + 0.5) * kTwoPi / (4.0 * directions);
        float2 dir = float2(cos(phi), sin(phi));
        if (level == mLastLevel)
        {
            Trace trace = TraceInterval(s, c + r1 * dir);
            float3 radiance = trace.radiance;
            if (mSkyEnabled != 0)
            {
                radiance += trace.transmittance * SkyRadiance(phi, float(n));
            }
            sum += float4(radiance, trace.transmittance);
            continue;
        }
        int2 upperTile = int2(j % (2 * n), j / (2 * n));
        [loop]
        for (int jy = 0; jy < 2; ++jy)
        {
            [loop]
            for (int jx = 0; jx < 2; ++jx)
            {
                int2 q = clamp(base + int2(jx, jy), int2(0, 0), upperGrid - 1);
                float2 cq = (float2(q) + 0.5) * upperSpacing;
                Trace trace = TraceInterval(s, cq + r1 * dir);
                float4 up = LoadLayered(CascadeTexture, mCascadeLayout, q + upperTile * upperGrid);
                float w = (jx == 0 ? 1.0 - f.x : f.x) * (jy == 0 ? 1.0 - f.y : f.y);
                sum.rgb += w * (trace.radiance + trace.transmittance * up.rgb);
                sum.a += w * trace.transmittance * up.a;
            }
        }
    }
    return sum * 0.25;
}
