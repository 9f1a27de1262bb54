#pragma once

#include <PluginBase/Render/RenderTypes.h>

namespace ko::render {

class Buffer;
class Texture;

// Records into the command list it came from, between its creation and EndEncoding.
class CommandEncoder {
public:
    CommandEncoder() = default;
    virtual ~CommandEncoder() = default;
    CommandEncoder(const CommandEncoder&) = delete;
    CommandEncoder& operator=(const CommandEncoder&) = delete;

    // Records a transition from the texture's current state and stores the new state in it.
    // Callers transition only on a change.
    virtual void TextureTransitionBarrier(Texture* texture, TextureState newState) = 0;
    // Records a transition of the buffer for the accesses of the source stage before and the
    // destination stage after (stages are used by Vulkan only) and stores the new state in it.
    virtual void BufferTransitionBarrier(Buffer* buffer, BufferState newState, PipelineStage sourceStage,
                                         PipelineStage destinationStage) = 0;
    // Orders earlier unordered-access writes before later accesses without a state change.
    virtual void TextureUnorderedAccessBarrier(Texture* texture) = 0;
    virtual void BufferUnorderedAccessBarrier(Buffer* buffer) = 0;
    // A graphics encoder ends its render pass here, and its attachments take the pass's final states.
    virtual void EndEncoding() = 0;
};

} // namespace ko::render
