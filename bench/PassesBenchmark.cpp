/*
 * Times the effect's GPU passes for one frame case under Google Benchmark on an offscreen Vulkan
 * device. BenchmarkPasses builds the draw once: it paints the scene on the host, uploads it as the
 * source layer, packs the parameters, and derives the tile geometry and an 8-bit target from the
 * frame. Each iteration records the draw into a fresh command list, submits it and blocks until
 * the queue finishes, so an iteration's time includes the GPU work. Pass times and peak GPU memory
 * are reported after the loop, and any std::exception turns the run into a skipped one.
 */
#include "PassesBenchmark.h"

#include "PassTimes.h"
#include "Scene.h"

#include "Effect/EffectParameters.h"

#include "RecordDraw.h"

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/DrawInfo.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>
#include <PluginBase/Render/Texture.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace glimmerhold::bench {
namespace {

using ko::render::Format;

// Parameter positions of the source and occlusion layers.
constexpr int32_t kSourceIndex = 0;
// The occlusion index goes to GetTextures in its own list and is never passed to Update, so it
// gets no uploaded image.
constexpr int32_t kOcclusionIndex = 6;

// The layers as the framework hands them to the effect: the scene in a float atlas, clamped at its
// edges, and the placeholder for the occlusion layer, which has no pixels.
std::unordered_map<int32_t, ko::InputClipTexture> UploadLayers(ko::render::Device& device, const host::Image& scene)
{
    std::vector<std::array<float, 4>> pixels = ToRgba(scene);
    ko::ImageInfo image;
    image.mWidth = scene.mWidth;
    image.mHeight = scene.mHeight;
    // Four 32-bit floats make 16 bytes per pixel with no row padding, so a 1920-wide scene gives
    // 30720 row bytes.
    image.mRowBytes = scene.mWidth * static_cast<int32_t>(sizeof(pixels[0]));
    image.mPixelChannels = ko::PixelChannels::RGBA;
    image.mChannelFormat = ko::ChannelFormat::F32;
    image.mPreMultiplication = ko::Premultiplication::UnPreMultiplied;
    // image.mPixels points into the local vector, so Update must run before pixels is destroyed at
    // the return.
    image.mPixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    ko::ClipsTextures& clips = ko::GetClipsTextures(device);
    clips.Update(kSourceIndex, "ClipSource", 0, 1, image, {Format::RGBA32Float, 1});
    return clips.GetTextures({kSourceIndex}, {kOcclusionIndex}, Format::RGBA32Float);
}

// The geometry of the frame's one tile, as the tiled drawing gives it to the effect: with
// anti-aliasing the tile and its scale double.
ko::OutputInfo TileGeometry(const FrameCase& frame, bool antiAliasing)
{
    // With anti-aliasing, a 1920 x 1080 frame gets a 3840 x 2160 output at scale 2, while the full
    // size stays 1920 x 1080.
    const int32_t factor = antiAliasing ? 2 : 1;
    ko::OutputInfo output;
    output.mFullWidth = frame.mWidth;
    output.mFullHeight = frame.mHeight;
    output.mScaleX = static_cast<float>(factor);
    output.mScaleY = static_cast<float>(factor);
    output.mOutputWidth = factor * frame.mWidth;
    output.mOutputHeight = factor * frame.mHeight;
    output.mNativeOrigin = 1;
    return output;
}

// The plug-in render target the effect draws an 8-bit output's tile into.
ko::OwningPtr<ko::render::Texture> MakeTarget(ko::render::Device& device, const ko::OutputInfo& output)
{
    ko::render::TextureDescription description;
    description.format = Format::RGBA8Unorm;
    description.width = output.mOutputWidth;
    description.height = output.mOutputHeight;
    description.usage = ko::render::TextureUsage::RenderTargetUnorderedAccess;
    return device.CreateTexture("PluginTarget", description, ko::render::MemoryType::GpuOnly,
                                ko::render::TextureState::Common);
}

void DrawTile(ko::render::Device& device, const ko::DrawInfo& drawInfo, ko::render::Texture& target)
{
    ko::OwningPtr<ko::render::CommandList> list;
    RecordDraw(list, device, drawInfo, &target);
    // Waiting on the queue's result makes each call finish its GPU work before it returns, so the
    // next draw never overlaps it and the timing covers the whole draw.
    device.GetCurrentThreadContext().mCommandQueue->Execute(list.get())->Wait();
}

} // namespace

void BenchmarkPasses(benchmark::State& state, const FrameCase& frame)
{
    try {
        const ko::OwningPtr<ko::render::Render> render =
            ko::render::Render::Create(ko::render::kRenderTypeVulkan, 0, ko::render::kPresentationOffscreen);
        ko::render::Device& device = *render->GetAnyDevice();
        // The guard keeps the device current on this thread for the whole benchmark; DrawTile
        // reads the command queue from this thread's context.
        const ko::render::CurrentThreadContextGuard context(device, ko::render::kContextKindHighQuality);

        ko::test::EffectParameters parameters;
        parameters.workingResolution = frame.mResolutionIndex;
        // drawInfo.mParameters points into packed, so packed must outlive every draw below.
        const ko::test::PackedEffectParameters packed(parameters);
        ko::DrawInfo drawInfo;
        drawInfo.mParameters = &packed.GetTable();
        drawInfo.mInputTextures = UploadLayers(device, DrawScene(frame.mWidth, frame.mHeight));
        drawInfo.mMSAA = parameters.antiAliasing;
        drawInfo.mOutputInfo = TileGeometry(frame, parameters.antiAliasing);
        const ko::OwningPtr<ko::render::Texture> target = MakeTarget(device, drawInfo.mOutputInfo);

        // One untimed draw before StartPassTimes keeps first-use costs out of the measured passes.
        DrawTile(device, drawInfo, *target);
        StartPassTimes(device);
        for (auto _ : state) {
            DrawTile(device, drawInfo, *target);
        }
        ReportPassTimes(state, device);
        ReportPeakGpuMemory(state, device);
    } catch (const std::exception& error) {
        // A failure anywhere, including device creation, marks the run as skipped with the error
        // message instead of ending the process.
        state.SkipWithError(error.what());
    }
}

} // namespace glimmerhold::bench
