/*
 * Checks how clip images become atlas textures. ClipAtlasLayout splits an image into bordered
 * tiles no larger than the device's maximum texture size. ClipsTextures creates or reuses one
 * array texture per clip, records the copies into a named queue submission and returns textures
 * with their ClipAtlasInfo. The fixture builds GPU or CPU images and reads back the constant
 * blocks the copy shaders received, so each test compares recorded commands, constants and device
 * calls. Further tests cover the shared 1x1 placeholder for empty clips, failures that must keep
 * the last good atlas, and how UpdateRequests fills clip requests inside a host call.
 */
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/RenderUtils/CopyConstants.h>

#include "RenderUtils/CopyFixture.h"
#include "Support/TestHostCall.h"

#include <glm/vec3.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ko {
namespace {

using namespace render;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// GetTextures must be asked for this same format; asking for another throws "has no texture of
// format".
constexpr ClipAtlasOptions kOptions{Format::RGBA32Float, 1};

// Expected ClipAtlasInfo values as vectors, in the order: full image size, content offset inside a
// tile, content size per tile, tile size, and tile counts in x and y.
struct ExpectedInfo {
    glm::vec2 mFullSize;
    glm::vec2 mContentOffset;
    glm::vec2 mContentSize;
    glm::vec2 mPartFullSize;
    glm::vec2 mPartsCount;
};

// Both flags must be zero, so this only fits non-empty atlases; the empty placeholder is checked
// field by field in its own test.
void ExpectInfo(const ClipAtlasInfo& info, const ExpectedInfo& expected)
{
    EXPECT_EQ(info.mIsEmpty, 0u);
    EXPECT_EQ(info.mUnused, 0u);
    EXPECT_EQ(info.mFullSize, expected.mFullSize);
    EXPECT_EQ(info.mPartContentOffset, expected.mContentOffset);
    EXPECT_EQ(info.mPartContentSize, expected.mContentSize);
    EXPECT_EQ(info.mPartFullSize, expected.mPartFullSize);
    EXPECT_EQ(info.mPartsCount, expected.mPartsCount);
}

class ClipsTexturesTest : public test::CopyTest {
protected:
    // A render-target RGBA8Unorm texture standing for a host GPU frame, marked un-premultiplied
    // and without a pixel pointer; updates from it record texture-to-texture copy constants.
    ImageInfo GpuImage(int32_t width, int32_t height)
    {
        ImageInfo image;
        image.mWidth = width;
        image.mHeight = height;
        image.mTexture = MakeTexture("Layer", width, height, TextureState::RenderTarget, Format::RGBA8Unorm, 1, false);
        image.mPreMultiplication = Premultiplication::UnPreMultiplied;
        return image;
    }

    // A CPU frame of tightly packed 4-byte pixels, all bytes 1, for example 20x12 gives 960 bytes
    // with an 80-byte row. The buffer is kept in the fixture's pixels list so the pointer stays
    // valid until the test ends.
    ImageInfo CpuImage(int32_t width, int32_t height)
    {
        pixels.emplace_back(static_cast<std::size_t>(width * height * 4), uint8_t{1});
        ImageInfo image;
        image.mWidth = width;
        image.mHeight = height;
        image.mRowBytes = width * 4;
        image.mPixels = pixels.back().data();
        return image;
    }

    // The atlas of one clip in the fixture's RGBA32Float format; at() throws if the clip is not in
    // the result.
    Texture* AtlasOf(int32_t index)
    {
        return clips.GetTextures({index}, {}, Format::RGBA32Float).at(index).mTexture;
    }

    // The constant blocks of the tiles of the latest update, in recording order.
    template <typename Constants>
    std::vector<Constants> TileConstants() const
    {
        std::vector<Constants> result;
        // Only the last executed submission is read, so call this right after the Update under
        // test; it holds one constant block per tile.
        for (const std::vector<std::byte>& bytes : queue.mExecuted.back().mConstants) {
            result.push_back(test::ToConstants<Constants>(bytes));
        }
        return result;
    }

