// Immediate-mode user interface: 2D vertices in pixels, projected by the constants, textured by
// the font or image texture and tinted by the vertex colour.
// The constants, the texture and the sampler all use register 0, so their Vulkan bindings are
// spread apart by register class: b at 0, t at 8, s at 24.

cbuffer Constants : register(b0)
{
    float4x4 projection;
};

[[vk::binding(8)]] Texture2D<float4> uiTexture : register(t0);
[[vk::binding(24)]] SamplerState uiSampler : register(s0);

struct VertexInput
{
    float2 position : POSITION0;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

VertexOutput VSMain(VertexInput input)
{
    VertexOutput output;
    output.position = mul(projection, float4(input.position, 0.0, 1.0));
    output.texCoord = input.texCoord;
    output.color = input.color;
    return output;
}

float4 PSMain(VertexOutput input) : SV_Target0
{
    return input.color * uiTexture.Sample(uiSampler, input.texCoord);
}
