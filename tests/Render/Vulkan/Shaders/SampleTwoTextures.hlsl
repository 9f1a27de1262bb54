// Writes, for each of 4 x 4 texels, the first texture sampled at the texel's centre plus twice the
// second texture's texel: one descriptor table of two textures and a sampler, and a storage image.
Texture2D<float4> first : register(t0);
Texture2D<float4> second : register(t1);
SamplerState pointSampler : register(s2);
RWTexture2D<float4> result : register(u3);

[numthreads(4, 4, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    float2 uv = (float2(id.xy) + 0.5) / 4.0;
    result[id.xy] = first.SampleLevel(pointSampler, uv, 0) + 2.0 * second.Load(int3(id.xy, 0));
}
