/*
 * Records compute work for the Direct3D 12 back end; barriers, root arguments and descriptor heaps
 * come from the shared encoder bases, and only the pipeline, root signature and dispatches are its
 * own.
 */
#pragma once

#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/DX12/CommandEncoderCommonDX12.h>

namespace ko::render {

// The false argument makes RootArgumentsDX12 bind with the compute root calls rather than the
// graphics ones.
class ComputeCommandEncoderDX12 : public GraphicsAndComputeCommandEncoderDX12<ComputeCommandEncoder, false> {
public:
    using GraphicsAndComputeCommandEncoderDX12::GraphicsAndComputeCommandEncoderDX12;

    void SetPipelineState(ComputePipelineState* pipelineState) override;
    void SetRootSignature(RootSignature* rootSignature) override;
    void Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t threadGroupSizeX,
                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;
    void DispatchIndirect(Buffer* argumentBuffer, int32_t offset) override;
};

} // namespace ko::render
