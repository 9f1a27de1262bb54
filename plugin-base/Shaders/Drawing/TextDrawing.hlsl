// Text: glyph quads whose texture coordinate names a position in a slice of the glyph atlas. The
// atlas holds coverage in its first channel; the result is the text colour, premultiplied.

cbuffer Constants : register(b0)
{
    float4x4 transform;
    float4 textColor;
};

Texture2DArray<float4> glyphAtlas : register(t1);
SamplerState glyphSampler : register(s2);

struct VertexInput
{
    float4 position : POSITION0;
    float3 texCoord : TEXCOORD0;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float3 texCoord : TEXCOORD0;
};

VertexOutput VSMain(VertexInput input)
{
    VertexOutput output;
    output.position = mul(transform, input.position);
    output.texCoord = input.texCoord;
    return output;
}

float4 PSMain(VertexOutput input) : SV_Target0
{
    float coverage = glyphAtlas.Sample(glyphSampler, input.texCoord).r;
    return float4(textColor.rgb, 1.0) * (textColor.a * coverage);
}
