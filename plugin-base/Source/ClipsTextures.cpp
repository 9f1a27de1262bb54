/*
 * Keeps GPU atlases of input clip images for one device, keyed by texture format and parameter
 * index, and hands them to the draw. ClipAtlasLayout works out how an image fits. An axis longer
 * than the maximum texture size is cut into tiles of that size, each holding two fewer content
 * pixels between one-pixel borders, and tiles go to separate slices of a 2D texture array. Update
 * lays the image out against any existing atlas and creates a bigger texture only when needed. It
 * records a copy for every tile, waits for the GPU, and only then stores the atlas and its info.
 * GetTextures returns the stored entries, with a shared 1x1 zero texture for empty clips.
 */
#include <PluginBase/ClipsTextures.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/CopyCommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RenderUtilitiesCache.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>
#include <PluginBase/RenderUtils/CopyFromTextureToTexture.h>

#include <algorithm>
#include <cstring>

namespace ko {
namespace {

// Info for a clip without content: flagged empty, with every size and part count set to 1 to match
// the 1x1 empty texture.
ClipAtlasInfo GetEmptyAtlasInfo()
{
    ClipAtlasInfo info;
    info.mIsEmpty = 1;
    info.mFullSize = {1.0f, 1.0f};
    info.mPartContentSize = {1.0f, 1.0f};
    info.mPartFullSize = {1.0f, 1.0f};
    info.mPartsCount = {1.0f, 1.0f};
    return info;
}

// A single-mip, single-sample 2D texture array with unordered access; one slice per tile.
render::TextureDescription GetAtlasDescription(render::Format format, int32_t width, int32_t height, int32_t slices)
{
    render::TextureDescription description;
    description.dimension = render::TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.depthOrArraySize = slices;
    description.isArray = true;
    description.mipLevels = 1;
    description.sampleCount = 1;
    description.sampleQuality = 0;
    description.usage = render::TextureUsage::UnorderedAccess;
    return description;
}

} // namespace

// The maximum size must exceed 2 so that a split tile keeps at least one content pixel between its
// two borders. Each axis and the slice count take the larger of existing and needed, so a reused
// atlas never shrinks.
ClipAtlasLayout::ClipAtlasLayout(int32_t width, int32_t height, int32_t maxTextureSize, const render::Texture* atlas)
    : mMaxTextureSize(maxTextureSize)
{
    if (maxTextureSize <= 2) {
        KO_FAIL("A maximum texture size of {} leaves no room for clip atlas tiles", maxTextureSize);
    }
    if (width <= 0 || height <= 0) {
        KO_FAIL("Invalid clip size {}x{}", width, height);
    }
    mX = MakeAxis(width, atlas ? atlas->mDescription.width : 0);
    mY = MakeAxis(height, atlas ? atlas->mDescription.height : 0);
    mExistingSlices = atlas ? atlas->mDescription.depthOrArraySize : 0;
    mTextureSlices = std::max(mExistingSlices, GetTileCount());
}

// Without an atlas the existing sizes are 0 while tile sizes are positive, so a first update
// always needs a new texture.
bool ClipAtlasLayout::NeedsNewTexture() const
{
    return mX.mExistingSize < mX.mTileSize || mY.mExistingSize < mY.mTileSize || mExistingSlices < GetTileCount();
}

// The slice index runs row by row, so with 3 columns tile (1,2) goes to slice 7. The source offset
// can be -1, which takes in the border pixel before the content.
ClipAtlasLayout::Tile ClipAtlasLayout::GetTile(int32_t column, int32_t row) const
{
    const auto [width, x] = GetTileSpan(mX, column);
    const auto [height, y] = GetTileSpan(mY, row);
    return {{0, 0, width, height}, {x, y}, column + row * mX.mTiles};
}

// Split axes report mMaxTextureSize - 2 content pixels per part, and whole axes report their own
// size. The content offset is the leading border, 0 or 1.
ClipAtlasInfo ClipAtlasLayout::GetAtlasInfo() const
{
    const auto contentSize = [this](const Axis& axis) {
        return static_cast<float>(axis.mSplit ? mMaxTextureSize - 2 : axis.mSize);
    };
    ClipAtlasInfo info;
    info.mFullSize = {static_cast<float>(mX.mSize), static_cast<float>(mY.mSize)};
    info.mPartContentOffset = {static_cast<float>(mX.mBorderBefore), static_cast<float>(mY.mBorderBefore)};
    info.mPartContentSize = {contentSize(mX), contentSize(mY)};
    info.mPartFullSize = {static_cast<float>(mX.mTextureSize), static_cast<float>(mY.mTextureSize)};
    info.mPartsCount = {static_cast<float>(mX.mTiles), static_cast<float>(mY.mTiles)};
    return info;
}

// With a maximum of 4096 and a size of 10000, the axis splits into ceil(10000/4094) = 3 tiles of
// 4096. A size of 1000 on a 1001-wide atlas is not split and gets a border before (1001 > 1000)
// but none after (1001 is not above 1001).
ClipAtlasLayout::Axis ClipAtlasLayout::MakeAxis(int32_t size, int32_t existingSize) const
{
    const int64_t content = mMaxTextureSize - 2;
    Axis axis;
    axis.mSize = size;
    axis.mSplit = size > mMaxTextureSize;
    // Computed in 64 bits so that size + content - 1 cannot overflow for sizes near the int32
    // limit.
    axis.mTiles = axis.mSplit ? static_cast<int32_t>((int64_t{size} + content - 1) / content) : 1;
    axis.mTileSize = axis.mSplit ? mMaxTextureSize : size;
    axis.mExistingSize = existingSize;
    axis.mTextureSize = std::max(existingSize, axis.mTileSize);
    axis.mBorderBefore = axis.mSplit || axis.mTextureSize > size ? 1 : 0;
    axis.mBorderAfter = axis.mSplit || int64_t{axis.mTextureSize} > int64_t{size} + axis.mBorderBefore ? 1 : 0;
    return axis;
}

// With a maximum of 4096, a size of 10000 and both borders, the bordered length is 10002. Tiles 0
// and 1 span 4096 and the last spans 10002 - 4094*2 = 1814; tile 1 starts reading at 1*4094 - 1 =
// 4093.
std::pair<int32_t, int32_t> ClipAtlasLayout::GetTileSpan(const Axis& axis, int32_t index) const
{
    const int32_t content = mMaxTextureSize - 2;
    const int32_t bordered = axis.mSize + axis.mBorderBefore + axis.mBorderAfter;
    int32_t extent = bordered;
    if (axis.mSplit) {
        extent = index + 1 < axis.mTiles ? mMaxTextureSize : bordered - content * (axis.mTiles - 1);
    }
    return {extent, index * content - axis.mBorderBefore};
}

// The owner is the utilities cache where the copiers are kept as shared slots.
ClipsTextures::ClipsTextures(render::Device& device, render::RenderUtilitiesCache& owner)
    : mDevice(&device)
    , mOwner(&owner)
{
}

// Prepares requests for the plain render path. Frames default to the current time, clips without a
// rectangle become empty, and type 0 requests take the layer's rectangle.
void ClipsTextures::UpdateRequests(std::vector<InputClipRequest>& requests, ClipInfoGetter& getter)
{
    const Time now = GetCurrentTime();
    for (InputClipRequest& request : requests) {
        if (request.mFrames.empty()) {
            request.mFrames.push_back(now);
        }
        // Content the plug-in makes itself has no host layer to take a rectangle from.
        if (request.mResultClipType == ResultClipType::PluginTexture) {
            continue;
        }
        if (!getter.HasRect(request.mIndex)) {
            request.mEmpty = true;
        }
        if (!request.mEmpty && request.mType == 0) {
            request.mRect = getter.GetRect(request.mIndex);
        }
    }
}

// An image with neither pixels nor texture leaves the entry unchanged. Only a frame count of 1 is
// accepted, and the unnamed int is ignored.
void ClipsTextures::Update(int32_t parameterIndex, const std::string& name, int32_t, int32_t frameCount,
                           const ImageInfo& image, ClipAtlasOptions options)
{
    if (!image.mPixels && !image.mTexture) {
        return;
    }
    if (frameCount != 1) {
        KO_FAIL("Multiframe atlases are not supported yet.");
    }
    ClipEntry* entry = FindEntry(options.mFormat, parameterIndex);
    render::Texture* current = entry ? entry->mTexture.get() : nullptr;
    const ClipAtlasLayout layout(image.mWidth, image.mHeight, mDevice->mMaxTextureSize, current);
    // The entry changes only once the GPU has filled the atlas, so that a failure leaves the clip's
    // previous atlas and description together.
    OwningPtr<render::Texture> created;
    if (layout.NeedsNewTexture()) {
        created = CreateAtlasTexture(name, layout, options.mFormat);
    }
    // Current cannot be null here, since a missing atlas always needs a new texture.
    render::Texture& atlas = created ? *created : *current;
    {
        render::Device::ThreadContext& context = mDevice->GetCurrentThreadContext();
        OwningPtr<render::CommandList> commandList = context.mCommandQueue->CreateCommandList("MakeAtlas" + name);
        commandList->SetDescriptorHeaps(context.mResourceHeap.get(), context.mSamplerHeap.get());
        RecordTiles(*commandList, atlas, layout, image, options.mEdgeMode);
        // Blocks until the copies finish, so the entry below changes only after a completed
        // upload.
        ExecuteAndWait(*commandList);
    }
    // operator[] creates the entry on its first update; an existing texture is replaced only when
    // a new one was created.
    ClipEntry& updated = mTextures[options.mFormat][parameterIndex];
    if (created) {
        updated.mTexture = std::move(created);
    }
    updated.mAtlasInfo = layout.GetAtlasInfo();
    updated.mOffsetX = image.mOffsetX;
    updated.mOffsetY = image.mOffsetY;
}

// Every present index must already have an entry in this format, or the call throws. Empty indices
// are written last with insert_or_assign, so an index in both lists ends up empty.
std::unordered_map<int32_t, InputClipTexture> ClipsTextures::GetTextures(const std::vector<int32_t>& present,
                                                                         const std::vector<int32_t>& empty,
                                                                         render::Format format)
{
    std::unordered_map<int32_t, InputClipTexture> result;
    for (const int32_t index : present) {
        const ClipEntry* entry = FindEntry(format, index);
        if (!entry) {
            KO_FAIL("Clip {} has no texture of format {}; it was not updated", index, static_cast<int32_t>(format));
        }
        InputClipTexture& texture = result[index];
        texture.mAtlasInfo = entry->mAtlasInfo;
        texture.mAtlasInfo.mIsEmpty = 0;
        texture.mAtlasInfo.mUnused = 0;
        texture.mTexture = entry->mTexture.get();
        texture.mOffsetX = entry->mOffsetX;
        texture.mOffsetY = entry->mOffsetY;
    }
    if (!empty.empty() && !mEmptyTexture) {
        mEmptyTexture = CreateEmptyTexture(format);
    }
    for (const int32_t index : empty) {
        result.insert_or_assign(index, InputClipTexture{GetEmptyAtlasInfo(), mEmptyTexture.get(), 0, 0});
    }
    return result;
}

// Looks up without inserting; returns null when either the format or the index is missing.
ClipsTextures::ClipEntry* ClipsTextures::FindEntry(render::Format format, int32_t parameterIndex)
{
    const auto clips = mTextures.find(format);
    if (clips == mTextures.end()) {
        return nullptr;
    }
    const auto entry = clips->second.find(parameterIndex);
    return entry == clips->second.end() ? nullptr : &entry->second;
}

// The layout's texture sizes and slice count already include any larger dimensions of the existing
// atlas.
OwningPtr<render::Texture> ClipsTextures::CreateAtlasTexture(const std::string& name, const ClipAtlasLayout& layout,
                                                             render::Format format) const
{
    const render::TextureDescription description = GetAtlasDescription(
        format, layout.GetX().mTextureSize, layout.GetY().mTextureSize, layout.GetTextureSlices());
    return mDevice->CreateTexture(name, description, render::MemoryType::GpuOnly, render::TextureState::Common);
}

// A buffer image is staged once before the loop, and every tile uploads from it using the returned
// pitch. A texture image is copied directly. Each tile writes its own slice, starting at the slice
// origin.
void ClipsTextures::RecordTiles(render::CommandList& commandList, render::Texture& atlas,
                                const ClipAtlasLayout& layout, const ImageInfo& image, int32_t edgeMode)
{
    const glm::ivec2 imageSize{image.mWidth, image.mHeight};
    const int32_t stagedPitch = image.mTexture ? 0 : GetBufferCopier().UploadImageToTmpBuffer(commandList, image);
    for (int32_t column = 0; column < layout.GetX().mTiles; ++column) {
        for (int32_t row = 0; row < layout.GetY().mTiles; ++row) {
            const ClipAtlasLayout::Tile tile = layout.GetTile(column, row);
            if (image.mTexture) {
                GetTextureCopier().Copy(commandList, atlas, tile.mRect, tile.mSlice, image, tile.mSourceOffset,
                                        imageSize, edgeMode, nullptr);
            } else {
                GetBufferCopier().Upload(commandList, atlas, tile.mRect, tile.mSlice, edgeMode, stagedPitch,
                                         image.mPixelChannels, image.mChannelFormat, image.mColorSpace,
                                         image.mPreMultiplication, tile.mSourceOffset, imageSize);
            }
        }
    }
}

// Fills a 1x1 single-slice texture with zeros from an upload buffer sized by the texture's
// footprint, then waits for the copy to finish.
OwningPtr<render::Texture> ClipsTextures::CreateEmptyTexture(render::Format format) const
{
    OwningPtr<render::Texture> texture = mDevice->CreateTexture("Empty", GetAtlasDescription(format, 1, 1, 1),
                                                                render::MemoryType::GpuOnly,
                                                                render::TextureState::Common);
    const render::Footprint footprint = texture->GetFootprint({});
    OwningPtr<render::Buffer> zeros =
        mDevice->CreateBuffer("EmptyUpload", footprint.totalBytes, render::MemoryType::Upload, {},
                              render::BufferState::GenericRead, render::BufferFlags::DenyShaderResource);
    std::memset(zeros->Map(0, 0), 0, footprint.totalBytes);
    zeros->Unmap();
    OwningPtr<render::CommandList> commandList =
        mDevice->GetCurrentThreadContext().mCommandQueue->CreateCommandList("MakeEmpty");
    OwningPtr<render::CopyCommandEncoder> encoder = commandList->CreateCopyCommandEncoder();
    encoder->TextureTransitionBarrier(texture.get(), render::TextureState::CopyDest);
    encoder->CopyToTextureFromBuffer(texture.get(), {}, zeros.get(), 0);
    encoder->EndEncoding();
    encoder.reset();
    ExecuteAndWait(*commandList);
    return texture;
}

void ClipsTextures::ExecuteAndWait(render::CommandList& commandList) const
{
    // Blocks the calling thread until the queue has run the list.
    mDevice->GetCurrentThreadContext().mCommandQueue->Execute(&commandList)->Wait();
}

// Made on first use inside the owner's cache and reused after that.
CopyFromBufferToTexture& ClipsTextures::GetBufferCopier()
{
    return mOwner->GetSlot<CopyFromBufferToTexture>(
        [this] { return MakeOwning<CopyFromBufferToTexture>(*mDevice, "UpdateClipsTextures"); });
}

CopyFromTextureToTexture& ClipsTextures::GetTextureCopier()
{
    return mOwner->GetSlot<CopyFromTextureToTexture>([this] { return MakeOwning<CopyFromTextureToTexture>(*mDevice); });
}

// One ClipsTextures per device, made on the first call and kept in the device's render utilities
// cache.
ClipsTextures& GetClipsTextures(render::Device& device)
{
    render::RenderUtilitiesCache& cache = device.GetRenderUtilities();
    return cache.GetSlot<ClipsTextures>([&] { return MakeOwning<ClipsTextures>(device, cache); });
}

} // namespace ko
