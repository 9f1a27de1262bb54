/*
 * Records one tile's draw into a new command list. A per-thread-context Cache holds the composite
 * quad, the compute pass and two ping-pong pairs of working textures, seeds and radiance; the
 * textures are remade only when their sizes change. RecordDraw gets the cache, opens the list and
 * reads the packed parameters. From them it derives the sizes and constants, and binds source and
 * occlusion to both passes. FrameRecorder then runs seeds, each jump-flood step, the cascade
 * levels from the top down and a composite into the destination, each in its own timed marker; in
 * preview only the composite runs.
 */
#include "RecordDraw.h"

#include "DrawSourceQuad.h"
#include "FrameSizes.h"
#include "PackedParameters.h"
#include "RadiancePass.h"

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimedRegion.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>
#include <PluginBase/Version.h>

#include <fmt/format.h>

#include <array>
#include <string>
#include <tuple>
#include <typeinfo>

namespace {

using ko::render::Texture;
using ko::render::TextureState;

// Must match the input positions Plugin.cpp requests: source 0, occlusion 6.
constexpr int32_t kSourceIndex = 0;
constexpr int32_t kOcclusionIndex = 6;

// Stored in the constants' mPass; PassName and RecordPass switch on it, and every value other than
// these three is treated as the composite.
enum Pass : int32_t {
    kPassSeeds = 0,
    kPassJumpFlood = 1,
    kPassCascade = 2,
    kPassComposite = 3,
};

// Linear filtering between texels, the nearest mip, clamped at the edges.
constexpr ko::render::SamplerDescription kLinearClampSampler{
    ko::render::Filter::Linear, ko::render::Filter::Linear, ko::render::Filter::Nearest, 1,
    ko::render::AddressMode::Clamp, ko::render::AddressMode::Clamp, ko::render::AddressMode::Clamp};

// The effect's GPU objects of one device thread context, released in reverse order.
class Cache : public ko::render::DeviceCache {
public:
    ko::OwningPtr<DrawSourceQuad> drawSourceQuad;
    ko::OwningPtr<RadiancePass> radiancePass;
    std::array<ko::OwningPtr<Texture>, 2> seeds;
    std::array<ko::OwningPtr<Texture>, 2> radiance;
    // Sizes the cached textures were made for. Starting at zero, the first frame with nonzero
    // sizes always creates both pairs.
    int32_t seedWidth = 0;
    int32_t seedHeight = 0;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    // Base tile count the radiance pair was made for; a change here alone also remakes it.
    int32_t tiles = 0;
};

Cache& GetCache(ko::render::Device::ThreadContext& context)
{
    // The cache is made lazily on the context's first draw and then lives with the context.
    if (!context.mDeviceCache) {
        context.mDeviceCache = ko::MakeOwningAs<ko::render::DeviceCache, Cache>();
    }
    // If the context already holds some other kind of DeviceCache, the cast yields null and
    // std::bad_cast is thrown.
    auto* cache = dynamic_cast<Cache*>(context.mDeviceCache.get());
    if (!cache) {
        throw std::bad_cast();
    }
    return *cache;
}

ko::OwningPtr<Texture> CreateWorkingTexture(ko::render::Device& device, const std::string& name,
                                            ko::render::Format format, const TextureLayout& layout)
{
    ko::render::TextureDescription description;
    description.dimension = ko::render::TextureDimension::Texture2D;
    description.format = format;
    description.width = layout.width;
    description.height = layout.height;
    // One array slice per tile of the layout, e.g. 4 across and 2 down give 8 slices.
    description.depthOrArraySize = layout.across * layout.down;
    description.isArray = true;
    description.usage = ko::render::TextureUsage::UnorderedAccess;
    return device.CreateTexture(name, description, ko::render::MemoryType::GpuOnly, TextureState::Common);
}

void UpdateTextures(Cache& cache, ko::render::Device& device, const FrameSizes& sizes)
{
    // The seeds depend only on the frame's width and height, the radiance only on the grid and
    // tile count. Both textures of a pair are remade together, so they always share one layout.
    if (std::tie(sizes.width, sizes.height) != std::tie(cache.seedWidth, cache.seedHeight)) {
        for (auto& texture : cache.seeds) {
            texture = CreateWorkingTexture(device, "RC Distance Seeds", ko::render::Format::RGBA32Float, sizes.seeds);
        }
        cache.seedWidth = sizes.width;
        cache.seedHeight = sizes.height;
    }
    if (std::tie(sizes.gridWidth, sizes.gridHeight, sizes.baseTiles) !=
        std::tie(cache.gridWidth, cache.gridHeight, cache.tiles)) {
        for (auto& texture : cache.radiance) {
            texture = CreateWorkingTexture(device, "RC Radiance", ko::render::Format::RGBA16Float, sizes.radiance);
        }
        cache.gridWidth = sizes.gridWidth;
        cache.gridHeight = sizes.gridHeight;
        cache.tiles = sizes.baseTiles;
    }
}

// Records the passes of one tile through one set of constants whose pass fields it moves along.
class FrameRecorder {
public:
    // The constants are copied into mConstants, so Record rewrites the pass, jump and level fields
    // without touching the caller's copy.
    FrameRecorder(ko::render::Device& device, Cache& cache, ko::ResourceTransitions& transitions,
                  const DrawSourceQuadConstants& constants, const ko::OutputInfo& output, Texture* destination)
        : mDevice(device)
        , mCache(cache)
        , mTransitions(transitions)
        , mConstants(constants)
        , mOutput(output)
        , mDestination(destination)
    {
    }

