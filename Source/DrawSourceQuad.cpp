/*
 * Wires the composite pass into the shared inputs of EffectPass: each of the three overrides hands
 * its root signature, usage list or encoder to the matching shared helper, all with pixel
 * visibility.
 */
#include "DrawSourceQuad.h"

DrawSourceQuad::DrawSourceQuad(ko::render::Device& device)
    : EffectPass(device, ko::render::ShaderVisibility::Pixel, ko::render::ShaderType::Pixel, "DrawSourceQuad")
{
}

void DrawSourceQuad::InitRootSignature(ko::render::RootSignature& rootSignature)
{
    InitInputs(rootSignature);
}

void DrawSourceQuad::CollectParametersUsing(ParametersUsing& parametersUsing)
{
    UseInputs(parametersUsing);
}

void DrawSourceQuad::SetParameters(ko::render::GraphicsAndComputeCommandEncoderBase& encoder)
{
    SetInputs(encoder);
}
