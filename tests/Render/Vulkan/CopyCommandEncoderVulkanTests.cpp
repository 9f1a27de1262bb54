/*
 * Runs the Vulkan copy command encoder on a real device and checks the results on the host. Each
 * test records copies through the fixture's Record helper, which submits them and waits, then
 * reads them back through mapped buffers or texture read-backs. Buffers start filled with a known
 * word, so any word that still holds it was not written by a copy. BufferCommandLog replaces the
 * loaded copy and barrier entry points with recording wrappers, so one test can check the order in
 * which copies and host-visibility barriers reach the command buffer. The remaining tests check
 * where regions land for footprints, mips and volumes, and that out-of-range, mismatched, mapped
 * or non-Vulkan arguments are refused with messages.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CopyCommandEncoder.h>

#include <PluginBase/Render/Vulkan/BufferVulkan.h>

#include "Render/Fake/FakeResources.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace ko::test {
namespace {

using render::BufferFlags;
using render::BufferState;
using render::Footprint;
using render::Format;
using render::MemoryType;
using render::TextureState;
using render::TextureUsage;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Fill word for fresh read-back buffers; a word still equal to it after a copy was not written.
// The checks rely only on it differing from every value the tests copy.
constexpr uint32_t kUntouched = 0xAAAAAAAA;

// Records, while it lives, the copies into buffers and the buffer barriers the back end makes, in
// order, by wrapping the loaded functions; the commands still reach the driver.
class BufferCommandLog {
public:
    // The current entry points are saved before being replaced, so the wrappers and the destructor
    // can still reach the driver's functions. The wrappers are captureless lambdas, which is what
    // lets them convert to the plain function pointer types. They therefore find the log through
    // the static sLog, so only one log may be alive at a time.
    BufferCommandLog()
        : mCopyBuffer(vkCmdCopyBuffer)
        , mCopyImageToBuffer(vkCmdCopyImageToBuffer)
        , mPipelineBarrier(vkCmdPipelineBarrier)
    {
        sLog = this;
        vkCmdCopyBuffer = [](VkCommandBuffer commandBuffer, VkBuffer source, VkBuffer destination, uint32_t count,
                             const VkBufferCopy* regions) {
            // Copies are named by the destination's native handle, the same text NameOf gives, so
            // entries can be compared with strings built from the test's buffers.
            sLog->mEntries.push_back(fmt::format("copy to {}", fmt::ptr(destination)));
            sLog->mCopyBuffer(commandBuffer, source, destination, count, regions);
        };
        vkCmdCopyImageToBuffer = [](VkCommandBuffer commandBuffer, VkImage image, VkImageLayout layout,
                                    VkBuffer destination, uint32_t count, const VkBufferImageCopy* regions) {
            sLog->mEntries.push_back(fmt::format("copy to {}", fmt::ptr(destination)));
            sLog->mCopyImageToBuffer(commandBuffer, image, layout, destination, count, regions);
        };
        vkCmdPipelineBarrier = [](VkCommandBuffer commandBuffer, VkPipelineStageFlags sourceStages,
                                  VkPipelineStageFlags destinationStages, VkDependencyFlags flags,
                                  uint32_t memoryBarrierCount, const VkMemoryBarrier* memoryBarriers,
                                  uint32_t bufferBarrierCount, const VkBufferMemoryBarrier* bufferBarriers,
                                  uint32_t imageBarrierCount, const VkImageMemoryBarrier* imageBarriers) {
            for (uint32_t i = 0; i < bufferBarrierCount; ++i) {
                const VkBufferMemoryBarrier& b = bufferBarriers[i];
                // Only a barrier from the transfer stage to the host stage, from transfer writes
                // to host reads, over the whole buffer counts as the host barrier. Any other
                // buffer barrier, including a partial one, is logged as other. Memory and image
                // barriers in the same call are passed on but not logged.
                const bool toHost = sourceStages == VK_PIPELINE_STAGE_TRANSFER_BIT &&
                    destinationStages == VK_PIPELINE_STAGE_HOST_BIT && b.srcAccessMask == VK_ACCESS_TRANSFER_WRITE_BIT &&
                    b.dstAccessMask == VK_ACCESS_HOST_READ_BIT && b.offset == 0 && b.size == VK_WHOLE_SIZE;
                sLog->mEntries.push_back(fmt::format("{} barrier of {}", toHost ? "host" : "other", fmt::ptr(b.buffer)));
            }
            sLog->mPipelineBarrier(commandBuffer, sourceStages, destinationStages, flags, memoryBarrierCount,
                                   memoryBarriers, bufferBarrierCount, bufferBarriers, imageBarrierCount,
                                   imageBarriers);
        };
    }
    // Puts the saved entry points back and clears sLog, so later code calls the driver directly.
    // Copying is deleted because every object restores the globals and clears sLog when it dies.
    ~BufferCommandLog()
    {
        vkCmdCopyBuffer = mCopyBuffer;
        vkCmdCopyImageToBuffer = mCopyImageToBuffer;
        vkCmdPipelineBarrier = mPipelineBarrier;
        sLog = nullptr;
    }
    BufferCommandLog(const BufferCommandLog&) = delete;
    BufferCommandLog& operator=(const BufferCommandLog&) = delete;

    const std::vector<std::string>& Entries() const { return mEntries; }

private:
    // The one live log the wrappers write to; it is null while no log exists.
    static inline BufferCommandLog* sLog = nullptr;
    PFN_vkCmdCopyBuffer mCopyBuffer;
    PFN_vkCmdCopyImageToBuffer mCopyImageToBuffer;
    PFN_vkCmdPipelineBarrier mPipelineBarrier;
    std::vector<std::string> mEntries;
};

std::string NameOf(const render::Buffer& buffer)
{
    // The dynamic_cast to a reference throws std::bad_cast for a buffer of another back end.
    return fmt::format("{}", fmt::ptr(dynamic_cast<const render::BufferVulkan&>(buffer).GetNativeBuffer()));
}

class CopyCommandEncoderVulkanTest : public VulkanTest {
protected:
    // A read-back buffer of words, all kUntouched.
    OwningPtr<render::Buffer> MakeReadBack(uint32_t words)
    {
        // The size is words × 4 bytes, and the buffer starts in CopyDest so it can be a copy
        // target at once. The fill goes through a map, so every word starts as kUntouched.
        auto buffer = GetDevice().CreateBuffer("ReadBack", words * 4, MemoryType::ReadBack, {}, BufferState::CopyDest,
                                               BufferFlags::None);
        std::vector<uint32_t> fill(words, kUntouched);
        std::memcpy(buffer->Map(0, 0), fill.data(), words * 4);
        buffer->Unmap();
        return buffer;
    }

    OwningPtr<render::Buffer> MakeUpload(const std::vector<uint32_t>& words)
    {
        // The buffer starts in GenericRead, the state the tests copy from. Its contents are
        // written through a map before any command is recorded.
        auto buffer = GetDevice().CreateBuffer("Upload", words.size() * 4, MemoryType::Upload, {},
                                               BufferState::GenericRead, BufferFlags::None);
        std::memcpy(buffer->Map(0, 0), words.data(), words.size() * 4);
        buffer->Unmap();
        return buffer;
    }

    std::vector<uint32_t> Words(render::Buffer& buffer)
    {
        // Reads the whole buffer as words. Callers use it only after Record has waited for the
        // copies.
        std::vector<uint32_t> words(buffer.mSize / 4);
        std::memcpy(words.data(), buffer.Map(0, 0), buffer.mSize);
        buffer.Unmap();
        return words;
    }

    // A 4 × 4 R32Uint texture holding 100 + its texel index, in state CopySource.
    OwningPtr<render::Texture> MakeNumberedTexture()
    {
        // Texel (x, y) holds 100 + 4y + x, so (1, 1) holds 105. The transition to CopySource is
        // submitted in its own Record, so the texture is ready before a test records its own
        // copies.
        auto texture = MakeTexture(GetDevice(), "Numbered", Format::R32Uint, 4, 4, TextureUsage::CopyOnly);
        std::vector<uint32_t> texels(16);
        std::iota(texels.begin(), texels.end(), 100u);
        UploadTexture(GetDevice(), GetQueue(), *texture, AsBytes(texels));
        Record([&](render::CopyCommandEncoder& encoder) {
            encoder.TextureTransitionBarrier(texture.get(), TextureState::CopySource);
        });
        return texture;
    }

    template <typename Recording>
    void Record(Recording recording)
    {
        // The encoder lives in an inner scope, so it is ended and destroyed before the list runs.
        // ExecuteAndWait returns after the device has finished, so the host can read results right
        // after Record.
        auto list = GetQueue().CreateCommandList("Copies");
        {
            auto encoder = list->CreateCopyCommandEncoder();
            recording(*encoder);
            encoder->EndEncoding();
        }
        ExecuteAndWait(GetQueue(), *list);
    }
};

// The host reads read-back buffers after the submission finished: every copy into one is followed by
// the dependency that makes its writes visible to the host, and copies into other buffers are not.
TEST_F(CopyCommandEncoderVulkanTest, EveryCopyIntoAReadBackBufferIsMadeVisibleToTheHost)
{
    auto texture = MakeNumberedTexture();
    auto upload = MakeUpload(std::vector<uint32_t>(16, 7));
    auto readBack = MakeReadBack(16);
    // The host never reads this buffer, so a copy into it must not be followed by a host barrier.
    auto gpu = GetDevice().CreateBuffer("Gpu", 64, MemoryType::GpuOnly, {}, BufferState::CopyDest, BufferFlags::None);
    const std::string host = "host barrier of " + NameOf(*readBack);
    const std::string copy = "copy to " + NameOf(*readBack);

    using Copy = std::function<void(render::CopyCommandEncoder&, render::Buffer*)>;
    // Each entry records one kind of copy into a given target. The texture region entry copies the
    // 2 × 2 texels from (0, 0) to (1, 1) of a footprint with a 16-byte pitch, so texel 100 lands
    // at word 1 × 4 + 1 = 5.
    const std::pair<const char*, Copy> copies[] = {
        {"buffer", [&](auto& encoder, auto* target) { encoder.CopyBuffer(target, upload.get()); }},
        {"buffer region", [&](auto& encoder, auto* target) { encoder.CopyBufferRegion(target, 8, upload.get(), 0, 16); }},
        {"texture", [&](auto& encoder, auto* target) { encoder.CopyToBufferFromTexture(target, 0, texture.get(), {}); }},
        {"texture region",
         [&](auto& encoder, auto* target) {
             encoder.CopyToBufferFromTexture(target, Footprint{4, 4, 1, 16, 64}, 0, 1, 1, texture.get(), {}, 0, 0, 2, 2);
         }},
    };
    for (const auto& [kind, record] : copies) {
        SCOPED_TRACE(kind);
        // A fresh log for each kind, so the entries hold only that kind's three commands: the copy
        // into readBack, its host barrier, then the copy into gpu with nothing after it.
        BufferCommandLog log;
        Record([&](render::CopyCommandEncoder& encoder) {
            record(encoder, readBack.get());
            record(encoder, gpu.get());
        });
        EXPECT_THAT(log.Entries(), ElementsAre(copy, host, "copy to " + NameOf(*gpu)));
    }
    // Each kind overwrites readBack, so this checks the last kind: the texture region put 100 at
    // word 5.
    EXPECT_THAT(Words(*readBack), Contains(100u));
}

TEST_F(CopyCommandEncoderVulkanTest, ARegionLandsAtItsPositionInsideTheBufferFootprint)
{
    auto texture = MakeNumberedTexture();
    auto buffer = MakeReadBack(8 * 6);
    // Rows of 8 texels; the 2 × 2 texels from (1, 1) go to (3, 2) of the footprint, after 4 bytes.
    const Footprint footprint{7, 5, 1, 32, 0};
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.CopyToBufferFromTexture(buffer.get(), footprint, 4, 3, 2, texture.get(), {}, 1, 1, 2, 2);
    });
    // Each footprint row is 32 bytes, or 8 words, and the 4-byte offset adds one word. Texel (1,
    // 1), 100 + 4 + 1 = 105, therefore lands at word 1 + 2 × 8 + 3 = 20. The region's second row
    // starts 8 words later with 109 and 110, and every other word keeps kUntouched.
    std::vector<uint32_t> expected(48, kUntouched);
    expected[1 + 2 * 8 + 3] = 105;
    expected[1 + 2 * 8 + 4] = 106;
    expected[1 + 3 * 8 + 3] = 109;
    expected[1 + 3 * 8 + 4] = 110;
    EXPECT_THAT(Words(*buffer), ElementsAreArray(expected));
}

TEST_F(CopyCommandEncoderVulkanTest, AFootprintWithARowPitchUploadsToAPosition)
{
    auto texture = MakeTexture(GetDevice(), "Target", Format::R32Uint, 4, 4, TextureUsage::CopyOnly);
    const std::vector<uint32_t> zeros(16, 0);
    // The target is zeroed first, so only the four written texels differ from 0.
    UploadTexture(GetDevice(), GetQueue(), *texture, AsBytes(zeros));
    // Two rows of two texels, three texels apart.
    auto upload = MakeUpload({1, 2, 99, 3, 4, 99});
    Record([&](render::CopyCommandEncoder& encoder) {
        // A 12-byte row pitch takes the rows {1, 2} and {3, 4} and skips each 99. The region
        // starts at (1, 2), so the values land at texel indices 2 × 4 + 1 = 9, then 10, 13 and 14.
        encoder.CopyToTextureFromBuffer(texture.get(), {}, 1, 2, upload.get(), Footprint{2, 2, 1, 12, 0}, 0);
    });
    EXPECT_THAT(FromBytes<uint32_t>(ReadTexture(GetDevice(), GetQueue(), *texture)),
                ElementsAreArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0}));
}

TEST_F(CopyCommandEncoderVulkanTest, WholeSubresourcesOfMipsAndVolumes)
{
    render::TextureDescription description;
    description.format = Format::R32Uint;
    description.width = 8;
    description.height = 8;
    description.mipLevels = 2;
    description.usage = TextureUsage::CopyOnly;
    auto mipped = GetDevice().CreateTexture("Mipped", description, MemoryType::GpuOnly, TextureState::Common);
    // Mip 1 of the 8 × 8 texture is 4 × 4, so it takes exactly the 16 words 7 to 22 of the upload.
    // Subresources are given as {mip, slice}.
    std::vector<uint32_t> mip1(16);
    std::iota(mip1.begin(), mip1.end(), 7u);
    auto upload = MakeUpload(mip1);
    auto mipReadBack = MakeReadBack(16);

    description.dimension = render::TextureDimension::Texture3D;
    description.width = 2;
    description.height = 2;
    description.depthOrArraySize = 4;
    description.mipLevels = 1;
    // The 2 × 2 × 4 volume also has 16 texels, so the same upload fills it and its read-back must
    // equal mip1.
    auto volume = GetDevice().CreateTexture("Volume", description, MemoryType::GpuOnly, TextureState::Common);
    auto volumeReadBack = MakeReadBack(16);
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.TextureTransitionBarrier(mipped.get(), TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(mipped.get(), {1, 0}, upload.get(), 0);
        encoder.TextureTransitionBarrier(mipped.get(), TextureState::CopySource);
        encoder.CopyToBufferFromTexture(mipReadBack.get(), 0, mipped.get(), {1, 0});
        // A volume is copied whole, from layer 0, whatever slice is asked for.
        encoder.TextureTransitionBarrier(volume.get(), TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(volume.get(), {0, 0}, upload.get(), 0);
        encoder.TextureTransitionBarrier(volume.get(), TextureState::CopySource);
        encoder.CopyToBufferFromTexture(volumeReadBack.get(), 0, volume.get(), {0, 3});
    });
    EXPECT_THAT(Words(*mipReadBack), ElementsAreArray(mip1));
    EXPECT_THAT(Words(*volumeReadBack), ElementsAreArray(mip1));
}

TEST_F(CopyCommandEncoderVulkanTest, TextureCopiesTakeTheSourceMipSize)
{
    render::TextureDescription description;
    description.format = Format::RGBA8Unorm;
    description.width = 256;
    description.height = 64;
    description.mipLevels = 8;
    description.usage = TextureUsage::CopyOnly;
    auto source = GetDevice().CreateTexture("Source", description, MemoryType::GpuOnly, TextureState::Common);
    auto fits = MakeTexture(GetDevice(), "Fits", Format::R32Uint, 64, 16, TextureUsage::CopyOnly);
    auto narrow = MakeTexture(GetDevice(), "Narrow", Format::RGBA8Unorm, 63, 16, TextureUsage::CopyOnly);
    auto tiny = MakeTexture(GetDevice(), "Tiny", Format::RGBA8Unorm, 2, 1, TextureUsage::CopyOnly);
    auto wide = MakeTexture(GetDevice(), "Wide", Format::RGBA16Float, 64, 16, TextureUsage::CopyOnly);
    std::vector<uint32_t> texels(64 * 16);
    std::iota(texels.begin(), texels.end(), 1u);
    // Mip 2 of the 256 × 64 source is 64 × 16 and mip 7 is 2 × 1. The same upload feeds both; mip
    // 7 takes only its first two words, 1 and 2.
    auto upload = MakeUpload(texels);
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.TextureTransitionBarrier(source.get(), TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(source.get(), {2, 0}, upload.get(), 0);
        encoder.CopyToTextureFromBuffer(source.get(), {7, 0}, upload.get(), 0);
        encoder.TextureTransitionBarrier(source.get(), TextureState::CopySource);
        for (render::Texture* target : {fits.get(), narrow.get(), tiny.get(), wide.get()}) {
            encoder.TextureTransitionBarrier(target, TextureState::CopyDest);
        }
        // R32Uint and RGBA8Unorm texels are both 4 bytes, so the copy into fits is accepted. It
        // moves raw bytes, which is why fits reads back the uploaded words unchanged.
        encoder.CopyTexture(fits.get(), {}, source.get(), {2, 0});
        encoder.CopyTexture(tiny.get(), {}, source.get(), {7, 0});
        // These refusals are thrown while recording and leave the encoder usable. Narrow is one
        // texel short of the 64-texel mip width, wide has 8-byte texels, and mip 8 lies past the
        // eight levels 0 to 7.
        EXPECT_THAT(
            [&] {
                encoder.CopyTexture(narrow.get(), {}, source.get(), {2, 0});
            },
            ThrowsMessage<Exception>(HasSubstr("A copy of 64x16x1 at (0, 0) leaves the 63x16x1 mip")));
        EXPECT_THAT(
            [&] {
                encoder.CopyTexture(wide.get(), {}, source.get(), {2, 0});
            },
            ThrowsMessage<Exception>(HasSubstr("cannot be copied into texture \"Wide\"")));
        EXPECT_THAT(
            [&] {
                encoder.CopyTexture(fits.get(), {}, source.get(), {8, 0});
            },
            ThrowsMessage<Exception>(HasSubstr("has no mip level 8 in slice 0")));
    });
    EXPECT_THAT(FromBytes<uint32_t>(ReadTexture(GetDevice(), GetQueue(), *fits)), ElementsAreArray(texels));
    EXPECT_THAT(FromBytes<uint32_t>(ReadTexture(GetDevice(), GetQueue(), *tiny)), ElementsAreArray({1u, 2u}));
}

TEST_F(CopyCommandEncoderVulkanTest, RegionsOutsideTheirResourcesAreRefused)
{
    auto texture = MakeNumberedTexture();
    auto target = MakeTexture(GetDevice(), "Target", Format::R32Uint, 4, 4, TextureUsage::CopyOnly);
    // Small is 15 words, or 60 bytes, one word short of the 64 bytes of the 4 × 4 R32Uint texture.
    // Large is 64 words, or 256 bytes.
    auto small = MakeReadBack(15);
    auto large = MakeReadBack(64);
    auto upload = MakeUpload(std::vector<uint32_t>(15, 1));
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.TextureTransitionBarrier(target.get(), TextureState::CopyDest);
        EXPECT_THAT([&] { encoder.CopyToBufferFromTexture(small.get(), 0, texture.get(), {}); },
                    ThrowsMessage<Exception>(HasSubstr("leaves buffer \"ReadBack\" of 60 bytes")));
        EXPECT_THAT([&] { encoder.CopyToBufferFromTexture(large.get(), 2, texture.get(), {}); },
                    ThrowsMessage<Exception>(HasSubstr("at byte 2 leaves buffer")));
        EXPECT_THAT(
            [&] {
                // On the source side, 3 + 2 = 5 columns exceed the mip's 4.
                encoder.CopyToBufferFromTexture(large.get(), Footprint{4, 4, 1, 16, 0}, 0, 0, 0, texture.get(), {}, 3,
                                                0, 2, 2);
            },
            ThrowsMessage<Exception>(HasSubstr("A copy of 2x2x1 at (3, 0) leaves the 4x4x1 mip")));
        EXPECT_THAT(
            [&] {
                // Destination (3, 3) plus a 2 × 2 region reaches column and row 5 of the 4 × 4
                // footprint.
                encoder.CopyToBufferFromTexture(large.get(), Footprint{4, 4, 1, 16, 0}, 0, 3, 3, texture.get(), {}, 0,
                                                0, 2, 2);
            },
            ThrowsMessage<Exception>(HasSubstr("leaves the 4x4 footprint")));
        EXPECT_THAT(
            [&] {
                // Four rows of 16 bytes need 64 bytes, but the upload holds 15 words, or 60 bytes.
                encoder.CopyToTextureFromBuffer(target.get(), {}, 0, 0, upload.get(), Footprint{4, 4, 1, 16, 0}, 0);
            },
            ThrowsMessage<Exception>(HasSubstr("leaves buffer \"Upload\" of 60 bytes")));
        EXPECT_THAT(
            [&] {
                encoder.CopyToTextureFromBuffer(target.get(), {}, 2, 0, upload.get(), Footprint{3, 1, 1, 0, 0}, 0);
            },
            ThrowsMessage<Exception>(HasSubstr("A copy of 3x1x1 at (2, 0) leaves the 4x4x1 mip")));
        EXPECT_THAT(
            [&] {
                // Two texels of 4 bytes need 8 bytes per row, more than the 6-byte pitch.
                encoder.CopyToTextureFromBuffer(target.get(), {}, 0, 0, upload.get(), Footprint{2, 2, 1, 6, 0}, 0);
            },
            ThrowsMessage<Exception>(HasSubstr("with a row pitch of 6 bytes cannot hold texels of 4 bytes")));
        EXPECT_THAT(
            [&] {
                // The target has only one slice, so slice 1 does not exist.
                encoder.CopyToTextureFromBuffer(target.get(), {0, 1}, upload.get(), 0);
            },
            ThrowsMessage<Exception>(HasSubstr("has no mip level 0 in slice 1")));
        // The numbered texture is still in CopySource from MakeNumberedTexture, which is not the
        // state a copy into it requires.
        EXPECT_THAT([&] { encoder.CopyToTextureFromBuffer(texture.get(), {}, upload.get(), 0); },
                    ThrowsMessage<Exception>(HasSubstr("is in texture state 8; a copy needs state 7")));
        // 250 + 8 = 258 bytes run past the end of the 256-byte buffer. A negative source offset is
        // refused in the same way.
        EXPECT_THAT([&] { encoder.CopyBufferRegion(large.get(), 250, upload.get(), 0, 8); },
                    ThrowsMessage<Exception>(HasSubstr("A copy of 8 bytes at offset 250 leaves buffer \"ReadBack\"")));
        EXPECT_THAT([&] { encoder.CopyBufferRegion(large.get(), 0, upload.get(), -4, 8); },
                    ThrowsMessage<Exception>(HasSubstr("at offset -4 leaves buffer \"Upload\"")));
        // A whole-buffer copy needs a target at least as large as its source, and 256 bytes do not
        // fit in 60.
        EXPECT_THAT([&] { encoder.CopyBuffer(small.get(), large.get()); },
                    ThrowsMessage<Exception>(HasSubstr("of 256 bytes cannot be copied into buffer")));
        // Only this copy succeeds: 60 bytes of ones fill words 0 to 14. Word 15, which the refused
        // copy at byte 2 would have covered, keeps kUntouched.
        encoder.CopyBufferRegion(large.get(), 0, upload.get(), 0, 60);
    });
    const std::vector<uint32_t> words = Words(*large);
    EXPECT_THAT(std::vector<uint32_t>(words.begin(), words.begin() + 16),
                ElementsAreArray({1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, 1u, kUntouched}));
}

TEST_F(CopyCommandEncoderVulkanTest, MappedAndForeignBuffersAreRefused)
{
    auto source = MakeUpload({1, 2, 3, 4});
    auto target = MakeReadBack(4);
    FakeBuffer foreign("Foreign", 16, MemoryType::GpuOnly, {}, BufferState::Common, BufferFlags::None);
    // The encoder is used directly, without Record; the list is only ended and never executed.
    auto list = GetQueue().CreateCommandList("Refused");
    auto encoder = list->CreateCopyCommandEncoder();
    // The source stays mapped while the copy is recorded. It is unmapped before the next check, so
    // later refusals come from their own causes.
    source->Map(0, 0);
    EXPECT_THAT([&] { encoder->CopyBuffer(target.get(), source.get()); },
                ThrowsMessage<Exception>(HasSubstr("\"The buffer Upload must be unmapped.\"")));
    source->Unmap();
    EXPECT_THAT([&] { encoder->CopyBuffer(&foreign, source.get()); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"dst\" of type \"Buffer\" to type \"BufferVulkan\".\"")));
    // A null source fails the same conversion as a buffer of another back end.
    EXPECT_THAT([&] { encoder->CopyBufferRegion(target.get(), 0, nullptr, 0, 4); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"src\" of type \"Buffer\" to type \"BufferVulkan\".\"")));
    // Within the 16-byte read-back buffer, bytes 4 to 11 and bytes 0 to 7 overlap.
    EXPECT_THAT([&] { encoder->CopyBufferRegion(target.get(), 0, target.get(), 4, 8); },
                ThrowsMessage<Exception>(HasSubstr("within buffer \"ReadBack\" overlap")));
    encoder->EndEncoding();
}

} // namespace
} // namespace ko::test
