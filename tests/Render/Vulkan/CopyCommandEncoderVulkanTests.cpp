#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>

#include "Render/Fake/FakeResources.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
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
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

constexpr uint32_t kUntouched = 0xAAAAAAAA;

class CopyCommandEncoderVulkanTest : public VulkanTest {
protected:
    // A read-back buffer of words, all kUntouched.
    OwningPtr<render::Buffer> MakeReadBack(uint32_t words)
    {
        auto buffer = GetDevice().CreateBuffer("ReadBack", words * 4, MemoryType::ReadBack, {}, BufferState::CopyDest,
                                               BufferFlags::None);
        std::vector<uint32_t> fill(words, kUntouched);
        std::memcpy(buffer->Map(0, 0), fill.data(), words * 4);
        buffer->Unmap();
        return buffer;
    }

    OwningPtr<render::Buffer> MakeUpload(const std::vector<uint32_t>& words)
    {
        auto buffer = GetDevice().CreateBuffer("Upload", words.size() * 4, MemoryType::Upload, {},
                                               BufferState::GenericRead, BufferFlags::None);
        std::memcpy(buffer->Map(0, 0), words.data(), words.size() * 4);
        buffer->Unmap();
        return buffer;
    }

    std::vector<uint32_t> Words(render::Buffer& buffer)
    {
        std::vector<uint32_t> words(buffer.mSize / 4);
        std::memcpy(words.data(), buffer.Map(0, 0), buffer.mSize);
        buffer.Unmap();
        return words;
    }

    // A 4 × 4 R32Uint texture holding 100 + its texel index, in state CopySource.
    OwningPtr<render::Texture> MakeNumberedTexture()
    {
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
        auto list = GetQueue().CreateCommandList("Copies");
        {
            auto encoder = list->CreateCopyCommandEncoder();
            recording(*encoder);
            encoder->EndEncoding();
        }
        ExecuteAndWait(GetQueue(), *list);
    }
};

TEST_F(CopyCommandEncoderVulkanTest, ARegionLandsAtItsPositionInsideTheBufferFootprint)
{
    auto texture = MakeNumberedTexture();
    auto buffer = MakeReadBack(8 * 6);
    // Rows of 8 texels; the 2 × 2 texels from (1, 1) go to (3, 2) of the footprint, after 4 bytes.
    const Footprint footprint{7, 5, 1, 32, 0};
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.CopyToBufferFromTexture(buffer.get(), footprint, 4, 3, 2, texture.get(), {}, 1, 1, 2, 2);
    });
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
    UploadTexture(GetDevice(), GetQueue(), *texture, AsBytes(zeros));
    // Two rows of two texels, three texels apart.
    auto upload = MakeUpload({1, 2, 99, 3, 4, 99});
    Record([&](render::CopyCommandEncoder& encoder) {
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
    std::vector<uint32_t> mip1(16);
    std::iota(mip1.begin(), mip1.end(), 7u);
    auto upload = MakeUpload(mip1);
    auto mipReadBack = MakeReadBack(16);

    description.dimension = render::TextureDimension::Texture3D;
    description.width = 2;
    description.height = 2;
    description.depthOrArraySize = 4;
    description.mipLevels = 1;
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
    auto upload = MakeUpload(texels);
    Record([&](render::CopyCommandEncoder& encoder) {
        encoder.TextureTransitionBarrier(source.get(), TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(source.get(), {2, 0}, upload.get(), 0);
        encoder.CopyToTextureFromBuffer(source.get(), {7, 0}, upload.get(), 0);
        encoder.TextureTransitionBarrier(source.get(), TextureState::CopySource);
        for (render::Texture* target : {fits.get(), narrow.get(), tiny.get(), wide.get()}) {
            encoder.TextureTransitionBarrier(target, TextureState::CopyDest);
        }
        encoder.CopyTexture(fits.get(), {}, source.get(), {2, 0});
        encoder.CopyTexture(tiny.get(), {}, source.get(), {7, 0});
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
                encoder.CopyToBufferFromTexture(large.get(), Footprint{4, 4, 1, 16, 0}, 0, 0, 0, texture.get(), {}, 3,
                                                0, 2, 2);
            },
            ThrowsMessage<Exception>(HasSubstr("A copy of 2x2x1 at (3, 0) leaves the 4x4x1 mip")));
        EXPECT_THAT(
            [&] {
                encoder.CopyToBufferFromTexture(large.get(), Footprint{4, 4, 1, 16, 0}, 0, 3, 3, texture.get(), {}, 0,
                                                0, 2, 2);
            },
            ThrowsMessage<Exception>(HasSubstr("leaves the 4x4 footprint")));
        EXPECT_THAT(
            [&] {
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
                encoder.CopyToTextureFromBuffer(target.get(), {}, 0, 0, upload.get(), Footprint{2, 2, 1, 6, 0}, 0);
            },
            ThrowsMessage<Exception>(HasSubstr("with a row pitch of 6 bytes cannot hold texels of 4 bytes")));
        EXPECT_THAT(
            [&] {
                encoder.CopyToTextureFromBuffer(target.get(), {0, 1}, upload.get(), 0);
            },
            ThrowsMessage<Exception>(HasSubstr("has no mip level 0 in slice 1")));
        EXPECT_THAT([&] { encoder.CopyToTextureFromBuffer(texture.get(), {}, upload.get(), 0); },
                    ThrowsMessage<Exception>(HasSubstr("is in texture state 8; a copy needs state 7")));
        EXPECT_THAT([&] { encoder.CopyBufferRegion(large.get(), 250, upload.get(), 0, 8); },
                    ThrowsMessage<Exception>(HasSubstr("A copy of 8 bytes at offset 250 leaves buffer \"ReadBack\"")));
        EXPECT_THAT([&] { encoder.CopyBufferRegion(large.get(), 0, upload.get(), -4, 8); },
                    ThrowsMessage<Exception>(HasSubstr("at offset -4 leaves buffer \"Upload\"")));
        EXPECT_THAT([&] { encoder.CopyBuffer(small.get(), large.get()); },
                    ThrowsMessage<Exception>(HasSubstr("of 256 bytes cannot be copied into buffer")));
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
    auto list = GetQueue().CreateCommandList("Refused");
    auto encoder = list->CreateCopyCommandEncoder();
    source->Map(0, 0);
    EXPECT_THAT([&] { encoder->CopyBuffer(target.get(), source.get()); },
                ThrowsMessage<Exception>(HasSubstr("\"The buffer Upload must be unmapped.\"")));
    source->Unmap();
    EXPECT_THAT([&] { encoder->CopyBuffer(&foreign, source.get()); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"dst\" of type \"Buffer\" to type \"BufferVulkan\".\"")));
    EXPECT_THAT([&] { encoder->CopyBufferRegion(target.get(), 0, nullptr, 0, 4); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to convert \"src\" of type \"Buffer\" to type \"BufferVulkan\".\"")));
    EXPECT_THAT([&] { encoder->CopyBufferRegion(target.get(), 0, target.get(), 4, 8); },
                ThrowsMessage<Exception>(HasSubstr("within buffer \"ReadBack\" overlap")));
    encoder->EndEncoding();
}

} // namespace
} // namespace ko::test