    // Taken from the device, so every GetClipsTextures call on the same device returns this
    // object, as the first test checks.
    ClipsTextures& clips = GetClipsTextures(device);
    std::vector<std::vector<uint8_t>> pixels;
};

TEST_F(ClipsTexturesTest, TheContextKeepsOneObject)
{
    EXPECT_EQ(&GetClipsTextures(device), &clips);
}

// One worked layout: image size, optional existing atlas, whether a new texture is needed,
// resulting texture size and slices, the borders, the tiles of the first row and the atlas info.
struct LayoutCase {
    const char* mCase;
    glm::ivec2 mImage;
    glm::ivec3 mExisting; // width, height, slices of the current atlas; 0 for none
    bool mNewTexture;
    glm::ivec3 mTexture;
    std::array<int32_t, 4> mBorders; // left, top, right, bottom
    std::vector<ClipAtlasLayout::Tile> mTiles;
    ExpectedInfo mInfo;
};

TEST_F(ClipsTexturesTest, TheAtlasLayoutOfTheWorkedCases)
{
    // A border pixel goes before and after the content on each axis while the texture has room,
    // the one before first. Split along x: a 16384-wide tile keeps 16382 content columns, so 20000
    // needs two slices; the second reads from 16382 - 1 = 16381 and is 20000 - 16382 + 2 = 3620
    // wide. A 499-wide image in a 500 atlas only gets the left border, and an atlas with too few
    // slices is replaced.
    const std::vector<LayoutCase> cases{
        {"a new clip that fits",
         {500, 300},
         {0, 0, 0},
         true,
         {500, 300, 1},
         {0, 0, 0, 0},
         {{{0, 0, 500, 300}, {0, 0}, 0}},
         {{500, 300}, {0, 0}, {500, 300}, {500, 300}, {1, 1}}},
        {"a smaller frame in the existing atlas",
         {400, 200},
         {500, 300, 1},
         false,
         {500, 300, 1},
         {1, 1, 1, 1},
         {{{0, 0, 402, 202}, {-1, -1}, 0}},
         {{400, 200}, {1, 1}, {400, 200}, {500, 300}, {1, 1}}},
        {"one column short of the atlas",
         {499, 300},
         {500, 300, 1},
         false,
         {500, 300, 1},
         {1, 0, 0, 0},
         {{{0, 0, 500, 300}, {-1, 0}, 0}},
         {{499, 300}, {1, 0}, {499, 300}, {500, 300}, {1, 1}}},
        {"split along x",
         {20000, 100},
         {0, 0, 0},
         true,
         {16384, 100, 2},
         {1, 0, 1, 0},
         {{{0, 0, 16384, 100}, {-1, 0}, 0}, {{0, 0, 3620, 100}, {16381, 0}, 1}},
         {{20000, 100}, {1, 0}, {16382, 100}, {16384, 100}, {2, 1}}},
        {"exactly the maximum",
         {16384, 10},
         {0, 0, 0},
         true,
         {16384, 10, 1},
         {0, 0, 0, 0},
         {{{0, 0, 16384, 10}, {0, 0}, 0}},
         {{16384, 10}, {0, 0}, {16384, 10}, {16384, 10}, {1, 1}}},
        {"one past the maximum",
         {16385, 10},
         {0, 0, 0},
         true,
         {16384, 10, 2},
         {1, 0, 1, 0},
         {{{0, 0, 16384, 10}, {-1, 0}, 0}, {{0, 0, 5, 10}, {16381, 0}, 1}},
         {{16385, 10}, {1, 0}, {16382, 10}, {16384, 10}, {2, 1}}},
        {"more slices than the atlas has",
         {16385, 10},
         {16384, 10, 1},
         true,
         {16384, 10, 2},
         {1, 0, 1, 0},
         {{{0, 0, 16384, 10}, {-1, 0}, 0}, {{0, 0, 5, 10}, {16381, 0}, 1}},
         {{16385, 10}, {1, 0}, {16382, 10}, {16384, 10}, {2, 1}}},
    };
    for (const LayoutCase& layoutCase : cases) {
        SCOPED_TRACE(layoutCase.mCase);
        // A slice count of zero means no atlas exists yet, as on a clip's first frame.
        const Texture* existing = layoutCase.mExisting.z == 0
                                      ? nullptr
                                      : MakeTexture("Existing", layoutCase.mExisting.x, layoutCase.mExisting.y,
                                                    TextureState::Common, Format::RGBA32Float, layoutCase.mExisting.z);
        // 16384 is the maximum texture size for every case.
        const ClipAtlasLayout layout(layoutCase.mImage.x, layoutCase.mImage.y, 16384, existing);
        EXPECT_EQ(layout.NeedsNewTexture(), layoutCase.mNewTexture);
        EXPECT_EQ(glm::ivec3(layout.GetX().mTextureSize, layout.GetY().mTextureSize, layout.GetTextureSlices()),
                  layoutCase.mTexture);
        EXPECT_THAT(layoutCase.mBorders, ElementsAre(layout.GetX().mBorderBefore, layout.GetY().mBorderBefore,
                                                     layout.GetX().mBorderAfter, layout.GetY().mBorderAfter));
        ASSERT_EQ(static_cast<std::size_t>(layout.GetTileCount()), layoutCase.mTiles.size());
        // Only the first row of tiles is compared; every case here has a single row.
        for (int32_t column = 0; column < layout.GetX().mTiles; ++column) {
            const ClipAtlasLayout::Tile tile = layout.GetTile(column, 0);
            const ClipAtlasLayout::Tile& expected = layoutCase.mTiles[static_cast<std::size_t>(column)];
            EXPECT_THAT(std::vector<int32_t>({tile.mRect.x, tile.mRect.y, tile.mRect.width, tile.mRect.height}),
                        ElementsAre(expected.mRect.x, expected.mRect.y, expected.mRect.width, expected.mRect.height));
            EXPECT_EQ(tile.mSourceOffset, expected.mSourceOffset);
            EXPECT_EQ(tile.mSlice, expected.mSlice);
        }
        ExpectInfo(layout.GetAtlasInfo(), layoutCase.mInfo);
    }
}

TEST_F(ClipsTexturesTest, AMaximumTextureSizeOfTwoOrLessIsRefused)
{
    // Two or less would leave no content pixel between the border before and the border after, so
    // construction throws and names the size.
    for (const int32_t maxTextureSize : {2, 1, 0, -5}) {
        EXPECT_THAT([&] { ClipAtlasLayout(10, 10, maxTextureSize, nullptr); },
                    ThrowsMessage<Exception>(HasSubstr("A maximum texture size of " + std::to_string(maxTextureSize))));
    }
    // Through Update the refusal comes before any texture is created or any submission is
    // recorded.
    device.mMaxTextureSize = 2;
    EXPECT_THROW(clips.Update(0, "ClipSource", 0, 1, CpuImage(4, 4), kOptions), Exception);
    EXPECT_THAT(queue.mExecuted, IsEmpty());
    EXPECT_EQ(device.CountCalls("CreateTexture"), 0);
    // With 3, each tile keeps one content pixel between two borders, so a 4x4 image becomes 4x4
    // tiles of 3x3 with content at offset 1,1.
    device.mMaxTextureSize = 3;
    clips.Update(0, "ClipSource", 0, 1, CpuImage(4, 4), kOptions);
    ExpectInfo(clips.GetTextures({0}, {}, Format::RGBA32Float).at(0).mAtlasInfo,
               {{4, 4}, {1, 1}, {1, 1}, {3, 3}, {4, 4}});
}

TEST_F(ClipsTexturesTest, AGpuClipIsCopiedIntoItsAtlasAndKeptAcrossFrames)
{
    ImageInfo image = GpuImage(500, 300);
    image.mOffsetX = -7;
    image.mOffsetY = 12;
    clips.Update(1, "ClipSource", 0, 1, image, kOptions);

    ASSERT_EQ(queue.mExecuted.size(), 1u);
    EXPECT_EQ(queue.mExecuted[0].mName, "MakeAtlasClipSource");
    EXPECT_EQ(queue.mExecuted[0].mCommands.front(),
              "SetDescriptorHeaps PluginBase_CB_SR_UA_Heap PluginBaseSamplerHeap");
    // Groups of 8x8 over 500x300: 500 / 8 rounds up to 63 and 300 / 8 to 38.
    EXPECT_THAT(queue.mExecuted[0].mCommands, ::testing::Contains("Dispatch 63 38 1 8 8 1"));
    const auto first = TileConstants<CopyFromTextureToTextureConstants>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].dstSize, glm::ivec2(500, 300));
    EXPECT_EQ(first[0].srcOffset, glm::ivec2(0, 0));
    EXPECT_EQ(first[0].outputSize, glm::ivec2(500, 300));
    EXPECT_EQ(first[0].wrapEdges, 0);
    // The copy receives 2 for the un-premultiplied source image.
    EXPECT_EQ(first[0].premultiplication, 2);

    Texture* atlas = AtlasOf(1);
    EXPECT_EQ(atlas->GetName(), "ClipSource");
    EXPECT_EQ(atlas->mDescription.format, Format::RGBA32Float);
    EXPECT_EQ(atlas->mDescription.width, 500);
    EXPECT_EQ(atlas->mDescription.height, 300);
    EXPECT_EQ(atlas->mDescription.depthOrArraySize, 1);
    // Even a single-slice atlas is created as an array texture.
    EXPECT_TRUE(atlas->mDescription.isArray);
    EXPECT_EQ(atlas->mDescription.usage, TextureUsage::UnorderedAccess);
    EXPECT_EQ(atlas->mMemoryType, MemoryType::GpuOnly);
    const InputClipTexture texture = clips.GetTextures({1}, {}, Format::RGBA32Float).at(1);
    EXPECT_EQ(texture.mOffsetX, -7);
    EXPECT_EQ(texture.mOffsetY, 12);
    ExpectInfo(texture.mAtlasInfo, {{500, 300}, {0, 0}, {500, 300}, {500, 300}, {1, 1}});

    // A smaller frame reuses the same atlas: its tile grows by a border pixel on each side,
    // 402x202 read from -1,-1, while the tile size stays 500x300.
    clips.Update(1, "ClipSource", 0, 1, GpuImage(400, 200), kOptions);
    EXPECT_EQ(AtlasOf(1), atlas);
    const auto second = TileConstants<CopyFromTextureToTextureConstants>();
    EXPECT_EQ(second[0].dstSize, glm::ivec2(402, 202));
    EXPECT_EQ(second[0].srcOffset, glm::ivec2(-1, -1));
    ExpectInfo(clips.GetTextures({1}, {}, Format::RGBA32Float).at(1).mAtlasInfo,
               {{400, 200}, {1, 1}, {400, 200}, {500, 300}, {1, 1}});
    EXPECT_EQ(std::ranges::count(device.Calls(), "CreateTexture ClipSource"), 1);
    EXPECT_EQ(device.CountCalls("CreateRootSignature"), 1); // one texture copier for both frames
}

