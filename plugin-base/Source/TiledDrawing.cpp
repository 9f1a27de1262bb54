/*
 * Draws a plug-in's frame into the host's output image in tiles no larger than the device's
 * maximum texture size, halved on each axis when MSAA doubles the drawing. DrawTiledToOutput walks
 * the tiles and has the plug-in draw each one, either into an output-format target or into a
 * plug-in-format target that a full-screen pass then converts. It then copies the result through a
 * read-back buffer into the image. Targets, views, the copy helper and the conversion passes live
 * in an OutputResources slot of the device's render utilities and are made only when missing. Each
 * tile's command list is executed and waited on before the next is recorded, so tiles reuse those
 * shared resources one at a time.
 */
#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/DrawInfo.h>
#include <PluginBase/Exception.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/FormatPipelineCache.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimedRegion.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace ko {
namespace {

using render::Format;
using render::Texture;
using render::TextureState;

constexpr auto kOutputTargetName = "PluginBaseOutputRenderTarget";
constexpr auto kPluginTargetName = "PluginBasePluginRenderTarget";
// Byte size of the conversion pass's constant buffer; the pass writes two floats into it.
constexpr auto kConverterConstantsSize = 256;

// These values index both kConvertModes and OutputResources::mConvertPasses, so their order must
// match.
enum ConvertMode : std::size_t {
    kConvertNone = 0,
    kConvertUnmultiply = 1,
};

struct ConvertModeNames {
    const char* mShader;
    const char* mName;
};

// Each entry holds the embedded shader's name, then the name given to the root signature and the
// pipeline cache.
constexpr std::array<ConvertModeNames, 2> kConvertModes{{
    {"ConvertNone", "None"},
    {"ConvertUnmultiply", "Unmultiply"},
}};

// The full-screen pass that turns the plug-in's target into the output target; members are made
// when missing, so a pass whose making failed half-way is completed by the next call.
struct ConvertPass {
    OwningPtr<render::ShaderLibrary> mLibrary;
    OwningPtr<render::Shader> mVertexShader;
    OwningPtr<render::Shader> mPixelShader;
    OwningPtr<render::DescriptorRange> mSourceRange;
    OwningPtr<render::RootSignature> mRootSignature;
    OwningPtr<render::Buffer> mConstants;
    // Pipeline states per render-target format, built from the root signature and shaders above.
    std::unique_ptr<render::FormatPipelineCache> mPipelines;
};

using TargetTable = std::unordered_map<Format, OwningPtr<Texture>>;

// What the tiled drawing keeps in a device thread context; targets only grow.
struct OutputResources {
    // One target per format, reused across calls while it is large enough.
    TargetTable mOutputTargets;
    TargetTable mPluginTargets;
    // One render-target descriptor for the clear and one for the conversion; each is rewritten
    // every time it is used.
    OwningPtr<render::DescriptorRange> mDrawTargetView;
    OwningPtr<render::DescriptorRange> mConvertTargetView;
    std::unique_ptr<CopyFromTextureToBuffer> mCopy;
    // One pass per convert mode, indexed by ConvertMode.
    std::array<ConvertPass, kConvertModes.size()> mConvertPasses;
};

Format GetOutputTargetFormat(ChannelFormat format)
{
    // U16 and I16 both map to a 16-bit unorm target. A value outside the enumerators falls through
    // to the failure.
    switch (format) {
    case ChannelFormat::U8:
        return Format::RGBA8Unorm;
    case ChannelFormat::U16:
    case ChannelFormat::I16:
        return Format::RGBA16Unorm;
    case ChannelFormat::F16:
        return Format::RGBA16Float;
    case ChannelFormat::F32:
        return Format::RGBA32Float;
    }
    KO_FAIL("Failed to get a render format for the channel format of {}", static_cast<int32_t>(format));
}

OutputResources& GetOutputResources(render::Device& device)
{
    return device.GetRenderUtilities().GetSlot<OutputResources>([] { return MakeOwning<OutputResources>(); });
}

OwningPtr<render::DescriptorRange>& EnsureRange(OwningPtr<render::DescriptorRange>& range,
                                               render::DescriptorHeap& heap)
{
    // Allocates one descriptor on first use and keeps it afterwards.
    if (!range) {
        range = heap.GetDescriptorRange(1);
    }
    return range;
}

// The table's target of the format, made again when missing or smaller than width x height.
Texture& EnsureTarget(render::Device& device, TargetTable& table, const char* name, Format format, int32_t width,
                      int32_t height)
{
    // operator[] inserts an empty entry for a new format, and the check below then fills it.
    OwningPtr<Texture>& target = table[format];
    if (!target || target->mDescription.width < width || target->mDescription.height < height) {
        render::TextureDescription description;
        description.dimension = render::TextureDimension::Texture2D;
        description.format = format;
        description.width = width;
        description.height = height;
        description.usage = render::TextureUsage::RenderTargetUnorderedAccess;
        // The old texture is released before the new one is made, so the two are never held at
        // once. If creation throws, the entry stays empty and the next call tries again.
        target.reset();
        target = device.CreateTexture(name, description, render::MemoryType::GpuOnly, TextureState::Common);
    }
    return *target;
}

ConvertPass& GetConvertPass(render::Device& device, OutputResources& resources, bool unmultiply)
{
    // unmultiply picks the pass and its shader, so the two modes keep separate pipelines and
    // constants.
    const ConvertMode mode = unmultiply ? kConvertUnmultiply : kConvertNone;
    const ConvertModeNames& names = kConvertModes[mode];
    ConvertPass& pass = resources.mConvertPasses[mode];
    // Each step is skipped when its member already exists. They run in dependency order: library,
    // shaders, root signature, constants, then the pipelines that use the root signature and
    // shaders.
    if (!pass.mLibrary) {
        pass.mLibrary = device.CreateShaderLibraryFromEmbeddedData(names.mShader, {});
    }
    if (!pass.mVertexShader) {
        pass.mVertexShader = pass.mLibrary->GetShader(render::ShaderType::Vertex);
    }
    if (!pass.mPixelShader) {
        pass.mPixelShader = pass.mLibrary->GetShader(render::ShaderType::Pixel);
    }
    EnsureRange(pass.mSourceRange, *device.GetCurrentThreadContext().mResourceHeap);
    if (!pass.mRootSignature) {
        // Built in a local and moved in only when complete, so a failure while adding parameters
        // leaves the member empty for the next call to rebuild.
        OwningPtr<render::RootSignature> rootSignature = device.CreateRootSignature(names.mName);
        // Slot 0 takes the constant buffer and slot 1 a texture descriptor table for the pixel
        // shader; RecordConversion binds them by these slot numbers.
        rootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
        rootSignature->AddDescriptorTable(render::DescriptorRangeType::TextureShaderResource, 1, 1, 1,
                                          render::ShaderVisibility::Pixel);
        pass.mRootSignature = std::move(rootSignature);
    }
    if (!pass.mConstants) {
        pass.mConstants = device.CreateBuffer("CoverterConstants", kConverterConstantsSize, render::MemoryType::Upload,
                                              {render::BufferUsage::Uniform}, render::BufferState::GenericRead,
                                              render::BufferFlags::None);
    }
    if (!pass.mPipelines) {
        render::GraphicsPipelineStateDescription pipeline;
        pipeline.mRootSignature = pass.mRootSignature.get();
        pipeline.mVertexShader = pass.mVertexShader.get();
        pipeline.mPixelShader = pass.mPixelShader.get();
        // With a triangle strip, the four vertices drawn in RecordConversion form two triangles,
        // with no vertex buffer bound.
        pipeline.primitiveTopology = render::PrimitiveTopology::TriangleStrip;
        render::RenderPassDescription renderPass;
        renderPass.colorAttachmentsCount = 1;
        // The pass leaves its colour target in the render-target state.
        renderPass.colorAttachments[0].finalState = TextureState::RenderTarget;
        pass.mPipelines = std::make_unique<render::FormatPipelineCache>(device, names.mName, pipeline, renderPass);
    }
    return pass;
}

void TransitionTextures(render::CommandList& list, std::initializer_list<std::pair<Texture*, TextureState>> textures)
{
    // Barriers are recorded through a copy encoder, one per pair in the given order, and the
    // encoder is ended at once.
    OwningPtr<render::CopyCommandEncoder> encoder = list.CreateCopyCommandEncoder();
    for (const auto& [texture, state] : textures) {
        encoder->TextureTransitionBarrier(texture, state);
    }
    encoder->EndEncoding();
}

// What a plug-in that records nothing draws: its target cleared.
OwningPtr<render::CommandList> RecordClear(render::Device& device, OutputResources& resources, Texture& target)
{
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    // This list is the one DrawTile returns, so the conversion and the output copy are later
    // recorded into it as well.
    OwningPtr<render::CommandList> list = context.mCommandQueue->CreateCommandList("DefaultMainDraw");
    list->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
    render::DescriptorRange* view = EnsureRange(resources.mDrawTargetView, *context.mRenderTargetHeap).get();
    device.CreateRenderTargetView(view, 0, &target);
    TransitionTextures(*list, {{&target, TextureState::RenderTarget}});
    const render::TextureDescription& size = target.mDescription;
    // Begins and ends a pass with the clear render pass for the target's format, over the whole
    // texture and with no draws.
    OwningPtr<render::GraphicsCommandEncoder> encoder = list->CreateGraphicsCommandEncoder(
        {device.GetRenderUtilities().GetClearRenderPass(device, size.format), static_cast<uint32_t>(size.width),
         static_cast<uint32_t>(size.height), view});
    encoder->EndEncoding();
    return list;
}

// Converts the drawn area of the plug-in's target into the output target.
void RecordConversion(render::Device& device, OutputResources& resources, render::CommandList& list,
                      const OutputInfo& tile, Texture& source, Texture& outputTarget, bool unmultiply)
{
    // Before the pass, the source must be readable by the pixel shader and the output must be a
    // render target.
    TransitionTextures(list, {{&outputTarget, TextureState::RenderTarget}, {&source, TextureState::ShaderResource}});
    ConvertPass& pass = GetConvertPass(device, resources, unmultiply);
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    render::DescriptorRange* view = EnsureRange(resources.mConvertTargetView, *context.mRenderTargetHeap).get();
    device.CreateRenderTargetView(view, 0, &outputTarget);
    const render::TextureDescription& size = outputTarget.mDescription;
    OwningPtr<render::GraphicsCommandEncoder> encoder = list.CreateGraphicsCommandEncoder(
        {pass.mPipelines->GetRenderPass(size.format), static_cast<uint32_t>(size.width),
         static_cast<uint32_t>(size.height), view});
    // The drawn size, already doubled under MSAA, bounds the viewport and becomes the shader's
    // constants; the scissor covers the whole target.
    const std::array<float, 2> drawnSize{static_cast<float>(tile.mOutputWidth), static_cast<float>(tile.mOutputHeight)};
    encoder->SetViewport({0.0f, 0.0f, drawnSize[0], drawnSize[1], 0.0f, 1.0f});
    encoder->SetScissorRect({0, 0, size.width, size.height});
    encoder->SetRootSignature(pass.mRootSignature.get());
    encoder->SetPipelineState(pass.mPipelines->GetPipelineState(size.format));
    // One constant buffer serves every tile. DrawTiledToOutput waits on each list, so this write
    // never lands while an earlier tile still reads the buffer.
    std::memcpy(pass.mConstants->Map(0, 0), drawnSize.data(), sizeof(drawnSize));
    pass.mConstants->Unmap();
    encoder->SetRootConstantBufferView(0, pass.mConstants.get(), 0);
    // The source view is written into the pass's single descriptor before the table is bound.
    device.CreateTextureView(pass.mSourceRange.get(), 0, &source);
    encoder->SetRootDescriptorTable(1, pass.mSourceRange.get(), 0);
    encoder->Draw(0, 4);
    encoder->EndEncoding();
    TransitionTextures(list, {{&outputTarget, TextureState::RenderTarget}});
}

// The command list holding the plug-in's drawing of one tile and, unless the plug-in draws straight
// into the output target, its conversion into it.
OwningPtr<render::CommandList> DrawTile(PluginBaseCommon& plugin, render::Device& device, OutputResources& resources,
                                        const DrawInfo& tile, Texture& outputTarget, Format pluginFormat,
                                        bool unmultiply)
{
    // Conversion is needed when the plug-in draws in another format or the output wants
    // unpremultiplied colour. Otherwise the plug-in draws straight into the output target.
    const bool needConvert = pluginFormat != outputTarget.mDescription.format || unmultiply;
    // The plug-in target is sized like the whole output target, not like the tile.
    Texture& target = needConvert ? EnsureTarget(device, resources.mPluginTargets, kPluginTargetName, pluginFormat,
                                                 outputTarget.mDescription.width, outputTarget.mDescription.height)
                                  : outputTarget;
    OwningPtr<render::CommandList> list;
    // The plug-in may leave list empty when it records nothing, and the target is then cleared
    // instead.
    plugin.Draw(list, device, tile, target);
    if (!list) {
        list = RecordClear(device, resources, target);
    }
    if (needConvert) {
        // The conversion is appended to the list that holds the drawing, so it runs after it.
        render::RecordTimedRegion(device, *list, "Output conversion", [&] {
            RecordConversion(device, resources, *list, tile.mOutputInfo, target, outputTarget, unmultiply);
        });
    }
    return list;
}

int32_t CeilDiv(int32_t value, int32_t divisor)
{
    // The 64-bit sum cannot overflow near the int32 limit; e.g. 10000 over 8192 gives 2. At its
    // only call the divisor is tileEdge, already checked to be at least 1.
    return static_cast<int32_t>((int64_t{value} + divisor - 1) / divisor);
}

// The read-back layout of a tile; its byte count must fit the layout's 32 bits.
render::Footprint TileFootprint(int32_t width, int32_t height, int32_t bytesPerPixel)
{
    // Rows are tightly packed. For example, 8192 x 8192 at 16 bytes is 1073741824 bytes and fits,
    // while 16384 x 16384 at 16 bytes exceeds the 32-bit limit.
    const uint64_t rowBytes = uint64_t(bytesPerPixel) * uint64_t(width);
    const uint64_t totalBytes = rowBytes * uint64_t(height);
    if (totalBytes > std::numeric_limits<uint32_t>::max()) {
        KO_FAIL("A tile of {} x {} pixels of {} bytes is too large to read back", width, height, bytesPerPixel);
    }
    return {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, static_cast<uint32_t>(rowBytes),
            static_cast<uint32_t>(totalBytes)};
}

// The output's rows must hold its width, so that no tile's row reaches into the next row.
void CheckOutputImage(const ImageInfo& output, int32_t bytesPerPixel)
{
    if (!output.mPixels) {
        KO_FAIL("The output image has no pixels");
    }
    // Widened to 64 bits before multiplying; e.g. 100 pixels of 4 bytes need rows of at least 400
    // bytes.
    if (int64_t{output.mRowBytes} < int64_t{output.mWidth} * bytesPerPixel) {
        KO_FAIL("The output's rows of {} bytes cannot hold {} pixels of {} bytes", output.mRowBytes, output.mWidth,
                bytesPerPixel);
    }
}

} // namespace

