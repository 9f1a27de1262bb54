/*
 * Renders a Scene on the GPU, tile by tile, through the effect's draw recorder and a second
 * conversion pass, then reads the result back into a Picture. The constructor builds the
 * conversion pass once: a shader library, a root signature, a per-format pipeline cache, a
 * 256-byte upload constant buffer, and one-slot descriptor ranges for the sampled source and the
 * render target. Render uploads the scene's layers once and then, for each tile, writes the tile's
 * window into the one shared DrawInfo and calls RenderTile. RenderTile records the effect's draw
 * into one float texture and the conversion into a second, submits both and copies the texels out.
 * Everything goes through the calling thread's device context, so a context must be current from
 * construction through every Render call.
 */
#include "Effect/Vulkan/EffectRenderer.h"

#include "Render/Vulkan/TextureTransfers.h"

#include "RecordDraw.h"

#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/GraphicsCommandEncoder.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/Render/Texture.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ko::test {
namespace {

using render::Format;
using render::TextureState;
using render::TextureUsage;

// Clip indices under which UploadScene registers the source and occlusion layers, both with
// ClipsTextures::Update and in the present or empty lists passed to GetTextures.
constexpr int32_t kSourceIndex = 0;
constexpr int32_t kOcclusionIndex = 6;

// Describes a Picture as an ImageInfo without copying it: mPixels points into picture.pixels, so
// the ImageInfo is usable only while that picture lives and keeps its size.
ImageInfo DescribePicture(const Picture& picture, glm::ivec2 origin)
{
    ImageInfo image;
    image.mOffsetX = origin.x;
    image.mOffsetY = origin.y;
    image.mWidth = picture.width;
    image.mHeight = picture.height;
    // Rows are tightly packed vec4 pixels of 16 bytes each, so a 48-pixel-wide picture has 768 row
    // bytes.
    image.mRowBytes = picture.width * static_cast<int32_t>(sizeof(glm::vec4));
    image.mPixelChannels = PixelChannels::RGBA;
    image.mChannelFormat = ChannelFormat::F32;
    image.mPreMultiplication = Premultiplication::UnPreMultiplied;
    image.mPixels = reinterpret_cast<std::uint8_t*>(const_cast<glm::vec4*>(picture.pixels.data()));
    return image;
}

} // namespace

EffectRenderer::EffectRenderer(render::Device& device)
    : mDevice(device)
{
    // The vertex and pixel shaders both come from this one embedded library and go into the
    // pipeline description the format cache is built from.
    mLibrary = device.CreateShaderLibraryFromEmbeddedData("ConvertUnmultiply", {});
    mVertexShader = mLibrary->GetShader(render::ShaderType::Vertex);
    mPixelShader = mLibrary->GetShader(render::ShaderType::Pixel);
    mRootSignature = device.CreateRootSignature("Unmultiply");
    // Root parameter 0 is the constant buffer that RecordConversion fills with the tile size, and
    // parameter 1 is a one-texture table visible to the pixel stage; these indices must match
    // SetRootConstantBufferView(0) and SetRootDescriptorTable(1).
    mRootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    mRootSignature->AddDescriptorTable(render::DescriptorRangeType::TextureShaderResource, 1, 1, 1,
                                       render::ShaderVisibility::Pixel);
    render::GraphicsPipelineStateDescription pipeline;
    pipeline.mRootSignature = mRootSignature.get();
    pipeline.mVertexShader = mVertexShader.get();
    pipeline.mPixelShader = mPixelShader.get();
    // No vertex buffer is ever bound; RecordConversion's Draw(0, 4) emits four strip vertices,
    // which make two triangles covering the target.
    pipeline.primitiveTopology = render::PrimitiveTopology::TriangleStrip;
    render::RenderPassDescription pass;
    pass.colorAttachmentsCount = 1;
    pass.colorAttachments[0].finalState = TextureState::RenderTarget;
    mPipelines = std::make_unique<render::FormatPipelineCache>(device, "Unmultiply", pipeline, pass);
    // Only the first 8 bytes are written (two floats). Upload memory lets RecordConversion map the
    // buffer directly on the CPU, and the same buffer is rewritten for each tile.
    mConstants = device.CreateBuffer("CoverterConstants", 256, render::MemoryType::Upload,
                                     {render::BufferUsage::Uniform}, render::BufferState::GenericRead,
                                     render::BufferFlags::None);
    // Both ranges hold a single slot, taken from the constructing thread's heaps; every tile
    // rewrites slot 0 with views of its own new textures.
    render::Device::ThreadContext& context = device.GetCurrentThreadContext();
    mSourceRange = context.mResourceHeap->GetDescriptorRange(1);
    mTargetRange = context.mRenderTargetHeap->GetDescriptorRange(1);
}

