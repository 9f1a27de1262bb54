/*
 * Converts a rectangle of a texture, or of a luma plane with a separate chroma plane, into another
 * texture with one compute kernel. Copy validates the planes and the rectangle and writes per-copy
 * constants with the layout, colour handling, edge mode and, for YUV, a colour matrix. It binds
 * both planes and the destination through a fresh three-view descriptor range and dispatches 8 by
 * 8 thread groups over the rectangle. Without YUV, the single source is bound in both plane slots.
 * The source planes get their states back after the dispatch, while the destination stays
 * writable.
 */
#include <PluginBase/RenderUtils/CopyFromTextureToTexture.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/CopyConstants.h>

#include <glm/vec4.hpp>

#include <cstring>

namespace ko {
namespace {

struct YuvMatrix {
    glm::vec4 mRed;
    glm::vec4 mGreen;
    glm::vec4 mBlue;
};

// Rows that, applied to the normalised samples (Y, Cb, Cr, 1), give red, green and blue. A 10-bit
// sample arrives as a 16-bit normalised value whose step is 64 / 65535.
YuvMatrix GetYuvMatrix(const YuvPlaneInfo& yuv)
{
    const bool tenBit = yuv.mBitDepth == 10;
    const float unit = tenBit ? 0.0009765774f : 0.003921569f;
    const float maxCode = tenBit ? 1023.0f : 255.0f;
    const float scale = tenBit ? 4.0f : 1.0f;
    // BT.709 luma weights when mBT709 is set, BT.601 otherwise; green's weight is whatever the
    // other two leave.
    const float kr = yuv.mBT709 ? 0.2126f : 0.299f;
    const float kb = yuv.mBT709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    // Full range maps code 0 to 0 and the top code to 1. Limited range stretches the 219 luma and
    // 224 chroma steps above code 16, scaled by 4 for 10 bits. In 8 bits, Y = 235 gives (235 - 16)
    // / 219 = 1.
    const float lumaGain = yuv.mFullRange ? 1.0f / (unit * maxCode) : 1.0f / (scale * 219.0f * unit);
    const float chromaGain = yuv.mFullRange ? 1.0f / (unit * maxCode) : 1.0f / (scale * 224.0f * unit);
    const float lumaOffset = yuv.mFullRange ? 0.0f : -lumaGain * (scale * 16.0f * unit);
    // Chroma is centred at code 128, or 512 in 10 bits. Each row's fourth column folds in the luma
    // offset and this centre, so Cb = Cr = 128 gives red, green and blue all equal to the scaled
    // luma.
    const float chromaMiddle = scale * 128.0f * unit;
    const float red = 2.0f * (1.0f - kr) * chromaGain;
    const float blue = 2.0f * (1.0f - kb) * chromaGain;
    // Green subtracts the blue and red differences, weighted by kb and kr over kg.
    const float greenFromBlue = -2.0f * kb * (1.0f - kb) / kg * chromaGain;
    const float greenFromRed = -2.0f * kr * (1.0f - kr) / kg * chromaGain;
    return {{lumaGain, 0.0f, red, lumaOffset - red * chromaMiddle},
            {lumaGain, greenFromBlue, greenFromRed, lumaOffset - (greenFromBlue + greenFromRed) * chromaMiddle},
            {lumaGain, blue, 0.0f, lumaOffset - blue * chromaMiddle}};
}

// Both planes must be plain 2D, single-sample textures for the shared kernel.
bool IsPlainTexture2D(const render::Texture& texture)
{
    return texture.mDescription.dimension == render::TextureDimension::Texture2D &&
           texture.mDescription.sampleCount == 1;
}

void Validate(const render::Texture& destination, const CopyRect& rect, int32_t dstSlice, const ImageInfo& source,
              glm::ivec2 outputSize, const YuvPlaneInfo* yuv)
{
    if (!source.mTexture || source.mWidth <= 0 || source.mHeight <= 0 || outputSize.x <= 0 || outputSize.y <= 0) {
        KO_FAIL("Invalid source texture dimensions");
    }
    if (yuv && !yuv->mChroma) {
        KO_FAIL("Missing YUV chroma plane");
    }
    if (yuv && ((yuv->mBitDepth != 8 && yuv->mBitDepth != 10) || yuv->mSubsampling.x <= 0 ||
                yuv->mSubsampling.y <= 0)) {
        KO_FAIL("YUV texture conversion requires NV12/P010 and positive subsampling");
    }
    const render::Texture& luma = *source.mTexture;
    const render::Texture& chroma = yuv ? *yuv->mChroma : luma;
    // The destination must not be either plane, because the kernel reads those while writing it.
    // The luma texture must also cover the stated source size.
    if (&destination == &luma || &destination == &chroma || luma.mDescription.width < source.mWidth ||
        luma.mDescription.height < source.mHeight) {
        KO_FAIL("Texture conversion requires distinct source/destination and valid source extent");
    }
    // The planes must agree on being arrays, since one pipeline, chosen from the luma plane, reads
    // both.
    if (!IsPlainTexture2D(luma) || !IsPlainTexture2D(chroma) ||
        luma.mDescription.isArray != chroma.mDescription.isArray) {
        KO_FAIL("Texture conversion requires matching 2D plane views");
    }
    const auto inside = [](int64_t offset, int64_t size, int64_t extent) {
        return offset >= 0 && size > 0 && offset + size <= extent;
    };
    const render::TextureDescription& target = destination.mDescription;
    if (!inside(rect.x, rect.width, target.width) || !inside(rect.y, rect.height, target.height) ||
        !inside(dstSlice, 1, target.depthOrArraySize)) {
        KO_FAIL("Texture conversion rectangle {}x{} at ({}, {}) in slice {} is empty or outside texture \"{}\" of "
                "{}x{}x{}",
                rect.width, rect.height, rect.x, rect.y, dstSlice, destination.GetName(), target.width, target.height,
                target.depthOrArraySize);
    }
}

CopyFromTextureToTextureConstants MakeConstants(const CopyRect& rect, int32_t dstSlice, const ImageInfo& source,
                                                glm::ivec2 srcOffset, glm::ivec2 outputSize, int32_t edgeMode,
                                                const YuvPlaneInfo* yuv)
{
    CopyFromTextureToTextureConstants constants{};
    constants.srcOffset = srcOffset;
    constants.outputSize = outputSize;
    constants.dstOffset = {rect.x, rect.y};
    constants.dstSize = {rect.width, rect.height};
    constants.srcSize = {source.mWidth, source.mHeight};
    constants.dstSlice = dstSlice;
    constants.channels = static_cast<int32_t>(source.mPixelChannels);
    constants.colorSpace = static_cast<int32_t>(source.mColorSpace);
    constants.premultiplication = static_cast<int32_t>(source.mPreMultiplication);
    // Edge mode 0 wraps; any nonzero value clears the flag, since this path does not check the
    // mode.
    constants.wrapEdges = edgeMode == 0 ? 1 : 0;
    if (!yuv) {
        // Without YUV, the chroma slot holds the luma texture itself, so its size is the whole
        // texture's.
        constants.chromaSize = {source.mTexture->mDescription.width, source.mTexture->mDescription.height};
        return constants;
    }
    const glm::ivec2 subsampling = yuv->mSubsampling;
    // Rounds up, so a 1919-wide image with 2-to-1 subsampling has 960 chroma columns.
    constants.chromaSize = {(source.mWidth + subsampling.x - 1) / subsampling.x,
                            (source.mHeight + subsampling.y - 1) / subsampling.y};
    constants.chromaOffset = yuv->mChromaOffset;
    constants.subsample = glm::vec2(subsampling);
    const YuvMatrix matrix = GetYuvMatrix(*yuv);
    constants.matrixR = matrix.mRed;
    constants.matrixG = matrix.mGreen;
    constants.matrixB = matrix.mBlue;
    constants.isYuv = 1;
    return constants;
}

} // namespace

CopyFromTextureToTexture::CopyFromTextureToTexture(render::Device& device)
    : mDevice(&device)
    , mConstants(device, "CopyTextureConstants", 256, 16)
{
    // Root parameter 1 is a table of the two plane views and parameter 2 a table of the
    // destination's unordered-access view. Copy binds them at offsets 0 and 2 of one range.
    mRootSignature = device.CreateRootSignature("CopyTexture");
    mRootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    mRootSignature->AddDescriptorTable({{render::DescriptorRangeType::TextureShaderResource, 2, 1, false, 0}},
                                       render::ShaderVisibility::All);
    mRootSignature->AddDescriptorTable({{render::DescriptorRangeType::TextureUnorderedAccess, 1, 3, false, 0}},
                                       render::ShaderVisibility::All);
}

void CopyFromTextureToTexture::Copy(render::CommandList& commandList, render::Texture& destination,
                                    const CopyRect& rect, int32_t dstSlice, const ImageInfo& source,
                                    glm::ivec2 srcOffset, glm::ivec2 outputSize, int32_t edgeMode,
                                    const YuvPlaneInfo* yuv)
{
    Validate(destination, rect, dstSlice, source, outputSize, yuv);
    render::Texture& luma = *source.mTexture;
    render::Texture& chroma = yuv ? *yuv->mChroma : luma;
    CopyPipeline& pipeline = GetPipeline(luma.mDescription.isArray);

    // A fresh range is taken for each call, so views of earlier copies in the same list stay
    // valid.
    OwningPtr<render::DescriptorRange> range = mDevice->GetCurrentThreadContext().mResourceHeap->GetDescriptorRange(3);
    mDevice->CreateTextureView(range.get(), 0, &luma);
    mDevice->CreateTextureView(range.get(), 1, &chroma);
    mDevice->CreateUnorderedAccessTextureView(range.get(), 2, &destination);
    const CopyFromTextureToTextureConstants constants =
        MakeConstants(rect, dstSlice, source, srcOffset, outputSize, edgeMode, yuv);
    OwningPtr<DynamicConstantsBufferBase::Instance> slot = mConstants.AcquireHandle();
    std::memcpy(slot->Map(), &constants, sizeof(constants));
    slot->Unmap();

    OwningPtr<render::ComputeCommandEncoder> encoder = commandList.CreateComputeCommandEncoder();
    // The planes' states are saved before the barriers so they can be put back after the dispatch.
    const render::TextureState lumaState = luma.mCurrentState;
    const render::TextureState chromaState = chroma.mCurrentState;
    for (render::Texture* plane : {&luma, &chroma}) {
        if (plane->mCurrentState != render::TextureState::ShaderResource) {
            encoder->TextureTransitionBarrier(plane, render::TextureState::ShaderResource);
        }
    }
    if (destination.mCurrentState != render::TextureState::UnorderedAccess) {
        encoder->TextureTransitionBarrier(&destination, render::TextureState::UnorderedAccess);
    }
    encoder->SetRootSignature(mRootSignature.get());
    encoder->SetPipelineState(pipeline.mPipelineState.get());
    mConstants.DoSetRootConstantAndRelease(*encoder, 0, *slot);
    slot.reset();
    encoder->SetRootDescriptorTable(1, range.get(), 0);
    encoder->SetRootDescriptorTable(2, range.get(), 2);
    encoder->Dispatch((static_cast<uint32_t>(rect.width) + 7) / 8, (static_cast<uint32_t>(rect.height) + 7) / 8, 1, 8,
                      8, 1);
    if (luma.mCurrentState != lumaState) {
        encoder->TextureTransitionBarrier(&luma, lumaState);
    }
    if (chroma.mCurrentState != chromaState) {
        encoder->TextureTransitionBarrier(&chroma, chromaState);
    }
    // The range is released only once the command list has finished, after the dispatch has read
    // its views.
    commandList.AddFinishedCallback(
        MakeOwningAs<render::CommandListFinishedCallback,
                     render::CommandListFinishedReleaseObjectCallback<render::DescriptorRange>>(std::move(range)));
    encoder->EndEncoding();
}

CopyPipeline& CopyFromTextureToTexture::GetPipeline(bool sourceIsArray)
{
    // Two lazily built pipelines are indexed by whether the source is an array. One whose build
    // throws stays empty and is built again on the next call.
    CopyPipeline& pipeline = mPipelines[sourceIsArray ? 1 : 0];
    if (!pipeline.mPipelineState) {
        const std::set<std::string> defines =
            sourceIsArray ? std::set<std::string>{"KO_SOURCE_ARRAY"} : std::set<std::string>{};
        pipeline = MakeCopyPipeline(*mDevice, "CopyNativeTexture", defines, *mRootSignature);
    }
    return pipeline;
}

} // namespace ko
