/*
 * Lazily creates and keeps one render pass and one graphics pipeline state per output format, each
 * copied from the descriptions given at construction with only the format changed.
 * GetPipelineState goes through GetRenderPass, so a pipeline always gets the pass made for its own
 * format; both names end in the format's numeric value.
 */
#include <PluginBase/Render/FormatPipelineCache.h>

#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>

#include <fmt/format.h>

#include <utility>

namespace ko::render {

FormatPipelineCache::FormatPipelineCache(Device& device, std::string name,
                                         const GraphicsPipelineStateDescription& pipelineDescription,
                                         const RenderPassDescription& renderPassDescription)
    : mDevice(device)
    , mName(std::move(name))
    , mPipelineDescription(pipelineDescription)
    , mRenderPassDescription(renderPassDescription)
{
}

RenderPass* FormatPipelineCache::GetRenderPass(Format format)
{
    if (const auto found = mRenderPasses.find(format); found != mRenderPasses.end()) {
        return found->second.get();
    }
    RenderPassDescription description = mRenderPassDescription;
    // Only the first colour attachment is retargeted; other attachments keep the formats from the
    // stored description.
    description.colorAttachments[0].format = format;
    OwningPtr<RenderPass> pass =
        mDevice.CreateRenderPass(fmt::format("{}Pass_{}", mName, static_cast<int>(format)), description);
    // Stored before the pointer is returned, so later calls for this format find it and create
    // nothing.
    return (mRenderPasses[format] = std::move(pass)).get();
}

GraphicsPipelineState* FormatPipelineCache::GetPipelineState(Format format)
{
    if (const auto found = mPipelineStates.find(format); found != mPipelineStates.end()) {
        return found->second.get();
    }
    GraphicsPipelineStateDescription description = mPipelineDescription;
    // Fetches or creates the matching pass first, so the pipeline description points at a pass
    // this cache owns.
    description.mRenderPass = GetRenderPass(format);
    OwningPtr<GraphicsPipelineState> pipeline =
        mDevice.CreateGraphicsPipelineState(fmt::format("{}_{}", mName, static_cast<int>(format)), description);
    return (mPipelineStates[format] = std::move(pipeline)).get();
}

} // namespace ko::render
