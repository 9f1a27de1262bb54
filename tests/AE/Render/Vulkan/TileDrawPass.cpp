/*
 * Draws one test tile with a compute shader and keeps that shader's pass in the calling thread
 * context's device cache. DrawTestTile turns a DrawInfo into Constants, and GetPass finds or
 * creates the TileDrawPass. Set then stores the constants and both textures, and a new command
 * list gets the context's heaps before Dispatch records the work. The overrides describe and bind
 * the same three parameters: constants at 0, the clip at 1 and the target at 2.
 * RegisterTileDrawShader must have stored the "TestTileDraw" shader data before a dispatch needs
 * it.
 */
#include "AE/Render/Vulkan/TileDrawPass.h"

#include "AE/RenderPlugin.h"

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/EmbeddedShaderVariant.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include "kTestTileDrawCompute.h"

#include <stdexcept>

namespace ko::test {
namespace {

// Wraps the pass as a DeviceCache so that it can sit in the thread context's single cache slot and
// live as long as that slot.
class TileDrawCache : public render::DeviceCache {
public:
    explicit TileDrawCache(render::Device& device)
        : mPass(device)
    {
    }

    TileDrawPass mPass;
};

TileDrawPass& GetPass(render::Device& device)
{
    // The slot belongs to the current thread context, so each context builds its own pass on first
    // use.
    OwningPtr<render::DeviceCache>& slot = device.GetCurrentThreadContext().mDeviceCache;
    if (!slot) {
        slot = MakeOwningAs<render::DeviceCache, TileDrawCache>(device);
    }
    auto* cache = dynamic_cast<TileDrawCache*>(slot.get());
    // A slot already filled with another DeviceCache type is not replaced; the call throws and the
    // other cache stays as it was.
    if (!cache) {
        throw std::logic_error("The device cache holds something else");
    }
    return cache->mPass;
}

} // namespace

TileDrawPass::TileDrawPass(render::Device& device)
    : ComputeShaderWrapperBase(device, "TestTileDraw", 8, 8, 1)
    , mConstantsBuffer(device, "TestTileDrawConstants", 256, 16)
{
}

void TileDrawPass::InitRootSignature(render::RootSignature& rootSignature)
{
    // Root parameter slots 0, 1 and 2 come from the order of these calls; SetParameters binds by
    // those same numbers.
    rootSignature.AddRootConstantBufferView(0, render::ShaderVisibility::All);
    rootSignature.AddDescriptorTable(render::DescriptorRangeType::TextureShaderResource, 1, 1, 1,
                                     render::ShaderVisibility::All);
    rootSignature.AddDescriptorTable(render::DescriptorRangeType::TextureUnorderedAccess, 2, 2, 1,
                                     render::ShaderVisibility::All);
}

void TileDrawPass::CollectParametersUsing(ParametersUsing& parametersUsing)
{
    // "Clip" and "Target" must match the names SetParameters uses for the same textures.
    UseTexture(parametersUsing, "Clip", mClip, render::ShaderType::Compute);
    UseUnorderedAccessTexture(parametersUsing, "Target", mTarget, render::ShaderType::Compute);
}

void TileDrawPass::SetParameters(render::GraphicsAndComputeCommandEncoderBase& encoder)
{
    SetRootConstants(encoder, mConstantsBuffer, 0, mConstants);
    SetTexture(encoder, "Clip", 1, mClip);
    SetUnorderedAccessTexture(encoder, "Target", 2, mTarget);
}

// The pointers are only stored, not owned, so both textures must outlive the Dispatch that reads
// them.
void TileDrawPass::Set(const Constants& constants, render::Texture* clip, render::Texture* target)
{
    mConstants = constants;
    mClip = clip;
    mTarget = target;
}

void RegisterTileDrawShader(render::Render& render)
{
    render::EmbeddedShaderVariant variant;
    variant.mCompute = {"main", sizeof(kTestTileDrawCompute), kTestTileDrawCompute};
    render.SetEmbeddedShaderData("TestTileDraw", {variant});
}

void DrawTestTile(OwningPtr<render::CommandList>& listOut, render::Device& device, const DrawInfo& drawInfo,
                  render::Texture& target)
{
    // at throws std::out_of_range when drawInfo has no texture for the source layer.
    const InputClipTexture& clip = drawInfo.mInputTextures.at(kSourceLayer);
    const OutputInfo& output = drawInfo.mOutputInfo;
    TileDrawPass::Constants constants;
    constants.pivot = {output.mPivotX, output.mPivotY};
    constants.size = {output.mOutputWidth, output.mOutputHeight};
    constants.clipOrigin = {clip.mOffsetX, clip.mOffsetY};
    // An empty atlas gives a zero clip size, so the constants hold no clip area.
    constants.clipSize = clip.mAtlasInfo.mIsEmpty ? glm::ivec2(0) : glm::ivec2(clip.mAtlasInfo.mFullSize);
    constants.contentOffset = glm::ivec2(clip.mAtlasInfo.mPartContentOffset);
    // Under MSAA each output pixel is covered by 2 subpixels per axis.
    constants.subpixels = drawInfo.mMSAA ? 2 : 1;

    // The pass is shared by every tile drawn on this context, so Set overwrites the previous
    // tile's constants and textures.
    TileDrawPass& pass = GetPass(device);
    pass.Set(constants, clip.mTexture, &target);
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    // Replaces whatever listOut held with a new list on this context's queue.
    listOut = context.mCommandQueue->CreateCommandList("TestTileDraw");
    listOut->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
    ResourceTransitions transitions(*listOut);
    // Dispatches over the tile's output width and height, not the target's size, which can be
    // larger.
    pass.Dispatch(transitions, output.mOutputWidth, output.mOutputHeight, 1);
}

} // namespace ko::test
