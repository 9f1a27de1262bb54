/*
 * Stages CPU pixel rows in GPU memory and converts them with a compute kernel into a rectangle of
 * a texture. UploadImageToTmpBuffer or UploadRows copy the rows into a mapped upload buffer at a
 * 4-byte-aligned pitch and record a copy into a GPU-only buffer. Each later Upload reads that
 * staged image through a shader-resource buffer view and writes the destination through an
 * unordered-access view, after checking that its pitch and size fit what was staged. Pipelines are
 * cached per channels, format, colour space and premultiplication. Views come from a descriptor
 * range that doubles when full.
 */
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/CopyConstants.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ko {
namespace {

// The largest staged image: its staging size, total + 31 rounded down to 16, still fits 32 bits.
constexpr int64_t kMaxStagedBytes = 2147483616;

// Indexed by ChannelFormat; the three 16-bit formats share one kernel name.
constexpr std::array<std::string_view, 5> kFormatNames{"U8", "16", "16", "16", "F32"};
// The 16-bit kernels read their channel type from the define.
constexpr std::array<std::string_view, 5> kFormatDefines{"", "KO_TYPE=U16", "KO_TYPE=I16", "KO_TYPE=F16", ""};
// Four-channel layouts share one kernel whose channel order is a define.
constexpr std::array<std::string_view, 5> kChannelsNames{"RGBA", "RGB", "Alpha", "RGBA", "RGBA"};

// Builds the kernel name from the two tables, so the entries "F32" and "RGB" give
// "CopyToF32RGBTexture". A value past either table fails before indexing.
std::string GetShaderName(PixelChannels channels, ChannelFormat format)
{
    const auto formatIndex = static_cast<uint32_t>(format);
    if (formatIndex >= kFormatNames.size()) {
        KO_FAIL("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    const auto channelsIndex = static_cast<uint32_t>(channels);
    if (channelsIndex >= kChannelsNames.size()) {
        KO_FAIL("Unknown PixelChannels of {}", static_cast<int32_t>(channels));
    }
    return fmt::format("CopyTo{}{}Texture", kFormatNames[formatIndex], kChannelsNames[channelsIndex]);
}

bool HasAlpha(PixelChannels channels)
{
    return channels == PixelChannels::RGBA || channels == PixelChannels::ARGB || channels == PixelChannels::BGRA;
}

// Adds the defines that specialise the shared kernels: the 16-bit channel type, sRGB decoding for
// layouts with colour, the channel order of ARGB and BGRA, and premultiplication only when the
// layout has alpha. A linear, straight-alpha U8 RGBA upload gets an empty set.
std::set<std::string> GetShaderOptionalDefines(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                                               Premultiplication premultiplication)
{
    const auto formatIndex = static_cast<uint32_t>(format);
    if (formatIndex >= kFormatDefines.size()) {
        KO_FAIL("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    std::set<std::string> defines;
    if (const std::string_view type = kFormatDefines[formatIndex]; !type.empty()) {
        defines.emplace(type);
    }
    if (colorSpace == ColorSpace::sRGB && channels != PixelChannels::Alpha) {
        defines.emplace("KO_SRGB");
    }
    if (channels == PixelChannels::ARGB) {
        defines.emplace("KO_ARGB");
    } else if (channels == PixelChannels::BGRA) {
        defines.emplace("KO_BGRA");
    }
    if (premultiplication == Premultiplication::PreMultiplied && HasAlpha(channels)) {
        defines.emplace("KO_ALPHA_PLEMULTIPLY");
    }
    return defines;
}

// Packs the four enums one byte each, channels lowest. Keys stay distinct only while every value
// is below 256, since higher bits are masked off.
uint32_t GetPipelineKey(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                        Premultiplication premultiplication)
{
    return (static_cast<uint32_t>(channels) & 0xFFu) | (static_cast<uint32_t>(format) & 0xFFu) << 8 |
           (static_cast<uint32_t>(colorSpace) & 0xFFu) << 16 | (static_cast<uint32_t>(premultiplication) & 0xFFu)
                                                                   << 24;
}

// BGRA, which only the kernels know, has as many channels as RGBA.
int32_t GetBytesPerPixel(PixelChannels channels, ChannelFormat format)
{
    const PixelChannels counted = channels == PixelChannels::BGRA ? PixelChannels::RGBA : channels;
    return GetChannelSize(format) * GetChannelsCount(counted);
}

// The columns (or rows) read left of and right of the image: the opposite edge when wrapping, the
// same edge when clamping.
struct Borders {
    int32_t mBefore;
    int32_t mAfter;
};

// Edge mode 0 wraps and 1 clamps; ValidateUpload rejects any other value before Upload reaches
// this. For a 64-wide image, wrapping reads column 63 left of the image and column 0 right of it,
// while clamping reads 0 and 63.
Borders GetBorders(int32_t edgeMode, int32_t fullSize)
{
    return edgeMode == 0 ? Borders{fullSize - 1, 0} : Borders{0, fullSize - 1};
}

} // namespace

CopyFromBufferToTexture::CopyFromBufferToTexture(render::Device& device, const std::string& name)
    : mDevice(&device)
    , mName(name)
    , mConstants(device, name + "Constants", 256, 16)
{
    // Root parameters are numbered in the order added: 0 the constants, 1 the staged pixel buffer
    // and 2 a table with the destination's unordered-access view. These match the indices Upload
    // binds.
    mRootSignature = device.CreateRootSignature(name);
    mRootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    mRootSignature->AddRootShaderResourceBufferView(1, render::ShaderVisibility::All);
    mRootSignature->AddDescriptorTable({{render::DescriptorRangeType::TextureUnorderedAccess, 1, 2, false, 0}},
                                       render::ShaderVisibility::All);
    mDescriptorRange = device.GetCurrentThreadContext().mResourceHeap->GetDescriptorRange(mDescriptorCapacity);
}

int32_t CopyFromBufferToTexture::UploadImageToTmpBuffer(render::CommandList& commandList, const ImageInfo& image)
{
    const int64_t channelSize = GetChannelSize(image.mChannelFormat);
    const int64_t channels = GetChannelsCount(image.mPixelChannels);
    // Rows are staged at a pitch rounded up to 4 bytes, so a 5-pixel U8 RGB row of 15 bytes gets a
    // pitch of 16. Working in 64 bits keeps these products from wrapping before they are checked.
    const int64_t rowBytes = channelSize * channels * image.mWidth;
    const int64_t paddedPitch = (rowBytes + 3) / 4 * 4;
    // The source stride may be negative for bottom-up images, so only its magnitude must cover a
    // row. The pitch limit keeps pitch times height within kMaxStagedBytes.
    if (!image.mPixels || image.mWidth <= 0 || image.mHeight <= 0 || rowBytes <= 0 ||
        std::llabs(image.mRowBytes) < rowBytes || paddedPitch > kMaxStagedBytes / image.mHeight) {
        KO_FAIL("Invalid image size or row stride for GPU upload");
    }
    UploadRows(commandList, image.mPixels, image.mRowBytes, static_cast<int32_t>(rowBytes),
               static_cast<int32_t>(paddedPitch), image.mHeight);
    // Returns the pitch at which the rows now sit in the staged buffer.
    return static_cast<int32_t>(paddedPitch);
}

void CopyFromBufferToTexture::UploadRows(render::CommandList& commandList, const void* source, int32_t sourceStride,
                                         int32_t rowBytes, int32_t rowPitch, int32_t rows)
{
    // Checked again because UploadRows can be called directly. Keeping rowPitch at or below
    // kMaxStagedBytes / rows holds rowPitch * rows, and the rounding below, inside int32_t.
    if (!source || rows <= 0 || rowBytes <= 0 || std::llabs(sourceStride) < rowBytes || rowPitch < rowBytes ||
        rowPitch > kMaxStagedBytes / rows) {
        KO_FAIL("Invalid GPU upload buffer size");
    }
    const int32_t total = rowPitch * rows;
    // Rounds total + 31 down to a multiple of 16, which leaves at least 16 zeroed bytes past the
    // image: a total of 100 gives 128, and a total of 96 gives 112.
    const int32_t stagingSize = (total + 31) / 16 * 16;
    // The buffers only grow, so a smaller image reuses the existing pair.
    EnsureStagingBuffers(stagingSize);
    FillUploadBuffer(source, sourceStride, rowBytes, rowPitch, rows, stagingSize);
    RecordStagingCopy(commandList);
    // The caller waited for the list of the previous image, so its views may be overwritten.
    mDescriptorsUsed = 0;
}

void CopyFromBufferToTexture::Upload(render::CommandList& commandList, render::Texture& destination,
                                     const CopyRect& rect, int32_t arraySlice, int32_t edgeMode,
                                     int32_t srcRowPitchBytes, PixelChannels channels, ChannelFormat format,
                                     ColorSpace colorSpace, Premultiplication premultiplication,
                                     glm::ivec2 srcOffset, glm::ivec2 srcFullSize)
{
    // The pipeline is looked up first, so an unknown channel or format value fails before a
    // descriptor or constant slot is taken.
    CopyPipeline& pipeline = GetPipeline(channels, format, colorSpace, premultiplication);
    // Validation measures the staged GPU buffer, so a staging call must come before Upload. With
    // nothing staged its size counts as 0 and every image fails.
    ValidateUpload(destination, rect, arraySlice, edgeMode, srcRowPitchBytes, channels, format, srcFullSize);
    // Runs before mDescriptorsUsed is used as the view index below, so that index always lies
    // inside the current range.
    ReserveDescriptor(commandList);

    const Borders columns = GetBorders(edgeMode, srcFullSize.x);
    const Borders rows = GetBorders(edgeMode, srcFullSize.y);
    CopyFromBufferToTextureConstants constants{};
    constants.srcOffset = srcOffset;
    constants.srcFullSize = srcFullSize;
    constants.borderLeftSrcX = columns.mBefore;
    constants.borderTopSrcY = rows.mBefore;
    constants.borderRightSrcX = columns.mAfter;
    constants.borderBottomSrcY = rows.mAfter;
    constants.srcRowPitchBytes = srcRowPitchBytes;
    constants.dstArrayInd = arraySlice;
    constants.dstOffset = {rect.x, rect.y};
    constants.dstSize = {rect.width, rect.height};
    // A fresh constants slot is acquired for every Upload.
    OwningPtr<DynamicConstantsBufferBase::Instance> slot = mConstants.AcquireHandle();
    std::memcpy(slot->Map(), &constants, sizeof(constants));
    slot->Unmap();

    OwningPtr<render::ComputeCommandEncoder> encoder = commandList.CreateComputeCommandEncoder();
    // The destination moves to UnorderedAccess only when it is not already there, and Upload
    // leaves it in that state.
    if (destination.mCurrentState != render::TextureState::UnorderedAccess) {
        encoder->TextureTransitionBarrier(&destination, render::TextureState::UnorderedAccess);
    }
    encoder->SetPipelineState(pipeline.mPipelineState.get());
    encoder->SetRootSignature(mRootSignature.get());
    mConstants.DoSetRootConstantAndRelease(*encoder, 0, *slot);
    slot.reset();
    encoder->SetRootShaderResourceBufferView(1, mGpuBuffer.get(), 0);
    // Each Upload writes its own view at the next free index. Views of earlier uploads in the same
    // list stay untouched until the next staging call resets the count.
    mDevice->CreateUnorderedAccessTextureView(mDescriptorRange.get(), mDescriptorsUsed, &destination);
    encoder->SetRootDescriptorTable(2, mDescriptorRange.get(), mDescriptorsUsed);
    ++mDescriptorsUsed;
    // Groups of 8 by 8 threads cover the rectangle rounded up: a 100 by 30 rectangle gives 13 by 4
    // groups.
    encoder->Dispatch((static_cast<uint32_t>(rect.width) + 7) / 8, (static_cast<uint32_t>(rect.height) + 7) / 8, 1, 8,
                      8, 1);
    encoder->EndEncoding();
}

CopyPipeline& CopyFromBufferToTexture::GetPipeline(PixelChannels channels, ChannelFormat format,
                                                   ColorSpace colorSpace, Premultiplication premultiplication)
{
    const uint32_t key = GetPipelineKey(channels, format, colorSpace, premultiplication);
    if (const auto found = mPipelines.find(key); found != mPipelines.end()) {
        return found->second;
    }
    const std::string shaderName = GetShaderName(channels, format);
    const std::set<std::string> defines = GetShaderOptionalDefines(channels, format, colorSpace, premultiplication);
    // Every variant is built on the shared root signature, so all of them bind the same three root
    // parameters.
    return mPipelines.emplace(key, MakeCopyPipeline(*mDevice, shaderName, defines, *mRootSignature)).first->second;
}

void CopyFromBufferToTexture::ValidateUpload(const render::Texture& destination, const CopyRect& rect,
                                             int32_t arraySlice, int32_t edgeMode, int32_t srcRowPitchBytes,
                                             PixelChannels channels, ChannelFormat format,
                                             glm::ivec2 srcFullSize) const
{
    if (edgeMode != 0 && edgeMode != 1) {
        KO_FAIL("Unknown edge mode {}", edgeMode);
    }
    const auto inside = [](int64_t offset, int64_t size, int64_t extent) {
        return offset >= 0 && size > 0 && offset + size <= extent;
    };
    const render::TextureDescription& texture = destination.mDescription;
    // The rectangle must be non-empty and inside the texture, and the slice inside its depth or
    // array size. The lambda works in 64 bits, so offset + size cannot wrap.
    if (!inside(rect.x, rect.width, texture.width) || !inside(rect.y, rect.height, texture.height) ||
        !inside(arraySlice, 1, texture.depthOrArraySize)) {
        KO_FAIL("Upload rectangle {}x{} at ({}, {}) in slice {} is empty or outside texture \"{}\" of {}x{}x{}",
                rect.width, rect.height, rect.x, rect.y, arraySlice, destination.GetName(), texture.width,
                texture.height, texture.depthOrArraySize);
    }
    // The last staged row needs only rowBytes, not a whole pitch: 10 rows of 60 bytes at a pitch
    // of 64 need 9 * 64 + 60 = 636 staged bytes.
    const int64_t rowBytes = int64_t{GetBytesPerPixel(channels, format)} * srcFullSize.x;
    const int64_t stagedBytes = mGpuBuffer ? static_cast<int64_t>(mGpuBuffer->mSize) : 0;
    if (srcFullSize.x <= 0 || srcFullSize.y <= 0 || srcRowPitchBytes < rowBytes ||
        int64_t{srcRowPitchBytes} * (srcFullSize.y - 1) + rowBytes > stagedBytes) {
        KO_FAIL("Staged image {}x{} with row pitch {} does not fit the {} staged bytes of \"{}\"", srcFullSize.x,
                srcFullSize.y, srcRowPitchBytes, stagedBytes, mName);
    }
}

void CopyFromBufferToTexture::EnsureStagingBuffers(int32_t size)
{
    // Resetting before creating releases the old buffer first. If creation throws, the member is
    // left empty and the next call tries again.
    if (!mUploadBuffer || mUploadBuffer->mSize < static_cast<uint64_t>(size)) {
        mUploadBuffer.reset();
        mUploadBuffer = mDevice->CreateBuffer(mName + "Upload", static_cast<uint64_t>(size), render::MemoryType::Upload,
                                              {}, render::BufferState::GenericRead,
                                              render::BufferFlags::DenyShaderResource);
    }
    // Sized after the upload buffer, which the staging copy moves whole.
    if (!mGpuBuffer || mGpuBuffer->mSize < mUploadBuffer->mSize) {
        mGpuBuffer.reset();
        mGpuBuffer = mDevice->CreateBuffer(mName + "GPU", mUploadBuffer->mSize, render::MemoryType::GpuOnly,
                                           {render::BufferUsage::Uniform}, render::BufferState::Common,
                                           render::BufferFlags::AllowUnorderedAccess);
    }
}

void CopyFromBufferToTexture::FillUploadBuffer(const void* source, int32_t sourceStride, int32_t rowBytes,
                                               int32_t rowPitch, int32_t rows, int32_t stagingSize)
{
    auto* staged = static_cast<std::byte*>(mUploadBuffer->Map(0, 0));
    const auto* pixels = static_cast<const std::byte*>(source);
    const int32_t total = rowPitch * rows;
    // With no row padding and a source packed at exactly the row size, the image is copied as one
    // block. Otherwise rows are copied one by one and their padding is zeroed, and a negative
    // stride walks upward from source.
    if (rowBytes == sourceStride && rowBytes == rowPitch) {
        std::memcpy(staged, pixels, static_cast<std::size_t>(total));
    } else {
        for (int32_t row = 0; row < rows; ++row) {
            std::byte* to = staged + static_cast<std::ptrdiff_t>(row) * rowPitch;
            const std::byte* from = pixels + static_cast<std::ptrdiff_t>(row) * sourceStride;
            std::memcpy(to, from, static_cast<std::size_t>(rowBytes));
            std::memset(to + rowBytes, 0, static_cast<std::size_t>(rowPitch - rowBytes));
        }
    }
    // Only bytes up to stagingSize are zeroed; a reused, larger upload buffer keeps whatever lies
    // beyond them.
    std::memset(staged + total, 0, static_cast<std::size_t>(stagingSize - total));
    mUploadBuffer->Unmap();
}

void CopyFromBufferToTexture::RecordStagingCopy(render::CommandList& commandList)
{
    OwningPtr<render::CopyCommandEncoder> encoder = commandList.CreateCopyCommandEncoder();
    if (mGpuBuffer->mCurrentState != render::BufferState::CopyDest) {
        // A buffer in GenericRead was last read by an upload kernel, which may sit in the same
        // command list: the staging copy must not overwrite it before that kernel has run.
        const render::PipelineStage lastStage = mGpuBuffer->mCurrentState == render::BufferState::GenericRead
                                                    ? render::PipelineStage::ComputeShader
                                                    : render::PipelineStage::TopOfPipe;
        encoder->BufferTransitionBarrier(mGpuBuffer.get(), render::BufferState::CopyDest, lastStage,
                                         render::PipelineStage::Transfer);
    }
    // Copies the whole upload buffer, destination first, then leaves the GPU buffer in GenericRead
    // for the compute stage, which is the state the barrier above checks for on the next staging.
    encoder->CopyBuffer(mGpuBuffer.get(), mUploadBuffer.get());
    encoder->BufferTransitionBarrier(mGpuBuffer.get(), render::BufferState::GenericRead,
                                     render::PipelineStage::Transfer, render::PipelineStage::ComputeShader);
    encoder->EndEncoding();
}

void CopyFromBufferToTexture::ReserveDescriptor(render::CommandList& commandList)
{
    // Nothing changes while the range still has a free index.
    if (mDescriptorsUsed < mDescriptorCapacity) {
        return;
    }
    // Taken before the full range is handed on, so that a failure leaves the copier as it was.
    OwningPtr<render::DescriptorRange> range =
        mDevice->GetCurrentThreadContext().mResourceHeap->GetDescriptorRange(mDescriptorCapacity * 2);
    // The command list keeps the full range alive until it finishes, because its recorded
    // dispatches may still read views in it. The capacity then doubles, for example from 4 views
    // to 8.
    commandList.AddFinishedCallback(
        MakeOwningAs<render::CommandListFinishedCallback,
                     render::CommandListFinishedReleaseObjectCallback<render::DescriptorRange>>(
            std::move(mDescriptorRange)));
    mDescriptorRange = std::move(range);
    mDescriptorCapacity *= 2;
    mDescriptorsUsed = 0;
}

} // namespace ko
