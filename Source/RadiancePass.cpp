/*
 * Sets up the compute pass that runs with 8 by 8 by 1 thread groups. The root signature takes the
 * shared inputs plus a one-entry unordered-access texture table. The destination is bound at slot
 * 6 under the name "Destination".
 */
#include "RadiancePass.h"

RadiancePass::RadiancePass(ko::render::Device& device)
    : EffectPass(device, ko::render::ShaderVisibility::All, ko::render::ShaderType::Compute, "RadiancePass", 8, 8, 1)
{
}

void RadiancePass::InitRootSignature(ko::render::RootSignature& rootSignature)
{
    InitInputs(rootSignature);
    // SetParameters binds the destination at 6, the same number this table is given, so the two
    // must change together.
    rootSignature.AddDescriptorTable(ko::render::DescriptorRangeType::TextureUnorderedAccess, 0, 6, 1,
                                     GetVisibility());
}

void RadiancePass::CollectParametersUsing(ParametersUsing& parametersUsing)
{
    UseInputs(parametersUsing);
    UseUnorderedAccessTexture(parametersUsing, "Destination", mDestination, GetShaderType());
}

void RadiancePass::SetParameters(ko::render::GraphicsAndComputeCommandEncoderBase& encoder)
{
    SetInputs(encoder);
    SetUnorderedAccessTexture(encoder, "Destination", 6, mDestination);
}