EffectRenderer::~EffectRenderer() = default;

Picture EffectRenderer::Render(const Scene& scene, const EffectParameters& parameters, int32_t tileSize)
{
    // drawInfo.mParameters points into packed, so packed must stay alive for the whole tile loop
    // below.
    const PackedEffectParameters packed(parameters);
    DrawInfo drawInfo;
    drawInfo.mParameters = &packed.GetTable();
    // Layers are uploaded once and shared by every tile; only the output window changes from tile
    // to tile.
    drawInfo.mInputTextures = UploadScene(mDevice, scene);
    OutputInfo& output = drawInfo.mOutputInfo;
    output.mFullWidth = scene.source.width;
    output.mFullHeight = scene.source.height;
    output.mNativeOrigin = 1;

    const int32_t width = scene.source.width;
    const int32_t height = scene.source.height;
    // A tileSize of zero or less means one tile covering the larger side: a 48x24 scene with
    // tileSize 0 gets tile 48, so each loop runs once.
    const int32_t tile = tileSize > 0 ? tileSize : std::max(width, height);
    Picture picture(width, height);
    for (int32_t x0 = 0; x0 < width; x0 += tile) {
        for (int32_t y0 = 0; y0 < height; y0 += tile) {
            output.mPivotX = x0;
            output.mPivotY = y0;
            // Edge tiles are clipped to the picture. With 48x24 and tile 32, x0 takes the values 0
            // and 32, giving widths 32 and 16, and each height is min(32, 24) = 24, so there are
            // two tiles.
            output.mOutputWidth = std::min(tile, width - x0);
            output.mOutputHeight = std::min(tile, height - y0);
            const Picture part = RenderTile(drawInfo);
            for (int32_t y = 0; y < part.height; ++y) {
                for (int32_t x = 0; x < part.width; ++x) {
                    // The tile's picture has exactly mOutputWidth by mOutputHeight pixels and is
                    // placed at its pivot in the full picture.
                    picture.At(x0 + x, y0 + y) = part.At(x, y);
                }
            }
        }
    }
    return picture;
}

// The source is always uploaded, at sourceOrigin. The occlusion layer is uploaded at (0, 0) only
// when it has pixels; otherwise its index goes into the empty list for GetTextures. RGBA32Float
// matches the F32 RGBA layout that DescribePicture reports.
std::unordered_map<int32_t, InputClipTexture> UploadScene(render::Device& device, const Scene& scene)
{
    ClipsTextures& clips = GetClipsTextures(device);
    const ClipAtlasOptions options{Format::RGBA32Float, 1};
    clips.Update(kSourceIndex, "ClipSource", 0, 1, DescribePicture(scene.source, scene.sourceOrigin), options);
    std::vector<int32_t> present{kSourceIndex};
    std::vector<int32_t> empty;
    if (scene.occlusion.pixels.empty()) {
        empty.push_back(kOcclusionIndex);
    } else {
        clips.Update(kOcclusionIndex, "ClipOcclusion", 0, 1, DescribePicture(scene.occlusion, {0, 0}), options);
        present.push_back(kOcclusionIndex);
    }
    return clips.GetTextures(present, empty, Format::RGBA32Float);
}