TEST_F(ClipsTexturesTest, AWideGpuClipIsSplitIntoSlices)
{
    clips.Update(0, "ClipWide", 0, 1, GpuImage(20000, 100), kOptions);
    const auto tiles = TileConstants<CopyFromTextureToTextureConstants>();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].dstSize, glm::ivec2(16384, 100));
    EXPECT_EQ(tiles[0].srcOffset, glm::ivec2(-1, 0));
    EXPECT_EQ(tiles[0].dstSlice, 0);
    EXPECT_EQ(tiles[1].dstSize, glm::ivec2(3620, 100));
    EXPECT_EQ(tiles[1].srcOffset, glm::ivec2(16381, 0));
    EXPECT_EQ(tiles[1].dstSlice, 1);
    // Each tile carries the whole image size, not only its own.
    EXPECT_EQ(tiles[1].outputSize, glm::ivec2(20000, 100));
    Texture* atlas = AtlasOf(0);
    EXPECT_EQ(glm::ivec3(atlas->mDescription.width, atlas->mDescription.height, atlas->mDescription.depthOrArraySize),
              glm::ivec3(16384, 100, 2));
    ExpectInfo(clips.GetTextures({0}, {}, Format::RGBA32Float).at(0).mAtlasInfo,
               {{20000, 100}, {1, 0}, {16382, 100}, {16384, 100}, {2, 1}});
}