void PluginBaseCommon::DrawTiledToOutput(render::Device& device, const DrawInfo& drawInfo, const ImageInfo& output)
{
    const bool msaa = drawInfo.mMSAA;
    // Under MSAA each tile is drawn at twice its size on each axis, so a tile edge is half the
    // device limit.
    const int32_t factor = msaa ? 2 : 1;
    const bool unmultiply = output.mPreMultiplication == Premultiplication::UnPreMultiplied;
    const Format outputFormat = GetOutputTargetFormat(output.mChannelFormat);
    const int32_t width = drawInfo.mOutputInfo.mOutputWidth;
    const int32_t height = drawInfo.mOutputInfo.mOutputHeight;
    // For example, a limit of 16384 with MSAA gives tiles of at most 8192 pixels a side.
    const int32_t tileEdge = device.mMaxTextureSize / factor;
    // This check comes before the empty-size return, so an invalid limit fails even when nothing
    // is drawn.
    if (tileEdge < 1) {
        KO_FAIL("Invalid max texture size");
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    const int32_t bytesPerPixel = GetChannelSize(output.mChannelFormat) * GetChannelsCount(output.mPixelChannels);
    // The drawing may be smaller than the output image but never larger, because each tile is
    // written at its pixel position in the image.
    if (width > output.mWidth || height > output.mHeight) {
        KO_FAIL("The drawing of {} x {} pixels does not fit the output of {} x {}", width, height, output.mWidth,
                output.mHeight);
    }
    CheckOutputImage(output, bytesPerPixel);

    const int32_t columns = CeilDiv(width, tileEdge);
    const int32_t rows = CeilDiv(height, tileEdge);
    const Format pluginFormat = GetPluginRenderTargetFormat(output.mPixelChannels, output.mChannelFormat, tileEdge);
    OutputResources& resources = GetOutputResources(device);
    // With a single column (or row) the target needs only the drawing's size on that axis,
    // otherwise a full tile edge, in both cases times the factor. For example, width 10000 with
    // edge 8192 gives 2 columns and a target width of 8192 times the factor.
    Texture& outputTarget = EnsureTarget(device, resources.mOutputTargets, kOutputTargetName, outputFormat,
                                         factor * (columns < 2 ? width : tileEdge),
                                         factor * (rows < 2 ? height : tileEdge));
    if (!resources.mCopy) {
        resources.mCopy = std::make_unique<CopyFromTextureToBuffer>(device, "CopyUtil");
    }
    CopyFromTextureToBuffer& copy = *resources.mCopy;
    render::CommandQueue& queue = *device.GetCurrentThreadContext().mCommandQueue;

    // Tiles go column by column, top to bottom within each column. All but the last tile in each
    // direction have a full edge, e.g. width 10000 with edge 8192 gives widths 8192 and 1808.
    for (int32_t column = 0; column < columns; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t x0 = column * tileEdge;
            const int32_t y0 = row * tileEdge;
            const int32_t tileWidth = column + 1 < columns ? tileEdge : width - x0;
            const int32_t tileHeight = row + 1 < rows ? tileEdge : height - y0;

            // Each tile gets a copy of the draw info whose pivot is shifted by the tile's origin
            // and whose output size is the tile's. Under MSAA the pivot, size and scale are then
            // all doubled.
            DrawInfo tile = drawInfo;
            OutputInfo& geometry = tile.mOutputInfo;
            geometry.mPivotX += x0;
            geometry.mPivotY += y0;
            geometry.mOutputWidth = tileWidth;
            geometry.mOutputHeight = tileHeight;
            if (msaa) {
                geometry.mPivotX *= 2;
                geometry.mPivotY *= 2;
                geometry.mOutputWidth *= 2;
                geometry.mOutputHeight *= 2;
                geometry.mScaleX *= 2.0f;
                geometry.mScaleY *= 2.0f;
            }

            OwningPtr<render::CommandList> list =
                DrawTile(*this, device, resources, tile, outputTarget, pluginFormat, unmultiply);
            // The footprint uses the tile's size in output pixels, not the doubled drawing size.
            const render::Footprint footprint = TileFootprint(tileWidth, tileHeight, bytesPerPixel);
            copy.EnsureBuffer(footprint);
            render::RecordTimedRegion(device, *list, "Output copy", [&] {
                // Reads the tile from the output target's top-left corner using the output's
                // channel layout and colour space. The target is expected in the render-target
                // state, where DrawTile left it.
                copy.Copy(*list, footprint, output.mPixelChannels, output.mChannelFormat, output.mColorSpace, msaa, 0,
                          0, tileWidth, tileHeight, outputTarget, 0, 0, true, TextureState::RenderTarget);
                copy.CopyToReadback(*list);
            });
            // Blocks until the GPU finishes, so the read-back data is complete and the shared
            // resources are free for the next tile.
            queue.Execute(list.get())->Wait();
            list.reset();

            // Byte offset of the tile's top-left pixel in the image, computed in 64 bits; e.g. x0
            // of 8192 at 16 bytes per pixel gives 131072 bytes into the row.
            const int64_t offset = int64_t{y0} * output.mRowBytes + int64_t{x0} * bytesPerPixel;
            // Rows are written mRowBytes apart, matching the image's stride rather than the
            // footprint's packed rows.
            copy.ReadBack(footprint, output.mPixels + offset, output.mRowBytes);
        }
    }
}

} // namespace ko
