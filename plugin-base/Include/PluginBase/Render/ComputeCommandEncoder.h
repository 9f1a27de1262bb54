#pragma once

#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>

#include <cstdint>

namespace ko::render {

class Buffer;
class ComputePipelineState;
class RootSignature;

class ComputeCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    virtual void SetPipelineState(ComputePipelineState* pipelineState) = 0;
    virtual void SetRootSignature(RootSignature* rootSignature) = 0;
    // Dispatches the group counts; the thread-group size is informative only.
    virtual void Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
    // Group counts x, y, z (u32 each) read from the buffer at offset.
    virtual void DispatchIndirect(Buffer* argumentBuffer, int32_t offset) = 0;
};

} // namespace ko::render