TEST_F(ClipsTexturesTest, ACpuClipIsStagedOnceAndUploadedTileByTileColumnFirst)
{
    device.mMaxTextureSize = 10; // 8 content pixels per tile
    ImageInfo image = CpuImage(20, 12);
    image.mPixelChannels = PixelChannels::RGBA;
    clips.Update(3, "ClipOcclusion", 0, 1, image, {Format::RGBA16Float, 0});

    const test::ExecutedList& executed = queue.mExecuted.back();
    EXPECT_EQ(executed.mName, "MakeAtlasClipOcclusion");
    // The whole image is staged with a single buffer copy, and each tile is then copied from that
    // buffer.
    EXPECT_EQ(std::count_if(executed.mCommands.begin(), executed.mCommands.end(),
                            [](const std::string& command) { return command.starts_with("CopyBuffer "); }),
              1);
    const auto tiles = TileConstants<CopyFromBufferToTextureConstants>();
    ASSERT_EQ(tiles.size(), 6u);
    std::vector<int32_t> slices;
    std::vector<glm::ivec2> offsets;
    std::vector<glm::ivec2> sizes;
    for (const CopyFromBufferToTextureConstants& tile : tiles) {
        slices.push_back(tile.dstArrayInd);
        offsets.push_back(tile.srcOffset);
        sizes.push_back(tile.dstSize);
        EXPECT_EQ(tile.srcFullSize, glm::ivec2(20, 12));
        EXPECT_EQ(tile.srcRowPitchBytes, 80);
        EXPECT_EQ(tile.borderLeftSrcX, 19); // wrapping
        EXPECT_EQ(tile.borderRightSrcX, 0);
    }
    // Tiles are recorded column by column, while slices are numbered row by row: 3 columns (20
    // over 8) and 2 rows (12 over 8), so column 0, row 1 is slice 3.
    EXPECT_THAT(slices, ElementsAre(0, 3, 1, 4, 2, 5));
    // Each tile reads from 8 * column - 1 and 8 * row - 1; the last column holds 20 - 16 = 4
    // content pixels plus two borders, hence width 6, and the last row likewise has height 6.
    EXPECT_THAT(offsets, ElementsAre(glm::ivec2(-1, -1), glm::ivec2(-1, 7), glm::ivec2(7, -1), glm::ivec2(7, 7),
                                     glm::ivec2(15, -1), glm::ivec2(15, 7)));
    EXPECT_THAT(sizes, ElementsAre(glm::ivec2(10, 10), glm::ivec2(10, 6), glm::ivec2(10, 10), glm::ivec2(10, 6),
                                   glm::ivec2(6, 10), glm::ivec2(6, 6)));

    Texture* atlas = clips.GetTextures({3}, {}, Format::RGBA16Float).at(3).mTexture;
    EXPECT_EQ(atlas->mDescription.format, Format::RGBA16Float);
    EXPECT_EQ(atlas->mDescription.depthOrArraySize, 6);
    // The message names the format by number; a clip has a texture only in the format it was
    // updated with.
    EXPECT_THAT([&] { clips.GetTextures({3}, {}, Format::RGBA32Float); },
                ThrowsMessage<Exception>(HasSubstr("Clip 3 has no texture of format 1")));
    // One root signature serves the six tile copies.
    EXPECT_EQ(std::ranges::count(device.Calls(), "CreateRootSignature UpdateClipsTextures"), 1);
}

