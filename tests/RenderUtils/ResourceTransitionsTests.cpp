/*
 * Checks how ResourceTransitions records barriers on the fixture's recording command list. A
 * barrier is added only when a resource's state changes or unordered access repeats. The first
 * barrier opens a copy encoder, which Finish ends, and debug markers go straight to the list. Each
 * test reads back the list's recorded command strings.
 */
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include "RenderUtils/RenderUtilsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ResourceTransitionsTest : public test::RenderUtilsTest {
protected:
    // Built on the base fixture's list, which exists before the derived class's members
    // initialize; every barrier goes into that list.
    ResourceTransitions transitions{*list};
};

TEST_F(ResourceTransitionsTest, TexturesGetABarrierOnlyWhenTheirStateChangesOrForRepeatedUnorderedAccess)
{
    Texture* sampled = MakeTexture("Sampled", TextureState::ShaderResource);
    Texture* storage = MakeTexture("Storage", TextureState::UnorderedAccess);
    Texture* target = MakeTexture("Target", TextureState::Common);

    transitions.TransitionTexture(sampled, TextureState::ShaderResource);
    EXPECT_THAT(Commands(*list), IsEmpty()) << "no barrier, and no encoder opened for it";

    transitions.TransitionTexture(storage, TextureState::UnorderedAccess);
    transitions.TransitionTexture(target, TextureState::RenderTarget);
    // A repeated request for the state the texture already holds adds nothing.
    transitions.TransitionTexture(target, TextureState::RenderTarget);
    transitions.Finish();
    // Finishing twice ends the encoder once, so only one EndEncoding is expected.
    transitions.Finish();
    EXPECT_THAT(Commands(*list), ElementsAre("BeginCopy", "TextureUnorderedAccessBarrier Storage",
                                             "TextureTransitionBarrier Target 0 4", "EndEncoding"));
    // The texture's tracked state follows its barrier, which is why the repeated RenderTarget
    // request added nothing.
    EXPECT_EQ(target->mCurrentState, TextureState::RenderTarget);

    transitions.TransitionTexture(sampled, TextureState::UnorderedAccess);
    // The four earlier commands, a new BeginCopy and the new barrier make six, with BeginCopy at
    // index 4.
    EXPECT_EQ(Commands(*list).size(), 6u) << "a barrier after Finish opens a new encoder";
    EXPECT_EQ(Commands(*list)[4], "BeginCopy");
}

TEST_F(ResourceTransitionsTest, BufferStagesFollowTheBuffersLatestTransition)
{
    Buffer* vertices = MakeBuffer("Vertices", 64, {BufferUsage::Vertex});
    Buffer* fresh = MakeBuffer("Fresh", 64, {BufferUsage::Storage});

    transitions.TransitionBuffer(vertices, BufferState::GenericRead, PipelineStage::VertexInput);
    // Staying in GenericRead with only a different stage records no barrier. Each later barrier
    // starts from the values the previous one ended with. The repeated UnorderedAccess request
    // gives an unordered-access barrier instead of a transition.
    transitions.TransitionBuffer(vertices, BufferState::GenericRead, PipelineStage::FragmentShader);
    transitions.TransitionBuffer(vertices, BufferState::UnorderedAccess, PipelineStage::ComputeShader);
    transitions.TransitionBuffer(vertices, BufferState::UnorderedAccess, PipelineStage::ComputeShader);
    transitions.TransitionBuffer(vertices, BufferState::CopySource, PipelineStage::Transfer);
    // A buffer never transitioned starts from the same first values Vertices did.
    transitions.TransitionBuffer(fresh, BufferState::UnorderedAccess, PipelineStage::ComputeShader);
    EXPECT_THAT(Commands(*list), ElementsAre("BeginCopy", "BufferTransitionBarrier Vertices 0 3 0 16",
                                             "BufferTransitionBarrier Vertices 3 5 16 11",
                                             "BufferUnorderedAccessBarrier Vertices",
                                             "BufferTransitionBarrier Vertices 5 2 11 12",
                                             "BufferTransitionBarrier Fresh 0 5 0 11"));
}

TEST_F(ResourceTransitionsTest, DebugMarkersGoToTheCommandList)
{
    BeginDebugMarker(transitions, "Lighting");
    EndDebugMarker(transitions);
    EXPECT_THAT(Commands(*list), ElementsAre("PushDebugMarker Lighting", "PopDebugMarker"));
}

TEST_F(ResourceTransitionsTest, AnOpenEncoderIsReleasedWithoutEnding)
{
    {
        // Destroyed with its encoder still open, so only the begin and the barrier are recorded,
        // with no EndEncoding.
        ResourceTransitions abandoned(*list);
        abandoned.TransitionTexture(MakeTexture("Texture", TextureState::Common), TextureState::CopyDest);
    }
    EXPECT_THAT(Commands(*list), ElementsAre("BeginCopy", "TextureTransitionBarrier Texture 0 7"));
}

} // namespace
} // namespace ko
