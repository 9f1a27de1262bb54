#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <unordered_map>

namespace ko::render {

class Device;
class GraphicsPipelineState;
class RenderPass;

// One fixed full-screen pass drawn into targets of varying formats: per render-target format it
// makes, on first request, the render pass and the graphics pipeline state, and keeps them for its
// lifetime. The creator keeps the root signature and shaders of the pipeline description alive at
// least as long. Used by one thread; not locked.
class FormatPipelineCache {
public:
    FormatPipelineCache(Device& device, std::string name, const GraphicsPipelineStateDescription& pipelineDescription,
                        const RenderPassDescription& renderPassDescription);

    // "{name}Pass_{format}": the render-pass description with the format as its first colour attachment's.
    RenderPass* GetRenderPass(Format format);
    // "{name}_{format}": the pipeline description built for that format's render pass.
    GraphicsPipelineState* GetPipelineState(Format format);

private:
    Device& mDevice;
    const std::string mName;
    const GraphicsPipelineStateDescription mPipelineDescription;
    const RenderPassDescription mRenderPassDescription;
    std::unordered_map<Format, OwningPtr<GraphicsPipelineState>> mPipelineStates;
    std::unordered_map<Format, OwningPtr<RenderPass>> mRenderPasses;
};

} // namespace ko::render
