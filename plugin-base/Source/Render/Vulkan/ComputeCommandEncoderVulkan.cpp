/*
 * Records compute work through the helper mCommon. SetPipelineState binds a compute pipeline
 * together with a descriptor set allocated for the command list. Each dispatch binds the pending
 * set, records the dispatch, then retires the set, and EndEncoding retires whatever set is left.
 * Both dispatch paths check their arguments first and fail before anything is recorded.
 */
#include <PluginBase/Render/Vulkan/ComputeCommandEncoderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>

namespace ko::render {
namespace {

// Twelve bytes hold three 32-bit group counts, the layout of VkDispatchIndirectCommand.
constexpr uint32_t kDispatchArgumentsSize = 12; // group counts x, y, z

} // namespace

void ComputeCommandEncoderVulkan::EndEncoding()
{
    mCommon.RetireDescriptorSet();
}

void ComputeCommandEncoderVulkan::SetPipelineState(ComputePipelineState* pipelineState)
{
    ComputePipelineStateVulkan& pipeline =
        *KO_CHECKED_CAST(ComputePipelineStateVulkan, ComputePipelineState, pipelineState);
    mCommon.SetPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.GetPipeline(), pipeline.GetLayout(),
                        pipeline.AllocateDescriptorSet(mCommandList));
}

// The last three parameters are unnamed and unused; only the group counts reach Vulkan.
void ComputeCommandEncoderVulkan::Dispatch(uint32_t groupCountX, uint32_t groupCountY, uint32_t groupCountZ, uint32_t,
                                           uint32_t, uint32_t)
{
    const uint32_t* limits = mDevice.GetProperties().limits.maxComputeWorkGroupCount;
    // Each axis is checked against its own device limit; for example, with a limit of 65535 on x,
    // a dispatch of 65536x1x1 fails.
    if (groupCountX > limits[0] || groupCountY > limits[1] || groupCountZ > limits[2]) {
        KO_FAIL("A dispatch of {}x{}x{} groups exceeds the device's {}x{}x{}", groupCountX, groupCountY, groupCountZ,
                limits[0], limits[1], limits[2]);
    }
    // The pending set is bound just before the dispatch is recorded and retired right after it.
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_COMPUTE);
    vkCmdDispatch(mCommon.GetCommandBuffer(), groupCountX, groupCountY, groupCountZ);
    mCommon.RetireDescriptorSet();
}

void ComputeCommandEncoderVulkan::DispatchIndirect(Buffer* indirectBuffer, int32_t offset)
{
    const BufferVulkan& buffer = *KO_CHECKED_CAST(BufferVulkan, Buffer, indirectBuffer);
    // The offset must be a multiple of 4 and all 12 bytes must fit in the buffer; widening to 64
    // bits before the addition keeps an offset near INT32_MAX from overflowing. Example: for a
    // 32-byte buffer, offset 20 ends at 32 and passes, offset 24 ends at 36 and fails, and offset
    // 6 fails on alignment.
    if (offset < 0 || offset % 4 != 0 || static_cast<uint64_t>(offset) + kDispatchArgumentsSize > buffer.mSize) {
        KO_FAIL("Dispatch arguments at offset {} do not fit buffer \"{}\" of {} bytes", offset, buffer.GetName(),
                buffer.mSize);
    }
    mCommon.BindPendingSet(VK_PIPELINE_BIND_POINT_COMPUTE);
    vkCmdDispatchIndirect(mCommon.GetCommandBuffer(), buffer.GetNativeBuffer(), static_cast<VkDeviceSize>(offset));
    mCommon.RetireDescriptorSet();
}

} // namespace ko::render
