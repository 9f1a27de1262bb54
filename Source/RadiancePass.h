#pragma once

#include "EffectPass.h"

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>

// Seeds, jump flood and cascade levels: the compute program writes one texel of the destination
// per thread.
class RadiancePass : public EffectPass<ko::ComputeShaderWrapperBase> {
public:
    explicit RadiancePass(ko::render::Device& device);

    void InitRootSignature(ko::render::RootSignature& rootSignature) override;
    void CollectParametersUsing(ParametersUsing& parametersUsing) override;
    void SetParameters(ko::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

    void SetDestination(ko::render::Texture* texture) { mDestination = texture; }

private:
    ko::render::Texture* mDestination = nullptr;
};