    void Record(const FrameSizes& sizes)
    {
        Texture* cascade0 = mCache.radiance[0].get();
        // Preview records only the composite, which reads whatever seeds[0] and radiance[0]
        // currently hold.
        if (sizes.preview) {
            mConstants.mPass = kPassComposite;
            RunPass(mDestination, mCache.seeds[0].get(), cascade0);
            return;
        }
        mConstants.mPass = kPassSeeds;
        // Seeds are written to seeds[0], which is why the jump-flood loop starts with current at
        // 0.
        RunPass(mCache.seeds[0].get(), mCache.seeds[1].get(), cascade0);

        mConstants.mPass = kPassJumpFlood;
        // current names the seed texture holding the latest result. Each step reads it, writes the
        // other and flips. For example, three steps write 1, 0, 1 and leave current at 1; with no
        // steps the field stays seeds[0].
        int32_t current = 0;
        for (int32_t jump : GetJumpFloodSteps(sizes.width, sizes.height)) {
            mConstants.mJump = jump;
            RunPass(mCache.seeds[1 - current].get(), mCache.seeds[current].get(), cascade0);
            current = 1 - current;
        }
        Texture* field = mCache.seeds[current].get();

        mConstants.mPass = kPassCascade;
        // written names the radiance texture holding the last level. Each level reads it and
        // writes the other. For example, with lastLevel 2, levels 2, 1, 0 write radiance[1], [0],
        // [1], so the composite reads radiance[1].
        int32_t written = 0;
        for (int32_t level = sizes.lastLevel; level >= 0; --level) {
            mConstants.mLevel = level;
            RunPass(mCache.radiance[1 - written].get(), field, mCache.radiance[written].get());
            written = 1 - written;
        }

        mConstants.mPass = kPassComposite;
        RunPass(mDestination, field, mCache.radiance[written].get());
    }

private:
    // While the device times markers, each pass is in a marker named after its kind, the benchmark's
    // per-pass times; otherwise the tile's one marker holds them all.
    std::string PassName() const
    {
        switch (mConstants.mPass) {
        case kPassSeeds:
            return "Seeds";
        case kPassJumpFlood:
            return "Jump flood";
        case kPassCascade:
            // Each level gets its own marker name, e.g. "Cascade level 2", so the level times are
            // kept apart.
            return fmt::format("Cascade level {}", mConstants.mLevel);
        default:
            return "Composite";
        }
    }

    void RunPass(Texture* destination, Texture* field, Texture* cascade)
    {
        // The pass's recording is wrapped in a region named from the current mPass and mLevel, so
        // those fields must be set before RunPass.
        ko::render::RecordTimedRegion(mDevice, mTransitions.GetCommandList(), PassName(),
                                      [&] { RecordPass(destination, field, cascade); });
    }

