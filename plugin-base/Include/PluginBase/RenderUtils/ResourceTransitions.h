#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>

#include <string>
#include <unordered_map>

namespace ko::render {
class Buffer;
class CommandList;
class CopyCommandEncoder;
class Texture;
} // namespace ko::render

namespace ko {

// The transition context of one command list while it is recorded: brings resources into the states
// the next pass needs. Barriers are gathered on one copy encoder, opened on demand, which Finish ends
// so that a pass's own encoder can open after it. Made by the recording caller and destroyed before
// the list is executed.
class ResourceTransitions {
public:
    explicit ResourceTransitions(render::CommandList& commandList);
    ResourceTransitions(const ResourceTransitions&) = delete;
    ResourceTransitions& operator=(const ResourceTransitions&) = delete;

    // A barrier when the state changes; for unordered access an unordered-access barrier even
    // without a change, so that successive writes are ordered.
    void TransitionTexture(render::Texture* texture, render::TextureState state);
    // The same for a buffer that the given stage will use next. A buffer read as GenericRead may be
    // read by anything afterwards, so its destination stage is AllCommands.
    void TransitionBuffer(render::Buffer* buffer, render::BufferState state, render::PipelineStage stage);
    // Ends and releases the copy encoder, if one is open.
    void Finish();

    render::CommandList& GetCommandList() const { return mCommandList; }

private:
    render::CopyCommandEncoder& GetEncoder();

    render::CommandList& mCommandList;
    // The destination stage of each buffer's latest transition through this context, the source
    // stage of its next one.
    std::unordered_map<render::Buffer*, render::PipelineStage> mLastStages;
    OwningPtr<render::CopyCommandEncoder> mCopyEncoder;
};

} // namespace ko

namespace ko::render {

// A named region of the transition context's command list in GPU debugging tools.
void BeginDebugMarker(ResourceTransitions& transitions, const std::string& name);
void EndDebugMarker(ResourceTransitions& transitions);

} // namespace ko::render