TEST_F(ClipsTexturesTest, ImagesWithoutPixelsAreSkippedAndOnlySingleFramesAreAccepted)
{
    ImageInfo nothing;
    nothing.mWidth = 4;
    nothing.mHeight = 4;
    // Neither pixels nor a texture: Update returns without work, even with the frame count of 3
    // that is refused once there are pixels.
    clips.Update(0, "ClipSource", 0, 3, nothing, kOptions);
    EXPECT_THAT(queue.mExecuted, IsEmpty());
    EXPECT_EQ(device.CountCalls("CreateRootSignature"), 0);

    EXPECT_THAT([&] { clips.Update(0, "ClipSource", 0, 3, CpuImage(4, 4), kOptions); },
                ThrowsMessage<Exception>(HasSubstr("\"Multiframe atlases are not supported yet.\"")));
    // The skipped update left no texture, and the message says the clip was not updated.
    EXPECT_THAT([&] { clips.GetTextures({0}, {}, Format::RGBA32Float); },
                ThrowsMessage<Exception>(HasSubstr("Clip 0 has no texture of format 1; it was not updated")));
}

TEST_F(ClipsTexturesTest, EmptyClipsShareOnePlaceholderClearedOnce)
{
    // No clips were updated and two indices are empty; both share one placeholder.
    const auto result = clips.GetTextures({}, {2, 5}, Format::RGBA32Float);
    ASSERT_EQ(result.size(), 2u);
    for (const int32_t index : {2, 5}) {
        const InputClipTexture& texture = result.at(index);
        EXPECT_EQ(texture.mAtlasInfo.mIsEmpty, 1u);
        EXPECT_EQ(texture.mAtlasInfo.mUnused, 0u);
        EXPECT_EQ(texture.mAtlasInfo.mFullSize, glm::vec2(1, 1));
        EXPECT_EQ(texture.mAtlasInfo.mPartContentOffset, glm::vec2(0, 0));
        EXPECT_EQ(texture.mAtlasInfo.mPartContentSize, glm::vec2(1, 1));
        EXPECT_EQ(texture.mAtlasInfo.mPartFullSize, glm::vec2(1, 1));
        EXPECT_EQ(texture.mAtlasInfo.mPartsCount, glm::vec2(1, 1));
        EXPECT_EQ(texture.mOffsetX, 0);
        EXPECT_EQ(texture.mOffsetY, 0);
    }
    Texture* empty = result.at(2).mTexture;
    EXPECT_EQ(result.at(5).mTexture, empty);
    EXPECT_EQ(empty->GetName(), "Empty");
    EXPECT_EQ(empty->mDescription.width, 1);
    EXPECT_EQ(empty->mDescription.height, 1);
    EXPECT_TRUE(empty->mDescription.isArray);
    EXPECT_EQ(empty->mDescription.format, Format::RGBA32Float);

    ASSERT_EQ(queue.mExecuted.size(), 1u);
    EXPECT_EQ(queue.mExecuted[0].mName, "MakeEmpty");
    // The placeholder is filled from an upload buffer in its own submission, and the buffer is
    // released afterwards.
    EXPECT_THAT(queue.mExecuted[0].mCommands,
                ElementsAre("BeginCopy", "TextureTransitionBarrier Empty 0 7",
                            "CopyToTextureFromBuffer Empty 0 0 EmptyUpload 0", "EndEncoding"));
    EXPECT_FALSE(device.HasBuffer("EmptyUpload"));

    clips.Update(2, "ClipSource", 0, 1, CpuImage(4, 4), kOptions);
    // A clip listed both as updated and as empty gets the placeholder, and the placeholder is
    // neither created nor cleared again.
    const auto both = clips.GetTextures({2}, {2}, Format::RGBA32Float);
    EXPECT_EQ(both.at(2).mTexture, empty);
    EXPECT_EQ(both.at(2).mAtlasInfo.mIsEmpty, 1u);
    EXPECT_EQ(std::ranges::count(device.Calls(), "CreateTexture Empty"), 1);
    EXPECT_EQ(queue.mExecuted.size(), 2u);
}

