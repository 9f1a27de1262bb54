/*
 * Checks how a sampler description becomes Vulkan sampler creation info, and that the device
 * builds real samplers from it. The translation tests call MakeSamplerCreateInfoVulkan directly,
 * with no device, passing whether anisotropy is enabled and the anisotropy limit. The fixture test
 * then creates a sampler on the device for every combination of filter, address mode and
 * anisotropy level.
 */
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>

#include "Render/Vulkan/VulkanTestFixture.h"

#include <gtest/gtest.h>

namespace ko::test {
namespace {

using render::AddressMode;
using render::Filter;
using render::MakeSamplerCreateInfoVulkan;
using render::SamplerDescription;

TEST(SamplerCreateInfoVulkanTest, FiltersAndAddressModesTranslate)
{
    SamplerDescription description;
    description.minFilter = Filter::Linear;
    description.magFilter = Filter::Nearest;
    description.mipFilter = Filter::Linear;
    description.addressU = AddressMode::Wrap;
    description.addressV = AddressMode::Mirror;
    description.addressW = AddressMode::Clamp;
    // The arguments after the description say anisotropy is enabled with a limit of 16;
    // maxAnisotropy is left unset, and the last expectation shows that this alone does not turn
    // anisotropy on.
    const VkSamplerCreateInfo info = MakeSamplerCreateInfoVulkan(description, true, 16.0f);
    EXPECT_EQ(info.minFilter, VK_FILTER_LINEAR);
    EXPECT_EQ(info.magFilter, VK_FILTER_NEAREST);
    EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(info.addressModeV, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    // These fields do not come from the description: no depth comparison, a level-of-detail range
    // of 0 to 1000, a transparent black border and normalized coordinates.
    EXPECT_EQ(info.compareEnable, VK_FALSE);
    EXPECT_EQ(info.compareOp, VK_COMPARE_OP_ALWAYS);
    EXPECT_EQ(info.minLod, 0.0f);
    EXPECT_EQ(info.maxLod, 1000.0f);
    EXPECT_EQ(info.borderColor, VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK);
    EXPECT_EQ(info.unnormalizedCoordinates, VK_FALSE);
    EXPECT_EQ(info.anisotropyEnable, VK_FALSE);
}

TEST(SamplerCreateInfoVulkanTest, AnisotropyOnlyWhereEnabledAndWithinTheLimit)
{
    SamplerDescription description;
    // An anisotropy of 1 means no anisotropy, even where it is enabled and within the limit.
    description.maxAnisotropy = 1;
    EXPECT_EQ(MakeSamplerCreateInfoVulkan(description, true, 16.0f).anisotropyEnable, VK_FALSE);
    description.maxAnisotropy = 16;
    VkSamplerCreateInfo info = MakeSamplerCreateInfoVulkan(description, true, 16.0f);
    EXPECT_EQ(info.anisotropyEnable, VK_TRUE);
    EXPECT_EQ(info.maxAnisotropy, 16.0f);
    // With a requested 16 and a limit of 8, the result is clamped to the limit of 8.
    info = MakeSamplerCreateInfoVulkan(description, true, 8.0f);
    EXPECT_EQ(info.maxAnisotropy, 8.0f);
    // With anisotropy not enabled, even a request within the limit leaves it off.
    EXPECT_EQ(MakeSamplerCreateInfoVulkan(description, false, 16.0f).anisotropyEnable, VK_FALSE);
}

using SamplerVulkanTest = VulkanTest;

TEST_F(SamplerVulkanTest, SamplersOfEveryKindAreCreated)
{
    // The loop bounds cast the integers 0 to 1 and 0 to 2 straight to Filter and AddressMode,
    // which gives 2 × 3 × 4 = 24 samplers.
    for (int filter = 0; filter < 2; ++filter) {
        for (int address = 0; address < 3; ++address) {
            // A request of 64 may be above the device's limit; creation must still succeed.
            for (int anisotropy : {1, 4, 16, 64}) {
                SamplerDescription description;
                description.minFilter = description.magFilter = description.mipFilter = static_cast<Filter>(filter);
                description.addressU = description.addressV = description.addressW = static_cast<AddressMode>(address);
                description.maxAnisotropy = anisotropy;
                auto sampler = GetDevice().CreateSampler("Sampler", description);
                // A reference dynamic_cast throws std::bad_cast if the device returned a sampler
                // of some other back end.
                EXPECT_NE(dynamic_cast<render::SamplerVulkan&>(*sampler).GetNativeSampler(), VK_NULL_HANDLE);
                // The description keeps the requested anisotropy, 64 included; any clamping shows
                // only in the Vulkan creation info.
                EXPECT_EQ(sampler->mDescription.maxAnisotropy, anisotropy);
            }
        }
    }
}

} // namespace
} // namespace ko::test
