/*
 * Records resource barriers for one command list on a copy command encoder, which is created on
 * the first barrier and ended by Finish. A texture or buffer gets a transition barrier only when
 * its current state differs from the requested one. A repeated request for unordered access gets
 * an unordered-access barrier instead. For buffers, the destination stage of each transition is
 * kept per buffer and becomes the source stage of that buffer's next transition.
 */
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/Texture.h>

namespace ko {

ResourceTransitions::ResourceTransitions(render::CommandList& commandList)
    : mCommandList(commandList)
{
}

void ResourceTransitions::TransitionTexture(render::Texture* texture, render::TextureState state)
{
    if (state != texture->mCurrentState) {
        GetEncoder().TextureTransitionBarrier(texture, state);
    } else if (state == render::TextureState::UnorderedAccess) {
        GetEncoder().TextureUnorderedAccessBarrier(texture);
    }
}

void ResourceTransitions::TransitionBuffer(render::Buffer* buffer, render::BufferState state,
                                           render::PipelineStage stage)
{
    // Generic reads wait on all commands, whatever stage the caller named; other states use the
    // given stage.
    const render::PipelineStage destinationStage =
        state == render::BufferState::GenericRead ? render::PipelineStage::AllCommands : stage;
    if (state != buffer->mCurrentState) {
        const auto last = mLastStages.find(buffer);
        // A buffer this object has not transitioned yet starts from TopOfPipe.
        const render::PipelineStage sourceStage =
            last != mLastStages.end() ? last->second : render::PipelineStage::TopOfPipe;
        GetEncoder().BufferTransitionBarrier(buffer, state, sourceStage, destinationStage);
        // Remembered so the next transition of this buffer waits on the stage recorded here.
        mLastStages[buffer] = destinationStage;
    } else if (state == render::BufferState::UnorderedAccess) {
        GetEncoder().BufferUnorderedAccessBarrier(buffer);
    }
}

void ResourceTransitions::Finish()
{
    if (mCopyEncoder) {
        mCopyEncoder->EndEncoding();
        // Cleared so that a later barrier makes GetEncoder open a fresh encoder.
        mCopyEncoder.reset();
    }
}

render::CopyCommandEncoder& ResourceTransitions::GetEncoder()
{
    if (!mCopyEncoder) {
        mCopyEncoder = mCommandList.CreateCopyCommandEncoder();
    }
    return *mCopyEncoder;
}

} // namespace ko

namespace ko::render {

void BeginDebugMarker(ResourceTransitions& transitions, const std::string& name)
{
    // Debug markers go straight onto the command list, not through the copy encoder.
    transitions.GetCommandList().PushDebugMarker(name);
}

void EndDebugMarker(ResourceTransitions& transitions)
{
    transitions.GetCommandList().PopDebugMarker();
}

} // namespace ko::render