TEST_F(ClipsTexturesTest, AFailedUpdateKeepsThePreviousAtlasAndItsDescription)
{
    ImageInfo first = CpuImage(5, 3);
    first.mOffsetX = 4;
    clips.Update(0, "ClipSource", 0, 1, first, kOptions);
    Texture* atlas = AtlasOf(0);

    ImageInfo larger = CpuImage(8, 3);
    larger.mRowBytes = 16; // shorter than a row: the staging fails after the larger atlas was made
    EXPECT_THAT([&] { clips.Update(0, "ClipSource", 0, 1, larger, kOptions); },
                ThrowsMessage<Exception>(HasSubstr("Invalid image size or row stride for GPU upload")));
    // The larger atlas was created, but nothing was submitted, and the clip keeps its old texture,
    // offset and info.
    EXPECT_EQ(std::ranges::count(device.Calls(), "CreateTexture ClipSource"), 2);
    EXPECT_EQ(queue.mExecuted.size(), 1u);

    const InputClipTexture kept = clips.GetTextures({0}, {}, Format::RGBA32Float).at(0);
    EXPECT_EQ(kept.mTexture, atlas);
    EXPECT_EQ(kept.mOffsetX, 4);
    ExpectInfo(kept.mAtlasInfo, {{5, 3}, {0, 0}, {5, 3}, {5, 3}, {1, 1}});

    // A pipeline failure on a clip's first update leaves that clip without any texture.
    device.FailOn("CreateComputePipelineState");
    EXPECT_THROW(clips.Update(1, "ClipOther", 0, 1, GpuImage(6, 6), kOptions), RenderException);
    device.StopFailing();
    EXPECT_THAT([&] { clips.GetTextures({1}, {}, Format::RGBA32Float); },
                ThrowsMessage<Exception>(HasSubstr("Clip 1 has no texture")));
}

