#pragma once

#include "EffectPass.h"

#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

// The composite: one full-screen triangle into the output tile, drawn by the pixel program.
class DrawSourceQuad : public EffectPass<ko::RenderShaderWrapperBase> {
public:
    explicit DrawSourceQuad(ko::render::Device& device);

    void InitRootSignature(ko::render::RootSignature& rootSignature) override;
    void CollectParametersUsing(ParametersUsing& parametersUsing) override;
    void SetParameters(ko::render::GraphicsAndComputeCommandEncoderBase& encoder) override;
};
