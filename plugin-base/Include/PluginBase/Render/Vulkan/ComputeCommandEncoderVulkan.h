#pragma once

#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

namespace ko::render {

// Records dispatches; each binds the pending descriptor set and retires it onto the command list, so
// the next dispatch with new bindings needs a new SetPipelineState.
class ComputeCommandEncoderVulkan : public BindingCommandEncoderVulkan<ComputeCommandEncoder> {
public:
    using BindingCommandEncoderVulkan<ComputeCommandEncoder>::BindingCommandEncoderVulkan;

    void EndEncoding() override;
    void SetPipelineState(ComputePipelineState* pipelineState) override;
    void Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t threadGroupSizeX,
                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;
    void DispatchIndirect(Buffer* indirectBuffer, int32_t offset) override;
};

} // namespace ko::render