// Clip info that answers from mRects and logs each HasRect and GetRect, so a test can see which
// requests were queried; GetRect on a missing position throws from map::at.
class FakeClipInfo : public ClipInfoGetter {
public:
    bool HasRect(int32_t position) override
    {
        mCalls.push_back("HasRect " + std::to_string(position));
        return mRects.contains(position);
    }
    ClipRect GetRect(int32_t position) override
    {
        mCalls.push_back("GetRect " + std::to_string(position));
        return mRects.at(position);
    }
    bool HasSourceRect() override { return false; }
    ClipRect GetSourceRect() override { return {}; }

    std::map<int32_t, ClipRect> mRects;
    std::vector<std::string> mCalls;
};

TEST_F(ClipsTexturesTest, RequestsGetTheCurrentTimeAndTheirLayerRectangles)
{
    // Host time 48 with step 2 and scale 24; requests without frames receive this time.
    test::TestHostCall call(nullptr, {48, 2, 24});
    FakeClipInfo info;
    info.mRects[1] = {10, 20, 30, 40};
    info.mRects[4] = {1, 2, 3, 4};

    std::vector<InputClipRequest> requests(5);
    requests[0].mIndex = 1;                  // a layer with a rectangle
    requests[1].mIndex = 2;                  // a layer without one
    requests[2].mIndex = 3;                  // plug-in content
    requests[2].mResultClipType = ResultClipType::PluginTexture;
    requests[3].mIndex = 4;                  // a rectangle that is not asked for
    requests[3].mType = 2;
    requests[3].mFrames = {{5, 1, 30}, {6, 1, 30}};
    requests[4].mIndex = 1;                  // already empty
    requests[4].mEmpty = true;
    clips.UpdateRequests(requests, info);

    // Each request that had no frames gets exactly one, at the host's current time; request 3
    // keeps its own two.
    for (const InputClipRequest& request : {requests[0], requests[1], requests[2], requests[4]}) {
        ASSERT_EQ(request.mFrames.size(), 1u);
        EXPECT_EQ(request.mFrames[0].mTime, 48);
        EXPECT_EQ(request.mFrames[0].mTimeStep, 2);
        EXPECT_EQ(request.mFrames[0].mTimeScale, 24u);
    }
    EXPECT_EQ(requests[3].mFrames.size(), 2u);
    EXPECT_FALSE(requests[0].mEmpty);
    EXPECT_EQ(requests[0].mRect.x, 10);
    EXPECT_EQ(requests[0].mRect.height, 40);
    EXPECT_TRUE(requests[1].mEmpty);
    EXPECT_FALSE(requests[2].mEmpty);
    EXPECT_FALSE(requests[3].mEmpty);
    EXPECT_EQ(requests[3].mRect.width, 0);
    EXPECT_TRUE(requests[4].mEmpty);
    // The plug-in texture request is never queried and the type-2 request only through HasRect.
    // The already-empty one is asked HasRect but not GetRect and stays empty.
    EXPECT_THAT(info.mCalls, ElementsAre("HasRect 1", "GetRect 1", "HasRect 2", "HasRect 4", "HasRect 1"));
}

TEST_F(ClipsTexturesTest, RequestsOutsideAHostCallAreRefused)
{
    FakeClipInfo info;
    std::vector<InputClipRequest> requests(1);
    // No TestHostCall is active here; UpdateRequests throws and leaves the frames empty.
    EXPECT_THROW(clips.UpdateRequests(requests, info), Exception);
    EXPECT_THAT(requests[0].mFrames, IsEmpty());
}

} // namespace
} // namespace ko