    void RecordPass(Texture* destination, Texture* field, Texture* cascade)
    {
        if (mConstants.mPass == kPassComposite) {
            DrawSourceQuad& pass = *mCache.drawSourceQuad;
            // The target's earlier contents are not loaded, and its state is given as
            // UnorderedAccess.
            pass.mColorAttachments = {{destination, ko::render::LoadAction::DontCare, TextureState::UnorderedAccess}};
            pass.mDepthAttachment = nullptr;
            pass.mStencilAttachment = nullptr;
            const auto width = static_cast<float>(mOutput.mOutputWidth);
            const auto height = static_cast<float>(mOutput.mOutputHeight);
            // The viewport and scissor span the whole output, with depth running from 0 to 1.
            pass.mViewport = {0.0f, 0.0f, width, height, 0.0f, 1.0f};
            pass.mScissorRect = {0, 0, mOutput.mOutputWidth, mOutput.mOutputHeight};
            pass.SetFieldTexture(field);
            pass.SetCascadeTexture(cascade);
            pass.SetConstants(mConstants);
            // Draws three vertices starting at vertex 0.
            pass.Draw(mTransitions, 0, 3);
            return;
        }
        RadiancePass& pass = *mCache.radiancePass;
        pass.SetSampler(kLinearClampSampler);
        pass.SetFieldTexture(field);
        pass.SetCascadeTexture(cascade);
        pass.SetDestination(destination);
        pass.SetConstants(mConstants);
        const ko::render::TextureDescription& size = destination->mDescription;
        // The dispatch size is taken from the destination itself, so it covers every texel and
        // every array slice of whichever texture is written.
        pass.Dispatch(mTransitions, size.width, size.height, size.depthOrArraySize);
    }

    ko::render::Device& mDevice;
    Cache& mCache;
    ko::ResourceTransitions& mTransitions;
    DrawSourceQuadConstants mConstants;
    const ko::OutputInfo& mOutput;
    Texture* mDestination;
};

} // namespace

void RecordDraw(ko::OwningPtr<ko::render::CommandList>& listOut, ko::render::Device& device,
                const ko::DrawInfo& drawInfo, Texture* destination)
{
    ko::render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    Cache& cache = GetCache(context);
    // Both passes are made once per device context, on its first draw.
    if (!cache.drawSourceQuad) {
        cache.drawSourceQuad = ko::MakeOwning<DrawSourceQuad>(device);
    }
    if (!cache.radiancePass) {
        cache.radiancePass = ko::MakeOwning<RadiancePass>(device);
    }

    // A fresh list is made for every draw and handed back through listOut.
    listOut = context.mCommandQueue->CreateCommandList(GetPluginName());
    // The heaps are set before any pass binds descriptors from them.
    listOut->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
    ko::ResourceTransitions transitions(*listOut);
    ko::render::BeginDebugMarker(transitions, GetPluginName());

    const AllParameters all = ReadAllParameters(ko::GetPackedStruct(drawInfo, "AllParameters"));
    const CppParameters cpp = ReadCppParameters(ko::GetPackedStruct(drawInfo, "CppParameters"));
    const ko::InputClipTexture& source = drawInfo.mInputTextures.at(kSourceIndex);
    const ko::InputClipTexture& occlusion = drawInfo.mInputTextures.at(kOcclusionIndex);

    const ko::OutputInfo& output = drawInfo.mOutputInfo;
    // Sizes come from the output, the MSAA flag, the packed settings and the device's largest
    // texture size; UpdateTextures must run before recording so the cached textures match them.
    const FrameSizes sizes = ComputeFrameSizes(output, drawInfo.mMSAA, cpp, device.mMaxTextureSize);
    UpdateTextures(cache, device, sizes);
    const DrawSourceQuadConstants constants = MakeConstants(sizes, output, all, cpp, source, occlusion);

    DrawSourceQuad& quad = *cache.drawSourceQuad;
    quad.SetSampler(kLinearClampSampler);
    quad.SetSourceTexture(source.mTexture);
    quad.SetOcclusionTexture(occlusion.mTexture);
    // Blending is off, and the factors are set to plain replace as well, so the composite
    // overwrites the destination.
    quad.mPipelineSettings.blendEnable = false;
    quad.mPipelineSettings.srcBlend = ko::render::BlendFactor::One;
    quad.mPipelineSettings.destBlend = ko::render::BlendFactor::Zero;
    quad.mPipelineSettings.blendOp = ko::render::BlendOp::Add;
    quad.mPipelineSettings.srcBlendAlpha = ko::render::BlendFactor::One;
    quad.mPipelineSettings.destBlendAlpha = ko::render::BlendFactor::Zero;
    quad.mPipelineSettings.blendOpAlpha = ko::render::BlendOp::Add;
    // Source and occlusion are bound once per draw; the per-pass textures, sampler and constants
    // are set in RecordPass.
    cache.radiancePass->SetSourceTexture(source.mTexture);
    cache.radiancePass->SetOcclusionTexture(occlusion.mTexture);

    FrameRecorder(device, cache, transitions, constants, output, destination).Record(sizes);
    // Closes the marker opened under the plug-in's name before the passes.
    ko::render::EndDebugMarker(transitions);
}
