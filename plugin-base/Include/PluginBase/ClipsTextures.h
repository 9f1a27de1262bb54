#pragma once

#include <PluginBase/ImageInfo.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/RenderUtils/CopyRect.h>

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ko::render {
class CommandList;
class Device;
class RenderUtilitiesCache;
class Texture;
} // namespace ko::render

namespace ko {

class ClipInfoGetter;
class CopyFromBufferToTexture;
class CopyFromTextureToTexture;
struct InputClipRequest;

// How one clip lies in its atlas, as the effect's shaders read it.
struct ClipAtlasInfo {
    uint32_t mIsEmpty = 0; // 1 for the placeholder of an empty clip
    uint32_t mUnused = 0;
    glm::vec2 mFullSize{0.0f};          // the image's width and height in pixels
    glm::vec2 mPartContentOffset{0.0f}; // left and top border of each tile in texels
    glm::vec2 mPartContentSize{0.0f};   // content pixels per tile
    glm::vec2 mPartFullSize{0.0f};      // the atlas texture's width and height
    glm::vec2 mPartsCount{0.0f};        // tiles along x and along y
};

static_assert(std::is_standard_layout_v<ClipAtlasInfo> && sizeof(ClipAtlasInfo) == 48);
static_assert(offsetof(ClipAtlasInfo, mFullSize) == 8 && offsetof(ClipAtlasInfo, mPartContentOffset) == 16 &&
              offsetof(ClipAtlasInfo, mPartContentSize) == 24 && offsetof(ClipAtlasInfo, mPartFullSize) == 32 &&
              offsetof(ClipAtlasInfo, mPartsCount) == 40);

// One clip as the effect's draw receives it.
struct InputClipTexture {
    ClipAtlasInfo mAtlasInfo;
    render::Texture* mTexture = nullptr; // not owned
    int32_t mOffsetX = 0;                // the image's position in the host's layer space
    int32_t mOffsetY = 0;
};

struct ClipAtlasOptions {
    render::Format mFormat = render::Format::RGBA32Float; // selects the atlas
    int32_t mEdgeMode = 1;                                // 0 wraps, 1 clamps at the image's edges
};

// The tiling of one clip into an atlas texture array whose sides are at most the maximum texture
// size M. An image side longer than M is split into tiles of M - 2 content pixels with a one-pixel
// border on each side, one tile per slice; a side that fits lies in one tile, with borders where an
// existing, larger atlas leaves room. The atlas never shrinks.
class ClipAtlasLayout {
public:
    struct Axis {
        int32_t mSize = 0; // the image's extent
        bool mSplit = false;
        int32_t mTiles = 1;
        int32_t mTileSize = 0;     // atlas texels of one tile: M when split, else the image's extent
        int32_t mExistingSize = 0; // of the current atlas, 0 without one
        int32_t mTextureSize = 0;
        int32_t mBorderBefore = 0; // left or top
        int32_t mBorderAfter = 0;  // right or bottom
    };

    // One tile: the rectangle it fills in its slice and the image position of the rectangle's first
    // texel (-1 for a border).
    struct Tile {
        CopyRect mRect;
        glm::ivec2 mSourceOffset{0};
        int32_t mSlice = 0;
    };

    // Throws for an empty image and for a maximum texture size of 2 or less, which leaves no room
    // for content between the borders.
    ClipAtlasLayout(int32_t width, int32_t height, int32_t maxTextureSize, const render::Texture* atlas);

    const Axis& GetX() const { return mX; }
    const Axis& GetY() const { return mY; }
    int32_t GetTileCount() const { return mX.mTiles * mY.mTiles; }
    int32_t GetTextureSlices() const { return mTextureSlices; }
    // True when the current atlas is missing or too small in any direction.
    bool NeedsNewTexture() const;
    // The tile of that column and row, in slice column + row * tiles along x.
    Tile GetTile(int32_t column, int32_t row) const;
    ClipAtlasInfo GetAtlasInfo() const;

private:
    Axis MakeAxis(int32_t size, int32_t existingSize) const;
    // Extent and image offset of the tile at that index along one axis.
    std::pair<int32_t, int32_t> GetTileSpan(const Axis& axis, int32_t index) const;

    int32_t mMaxTextureSize;
    Axis mX;
    Axis mY;
    int32_t mExistingSlices = 0;
    int32_t mTextureSlices = 0;
};

// Turns the input clips of a render request into textures the effect's shaders sample, whatever
// their size: each clip and format has an atlas texture array, kept and grown across calls, and
// clips marked empty share a 1x1 placeholder. One object per device thread context, kept in its
// render utilities cache together with the two copy kernels it uses; used by that context's thread.
class ClipsTextures {
public:
    ClipsTextures(render::Device& device, render::RenderUtilitiesCache& owner);
    ClipsTextures(const ClipsTextures&) = delete;
    ClipsTextures& operator=(const ClipsTextures&) = delete;

    // Gives every request at least the current host time and asks the host layers without plug-in
    // content for their rectangles, marking those without one empty.
    void UpdateRequests(std::vector<InputClipRequest>& requests, ClipInfoGetter& getter);
    // Uploads one frame of a clip into its atlas for the options' format and waits for the GPU. An
    // image with neither pixels nor a texture is skipped. When anything fails, the clip keeps its
    // previous atlas and description.
    void Update(int32_t parameterIndex, const std::string& name, int32_t frameIndex, int32_t frameCount,
                const ImageInfo& image, ClipAtlasOptions options);
    // The atlases of the present clips and the placeholder for the empty ones; an index in both
    // lists ends as empty. Throws for a present clip without an atlas of the format.
    std::unordered_map<int32_t, InputClipTexture> GetTextures(const std::vector<int32_t>& present,
                                                              const std::vector<int32_t>& empty,
                                                              render::Format format);

private:
    struct ClipEntry {
        ClipAtlasInfo mAtlasInfo;
        OwningPtr<render::Texture> mTexture;
        int32_t mOffsetX = 0;
        int32_t mOffsetY = 0;
    };

    ClipEntry* FindEntry(render::Format format, int32_t parameterIndex);
    OwningPtr<render::Texture> CreateAtlasTexture(const std::string& name, const ClipAtlasLayout& layout,
                                                  render::Format format) const;
    void RecordTiles(render::CommandList& commandList, render::Texture& atlas, const ClipAtlasLayout& layout,
                     const ImageInfo& image, int32_t edgeMode);
    // The placeholder, cleared to zero before it is handed out.
    OwningPtr<render::Texture> CreateEmptyTexture(render::Format format) const;
    // Submits the list on the calling thread's queue and waits for the GPU.
    void ExecuteAndWait(render::CommandList& commandList) const;
    CopyFromBufferToTexture& GetBufferCopier();
    CopyFromTextureToTexture& GetTextureCopier();

    render::Device* mDevice;
    render::RenderUtilitiesCache* mOwner;
    std::unordered_map<render::Format, std::unordered_map<int32_t, ClipEntry>> mTextures;
    OwningPtr<render::Texture> mEmptyTexture;
};

// The calling thread's clip textures, made on first use in its render utilities cache.
ClipsTextures& GetClipsTextures(render::Device& device);

} // namespace ko