Picture EffectRenderer::RenderTile(const DrawInfo& drawInfo)
{
    const int32_t width = drawInfo.mOutputInfo.mOutputWidth;
    const int32_t height = drawInfo.mOutputInfo.mOutputHeight;
    // Two float render targets of tile size are created: the effect draws into the first, and the
    // conversion pass samples it and writes the second, which is the one read back.
    auto pluginTarget = MakeTexture(mDevice, "PluginBasePluginRenderTarget", Format::RGBA32Float, width, height,
                                    TextureUsage::RenderTargetUnorderedAccess);
    auto outputTarget = MakeTexture(mDevice, "PluginBaseOutputRenderTarget", Format::RGBA32Float, width, height,
                                    TextureUsage::RenderTargetUnorderedAccess);
    render::CommandQueue& queue = *mDevice.GetCurrentThreadContext().mCommandQueue;
    OwningPtr<render::CommandList> list;
    // list starts empty and RecordDraw fills it, since it is dereferenced right after; the
    // conversion is then appended to the same command list.
    RecordDraw(list, mDevice, drawInfo, pluginTarget.get());
    RecordConversion(*list, *pluginTarget, *outputTarget, width, height);
    ExecuteAndWait(queue, *list);
    // The command list is released after execution and before the readback, which only needs the
    // queue and the output texture.
    list.reset();

    const std::vector<float> texels = FromBytes<float>(ReadTexture(mDevice, queue, *outputTarget));
    Picture picture(width, height);
    // Copies width*height*16 bytes. This requires the readback to yield at least 4 floats per
    // pixel, tightly packed row after row from the top, which is the layout Picture uses.
    std::memcpy(picture.pixels.data(), texels.data(), picture.pixels.size() * sizeof(glm::vec4));
    return picture;
}

void EffectRenderer::RecordConversion(render::CommandList& list, render::Texture& source, render::Texture& target,
                                      int32_t width, int32_t height)
{
    {
        auto encoder = list.CreateCopyCommandEncoder();
        // These barriers run in a copy encoder before the render pass opens: the target must be in
        // RenderTarget state to be drawn, and the texture RecordDraw just wrote must become
        // ShaderResource to be sampled.
        encoder->TextureTransitionBarrier(&target, TextureState::RenderTarget);
        encoder->TextureTransitionBarrier(&source, TextureState::ShaderResource);
        encoder->EndEncoding();
    }
    mDevice.CreateRenderTargetView(mTargetRange.get(), 0, &target);
    // The target's format selects the render pass and pipeline from the cache, so both textures
    // created in RenderTile share one pipeline.
    const Format format = target.mDescription.format;
    auto encoder = list.CreateGraphicsCommandEncoder({mPipelines->GetRenderPass(format), static_cast<uint32_t>(width),
                                                      static_cast<uint32_t>(height), mTargetRange.get()});
    encoder->SetViewport({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f});
    encoder->SetScissorRect({0, 0, width, height});
    encoder->SetRootSignature(mRootSignature.get());
    encoder->SetPipelineState(mPipelines->GetPipelineState(format));
    // The tile size as floats: a 32x24 tile writes {32, 24}, 8 bytes at offset 0 of the constant
    // buffer bound as root parameter 0.
    const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
    std::memcpy(mConstants->Map(0, 0), size, sizeof(size));
    mConstants->Unmap();
    encoder->SetRootConstantBufferView(0, mConstants.get(), 0);
    // Slot 0 of the source range gets a view of this tile's texture; the table is bound as root
    // parameter 1.
    mDevice.CreateTextureView(mSourceRange.get(), 0, &source);
    encoder->SetRootDescriptorTable(1, mSourceRange.get(), 0);
    encoder->Draw(0, 4);
    encoder->EndEncoding();
}

} // namespace ko::test
