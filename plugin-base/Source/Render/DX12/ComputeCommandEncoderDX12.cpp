/*
 * Records compute commands into the native command list. Each call first casts the backend-neutral
 * object to its DX12 type and then forwards one native command. Indirect dispatch uses the
 * dispatch command signature that the device shares.
 */
#include <PluginBase/Render/DX12/ComputeCommandEncoderDX12.h>

#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>

#include "Render/DX12/IndirectArgumentsDX12.h"

namespace ko::render {

void ComputeCommandEncoderDX12::SetPipelineState(ComputePipelineState* pipelineState)
{
    const auto* pipeline = KO_CHECKED_CAST(ComputePipelineStateDX12, ComputePipelineState, pipelineState);
    NativeList().SetPipelineState(pipeline->GetNativePipelineState());
}

void ComputeCommandEncoderDX12::SetRootSignature(RootSignature* rootSignature)
{
    auto* signature = KO_CHECKED_CAST(RootSignatureDX12, RootSignature, rootSignature);
    NativeList().SetComputeRootSignature(signature->CompileAndGet());
}

// The last three arguments are unnamed and ignored, so only the three group counts reach the
// native Dispatch.
void ComputeCommandEncoderDX12::Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t,
                                         uint32_t, uint32_t)
{
    NativeList().Dispatch(groupCountX, groupCountY, groupCountZ);
}

void ComputeCommandEncoderDX12::DispatchIndirect(Buffer* argumentBuffer, int32_t offset)
{
    // sizeof(D3D12_DISPATCH_ARGUMENTS) is passed as the size of the argument record read from
    // argumentBuffer at offset.
    ExecuteIndirectDX12(NativeList(), mCommon.GetDevice().GetDispatchCommandSignature(), argumentBuffer, offset,
                        sizeof(D3D12_DISPATCH_ARGUMENTS));
}

} // namespace ko::render
