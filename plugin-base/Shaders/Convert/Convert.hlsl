// Output conversion: a full-screen pass drawn as four vertices without a vertex buffer. The pixel
// shaders copy the source texel under each target pixel, unchanged or unpremultiplied.

cbuffer Constants : register(b0)
{
    float2 targetSize;
};

Texture2D<float4> sourceTexture : register(t1);

struct VertexOutput
{
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

// Vertices 0 to 3 are the corners (-1, 1), (1, 1), (-1, -1), (1, -1) of a triangle strip; the
// coordinate runs over the target in pixels, from its top-left corner.
VertexOutput VSMain(uint vertexId : SV_VertexID)
{
    float u = float(vertexId & 1u);
    float w = float(vertexId >> 1u);
    VertexOutput output;
    output.position = float4(2.0 * u - 1.0, 1.0 - 2.0 * w, 0.0, 1.0);
    output.texCoord = float2(u, w) * targetSize;
    return output;
}

// Pixel centres interpolate to x + 0.5, so truncation finds the texel under the pixel.
float4 LoadSourceTexel(float2 texCoord)
{
    return sourceTexture.Load(int3(int2(texCoord), 0));
}

float4 PSConvertNone(VertexOutput input) : SV_Target0
{
    return LoadSourceTexel(input.texCoord);
}

// Nearly transparent texels keep their colour rather than blowing it up by a tiny alpha.
float4 PSConvertUnmultiply(VertexOutput input) : SV_Target0
{
    float4 texel = LoadSourceTexel(input.texCoord);
    return texel.a >= 0.001 ? float4(texel.rgb / texel.a, texel.a) : float4(texel.rgb, 0.0);
}
