// On-screen controls: coloured lines and shapes in composition space, drawn with their vertex colour.

cbuffer Constants : register(b0)
{
    float4x4 transform;
};

struct VertexInput
{
    float4 position : POSITION0;
    float4 color : COLOR0;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float4 color : COLOR0;
};

VertexOutput VSMain(VertexInput input)
{
    VertexOutput output;
    output.position = mul(transform, input.position);
    output.color = input.color;
    return output;
}

float4 PSMain(VertexOutput input) : SV_Target0
{
    return input.color;
}
