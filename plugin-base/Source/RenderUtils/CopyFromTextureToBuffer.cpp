/*
 * Converts a region of a texture into packed rows of a GPU buffer with a compute kernel and brings
 * them back to CPU memory. EnsureBuffer sizes a GPU-only output buffer and an equally large
 * read-back buffer to a footprint. Copy validates against them, transitions the source and the
 * output buffer, and dispatches a kernel chosen by channels, format, colour space and MSAA.
 * CopyToReadback records the copy into the read-back buffer, and ReadBack then copies its rows
 * out. The output buffer's tracked state carries over between calls, so each step's barrier
 * depends on what the previous step left.
 */
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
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
#include <limits>
#include <string_view>

namespace {

// Indexed by ChannelFormat for the kernel names. kChannelsNames has no entry past ARGB, so any
// later channel value fails in GetDstFormatShaderName.
constexpr std::array<std::string_view, 5> kFormatNames{"U8", "U16", "I16", "F16", "F32"};
constexpr std::array<std::string_view, 4> kChannelsNames{"RGBA", "RGB", "Alpha", "ARGB"};
// The x size of the kernels' thread groups; a group row converts 8 pixels whatever the format.
constexpr std::array<uint32_t, 5> kThreadsPerGroupX{2, 4, 4, 4, 8};

// "Copy" + format + "S" for sRGB colour + channels; alpha has no colour to decode.
std::string GetDstFormatShaderName(ko::PixelChannels channels, ko::ChannelFormat format, ko::ColorSpace colorSpace)
{
    const auto formatIndex = static_cast<uint32_t>(format);
    if (formatIndex >= kFormatNames.size()) {
        KO_FAIL("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    // For example, U8 sRGB RGBA gives "CopyU8SRGBA", while F32 Alpha gives "CopyF32Alpha" in
    // either colour space.
    std::string name = "Copy" + std::string(kFormatNames[formatIndex]);
    if (colorSpace == ko::ColorSpace::sRGB && channels != ko::PixelChannels::Alpha) {
        name += 'S';
    }
    const auto channelsIndex = static_cast<uint32_t>(channels);
    if (channelsIndex >= kChannelsNames.size()) {
        KO_FAIL("Unknown PixelChannels of {}", static_cast<int32_t>(channels));
    }
    return name + std::string(kChannelsNames[channelsIndex]);
}

// Returns the format's thread-group x size from kThreadsPerGroupX. Copy uses it both for the group
// count and for the threads per group.
uint32_t GetNumProccessedPixels(ko::ChannelFormat format)
{
    const auto formatIndex = static_cast<uint32_t>(format);
    if (formatIndex >= kThreadsPerGroupX.size()) {
        KO_FAIL("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    return kThreadsPerGroupX[formatIndex];
}

// Channels take the low 16 bits, format the next 8, colour space 7 bits and MSAA the top bit, so
// keys stay distinct while each value fits its field.
uint32_t GetPipelineKey(ko::PixelChannels channels, ko::ChannelFormat format, ko::ColorSpace colorSpace, bool msaa)
{
    return (static_cast<uint32_t>(channels) & 0xFFFFu) | (static_cast<uint32_t>(format) & 0xFFu) << 16 |
           (static_cast<uint32_t>(colorSpace) & 0x7Fu) << 24 | static_cast<uint32_t>(msaa) << 31;
}

// The kernel stores whole 4-byte words, so buffers end on a word boundary.
uint64_t GetBufferSize(const ko::render::Footprint& footprint)
{
    // A footprint of 10 bytes gets a 12-byte buffer.
    return (uint64_t{footprint.totalBytes} + 3) / 4 * 4;
}

} // namespace

namespace ko {

CopyFromTextureToBuffer::CopyFromTextureToBuffer(render::Device& device, const std::string& name)
    : mDevice(&device)
    , mName(name)
    , mConstants(device, name + "Constants", 256, 16)
{
    mRootSignature = device.CreateRootSignature(name);
    mRootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    mRootSignature->AddDescriptorTable({{render::DescriptorRangeType::TextureShaderResource, 1, 1, false, 0}},
                                       render::ShaderVisibility::All);
    mRootSignature->AddRootUnorderedAccessBufferView(2, render::ShaderVisibility::All);
    // A single view; each Copy writes its source's view at index 0.
    mDescriptorRange = device.GetCurrentThreadContext().mResourceHeap->GetDescriptorRange(1);
}

void CopyFromTextureToBuffer::EnsureBuffer(const render::Footprint& footprint)
{
    const uint64_t size = GetBufferSize(footprint);
    // The buffers only grow. Resetting before creating frees the old buffer first and leaves the
    // member empty if creation throws.
    if (!mOutputBuffer || mOutputBuffer->mSize < size) {
        mOutputBuffer.reset();
        mOutputBuffer = mDevice->CreateBuffer(mName + "RW", size, render::MemoryType::GpuOnly,
                                              {render::BufferUsage::Storage}, render::BufferState::Common,
                                              render::BufferFlags::AllowUnorderedAccess);
    }
    // Sized after the output buffer, which the read-back copy moves whole.
    if (!mReadbackBuffer || mReadbackBuffer->mSize < mOutputBuffer->mSize) {
        mReadbackBuffer.reset();
        mReadbackBuffer = mDevice->CreateBuffer(mName + "Readback", mOutputBuffer->mSize, render::MemoryType::ReadBack,
                                                {}, render::BufferState::CopyDest,
                                                render::BufferFlags::DenyShaderResource);
    }
}

void CopyFromTextureToBuffer::Copy(render::CommandList& commandList, const render::Footprint& footprint,
                                   PixelChannels channels, ChannelFormat format, ColorSpace colorSpace, bool msaa,
                                   int32_t dstX, int32_t dstY, int32_t width, int32_t height, render::Texture& source,
                                   int32_t srcX, int32_t srcY, bool restoreState, render::TextureState finalState)
{
    CopyPipeline& pipeline = GetPipeline(channels, format, colorSpace, msaa);
    // EnsureBuffer must have run for at least this footprint. The bytes per pixel here come
    // straight from the channel count of channels.
    ValidateCopy(footprint, GetChannelSize(format) * GetChannelsCount(channels), msaa, dstX, dstY, width, height,
                 source, srcX, srcY);
    CopyFromTextureToBufferConstants constants{};
    constants.size = {width, height};
    constants.srcOffset = {srcX, srcY};
    constants.dstOffsetPixels = {dstX, dstY};
    // The cast cannot wrap, since ValidateCopy caps the row pitch at INT32_MAX.
    constants.dstRowPitchBytes = static_cast<int32_t>(footprint.rowPitch);
    OwningPtr<DynamicConstantsBufferBase::Instance> slot = mConstants.AcquireHandle();
    std::memcpy(slot->Map(), &constants, sizeof(constants));
    slot->Unmap();

    OwningPtr<render::ComputeCommandEncoder> encoder = commandList.CreateComputeCommandEncoder();
    // The kernel samples the source, so it must be a shader resource during the dispatch;
    // restoreState below can move it elsewhere afterwards.
    if (source.mCurrentState != render::TextureState::ShaderResource) {
        encoder->TextureTransitionBarrier(&source, render::TextureState::ShaderResource);
    }
    if (mOutputBuffer->mCurrentState != render::BufferState::UnorderedAccess) {
        // A copy source was last read by the previous tile's read-back copy, which may sit in the
        // same command list: the kernel must not overwrite it before that copy has run.
        const render::PipelineStage lastStage = mOutputBuffer->mCurrentState == render::BufferState::CopySource
                                                    ? render::PipelineStage::Transfer
                                                    : render::PipelineStage::TopOfPipe;
        encoder->BufferTransitionBarrier(mOutputBuffer.get(), render::BufferState::UnorderedAccess, lastStage,
                                         render::PipelineStage::ComputeShader);
    }
    encoder->SetPipelineState(pipeline.mPipelineState.get());
    encoder->SetRootSignature(mRootSignature.get());
    mConstants.DoSetRootConstantAndRelease(*encoder, 0, *slot);
    slot.reset();
    mDevice->CreateTextureView(mDescriptorRange.get(), 0, &source);
    encoder->SetRootDescriptorTable(1, mDescriptorRange.get(), 0);
    encoder->SetRootUnorderedAccessBufferView(2, mOutputBuffer.get(), 0);
    // Each group has groupWidth by 8 threads, and the group count rounds the width up. A
    // 100-pixel-wide F32 copy with a group width of 8 gives 13 groups; with U8's 2 it gives 50.
    const uint32_t groupWidth = GetNumProccessedPixels(format);
    encoder->Dispatch((static_cast<uint32_t>(width) + groupWidth - 1) / groupWidth,
                      (static_cast<uint32_t>(height) + 7) / 8, 1, groupWidth, 8, 1);
    // Recorded after the dispatch in the same encoder, so the kernel still reads a shader
    // resource. Without restoreState the source stays a shader resource.
    if (restoreState && source.mCurrentState != finalState) {
        encoder->TextureTransitionBarrier(&source, finalState);
    }
    encoder->EndEncoding();
}

void CopyFromTextureToBuffer::CopyToReadback(render::CommandList& commandList)
{
    if (!mOutputBuffer || !mReadbackBuffer) {
        KO_FAIL("Read-back buffers of \"{}\" are missing", mName);
    }
    OwningPtr<render::CopyCommandEncoder> encoder = commandList.CreateCopyCommandEncoder();
    // Leaves the output buffer in CopySource, which the next Copy detects and orders after this
    // copy.
    if (mOutputBuffer->mCurrentState != render::BufferState::CopySource) {
        encoder->BufferTransitionBarrier(mOutputBuffer.get(), render::BufferState::CopySource,
                                         render::PipelineStage::ComputeShader, render::PipelineStage::Transfer);
    }
    // Moves the whole output buffer. The read-back buffer is never smaller, because EnsureBuffer
    // sizes it after the output buffer.
    encoder->CopyBuffer(mReadbackBuffer.get(), mOutputBuffer.get());
    encoder->EndEncoding();
}

void CopyFromTextureToBuffer::ReadBack(const render::Footprint& footprint, void* destination,
                                       int32_t destinationRowStride)
{
    const uint64_t rowPitch = footprint.rowPitch;
    // Reads height rows of the full pitch, padding included. The size check rejects a footprint
    // larger than the buffer EnsureBuffer made.
    const uint64_t readBytes = rowPitch * footprint.height;
    if (!mReadbackBuffer || readBytes > mReadbackBuffer->mSize) {
        KO_FAIL("Read-back of {} rows of {} bytes exceeds the read-back buffer of \"{}\"", footprint.height, rowPitch,
                mName);
    }
    // A negative stride writes the rows upward from destination, so only its magnitude must hold a
    // row.
    if (!destination || static_cast<uint64_t>(std::llabs(destinationRowStride)) < rowPitch) {
        KO_FAIL("Read-back destination with row stride {} cannot take rows of {} bytes", destinationRowStride,
                rowPitch);
    }
    // Maps the read-back memory directly and waits for nothing, so the GPU must have finished the
    // copy recorded by CopyToReadback before this call.
    const auto* source = static_cast<const std::byte*>(mReadbackBuffer->Map(0, 0));
    auto* row = static_cast<std::byte*>(destination);
    for (uint32_t i = 0; i < footprint.height; ++i) {
        std::memcpy(row + static_cast<std::ptrdiff_t>(i) * destinationRowStride, source + i * rowPitch, rowPitch);
    }
    mReadbackBuffer->Unmap();
}

CopyPipeline& CopyFromTextureToBuffer::GetPipeline(PixelChannels channels, ChannelFormat format,
                                                   ColorSpace colorSpace, bool msaa)
{
    const uint32_t key = GetPipelineKey(channels, format, colorSpace, msaa);
    if (const auto found = mPipelines.find(key); found != mPipelines.end()) {
        return found->second;
    }
    const std::string shaderName = GetDstFormatShaderName(channels, format, colorSpace);
    // MSAA sources use the same kernel name with KO_MSAA defined.
    const std::set<std::string> defines = msaa ? std::set<std::string>{"KO_MSAA"} : std::set<std::string>{};
    return mPipelines.emplace(key, MakeCopyPipeline(*mDevice, shaderName, defines, *mRootSignature)).first->second;
}

void CopyFromTextureToBuffer::ValidateCopy(const render::Footprint& footprint, int32_t bytesPerPixel, bool msaa,
                                           int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                                           const render::Texture& source, int32_t srcX, int32_t srcY) const
{
    const uint64_t rowPitch = footprint.rowPitch;
    // The pitch must hold a footprint row of pixels, fit in int32_t for the constants, and fit
    // within totalBytes across the height. For example, 100 pixels of 4 bytes need a pitch of at
    // least 400.
    if (rowPitch < uint64_t{footprint.width} * static_cast<uint64_t>(bytesPerPixel) ||
        rowPitch > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        rowPitch * footprint.height > footprint.totalBytes) {
        KO_FAIL("Invalid read-back footprint {}x{} with row pitch {} and {} bytes for {} bytes per pixel",
                footprint.width, footprint.height, footprint.rowPitch, footprint.totalBytes, bytesPerPixel);
    }
    // EnsureBuffer must have been called for a footprint at least this large.
    if (!mOutputBuffer || mOutputBuffer->mSize < footprint.totalBytes) {
        KO_FAIL("Read-back buffers of \"{}\" are smaller than the footprint's {} bytes", mName, footprint.totalBytes);
    }
    const auto inside = [](int64_t offset, int64_t size, int64_t extent) {
        return offset >= 0 && size > 0 && offset + size <= extent;
    };
    if (!inside(dstX, width, footprint.width) || !inside(dstY, height, footprint.height)) {
        KO_FAIL("Read-back region {}x{} at ({}, {}) is empty or outside the footprint of {}x{}", width, height, dstX,
                dstY, footprint.width, footprint.height);
    }
    // With MSAA, the source region read is twice the output size in each direction, so a 64 by 64
    // output needs 128 by 128 texels starting at srcX, srcY.
    const int64_t scale = msaa ? 2 : 1;
    if (!inside(srcX, width * scale, source.mDescription.width) ||
        !inside(srcY, height * scale, source.mDescription.height)) {
        KO_FAIL("Read-back source region {}x{} at ({}, {}) is outside texture \"{}\" of {}x{}", width * scale,
                height * scale, srcX, srcY, source.GetName(), source.mDescription.width, source.mDescription.height);
    }
}

} // namespace ko
