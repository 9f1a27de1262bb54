/*
 * Tests DescriptorPoolVulkan against a root signature built in SetUp from one root constant buffer
 * view and three descriptor tables. SetUp also turns that signature's bindings into a real
 * VkDescriptorSetLayout, so sets allocated from the pool match the pool sizes it derived. The
 * tests cover several things: per-type sizes and their order, merging of bindings of one type,
 * counting of live sets as they are allocated and released, and constructor errors for a
 * non-Vulkan signature or zero sets.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::DescriptorPoolVulkan;
using render::DescriptorRangeType;
using render::ShaderVisibility;

// VkDescriptorPoolSize has no equality operator, so the sizes are flattened into pairs. The pairs
// keep the pool's order, which means EXPECT_EQ checks both the order of the types and their
// counts.
std::vector<std::pair<VkDescriptorType, uint32_t>> Sizes(const DescriptorPoolVulkan& pool)
{
    std::vector<std::pair<VkDescriptorType, uint32_t>> result;
    for (const VkDescriptorPoolSize& size : pool.GetPoolSizes()) {
        result.emplace_back(size.type, size.descriptorCount);
    }
    return result;
}

class DescriptorPoolVulkanTest : public VulkanTest {
protected:
    void SetUp() override
    {
        VulkanTest::SetUp();
        mSignature = GetDevice().CreateRootSignature("Pass");
        mSignature->AddRootConstantBufferView(0, 0, ShaderVisibility::All);
        mSignature->AddDescriptorTable(DescriptorRangeType::Sampler, 0, 5, 1, ShaderVisibility::Pixel);
        // The test below expects four sampled-image descriptors from this table, so its fourth
        // numeric argument is the count that reaches the pool.
        mSignature->AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 0, 1, 4, ShaderVisibility::All);
        mSignature->AddDescriptorTable(DescriptorRangeType::TextureUnorderedAccess, 0, 6, 1, ShaderVisibility::All);
        // The reference dynamic_cast throws if the device returned a non-Vulkan signature. The
        // layout is built from the same bindings the pool reads, so AllocateSet cannot exceed any
        // per-type size.
        const auto& bindings = dynamic_cast<render::RootSignatureVulkan&>(*mSignature).GetBindings();
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = static_cast<uint32_t>(bindings.size());
        info.pBindings = bindings.data();
        // A fatal failure here skips the test body but still runs TearDown. That is why mLayout
        // starts as VK_NULL_HANDLE, which vkDestroyDescriptorSetLayout accepts.
        ASSERT_EQ(vkCreateDescriptorSetLayout(GetDevice().GetNativeDevice(), &info, nullptr, &mLayout), VK_SUCCESS);
    }

    void TearDown() override
    {
        // The layout is destroyed while the native device is still reachable, before the signature
        // and the base fixture go away.
        vkDestroyDescriptorSetLayout(GetDevice().GetNativeDevice(), mLayout, nullptr);
        mSignature.reset();
        VulkanTest::TearDown();
    }

    OwningPtr<render::RootSignature> mSignature;
    VkDescriptorSetLayout mLayout = VK_NULL_HANDLE;
};

TEST_F(DescriptorPoolVulkanTest, PoolSizesComeFromTheRootSignaturePerSet)
{
    // With maxSets 16, each of the four types gets its per-set count. For example, the sampler
    // table gives {SAMPLER, 1}, while GetAllocatedSets starts at 0.
    DescriptorPoolVulkan pool(GetDevice(), "PassPool", mSignature.get(), 16);
    EXPECT_EQ(Sizes(pool), (std::vector<std::pair<VkDescriptorType, uint32_t>>{
                               {VK_DESCRIPTOR_TYPE_SAMPLER, 1},
                               {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 4},
                               {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1},
                               {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1},
                           }));
    EXPECT_EQ(pool.GetMaxSets(), 16);
    EXPECT_EQ(pool.GetAllocatedSets(), 0);
    EXPECT_EQ(pool.GetName(), "PassPool");

    // The overload taking explicit pool sizes allows a pool with the same per-type sizes but a
    // different set count to be built.
    DescriptorPoolVulkan larger(GetDevice(), pool.GetName(), pool.GetPoolSizes(), 32);
    EXPECT_EQ(Sizes(larger), Sizes(pool));
    EXPECT_EQ(larger.GetMaxSets(), 32);
}

TEST_F(DescriptorPoolVulkanTest, BindingsOfOneTypeAddUp)
{
    auto signature = GetDevice().CreateRootSignature("TwoConstants");
    signature->AddRootConstantBufferView(0, ShaderVisibility::All);
    signature->AddRootConstantBufferView(1, ShaderVisibility::All);
    DescriptorPoolVulkan pool(GetDevice(), "Pool", signature.get(), 16);
    // Two uniform-buffer bindings yield a single entry with count 2, not two entries of 1.
    EXPECT_EQ(Sizes(pool), (std::vector<std::pair<VkDescriptorType, uint32_t>>{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2}}));
}

TEST_F(DescriptorPoolVulkanTest, LiveSetsAreCountedInTheirPool)
{
    DescriptorPoolVulkan pool(GetDevice(), "PassPool", mSignature.get(), 16);
    std::vector<OwningPtr<render::DescriptorSetVulkan>> sets;
    // The loop allocates exactly GetMaxSets() sets so the pool ends up full.
    for (int i = 0; i < 16; ++i) {
        sets.push_back(pool.AllocateSet("Set", mLayout));
        EXPECT_NE(sets.back()->GetNativeSet(), VK_NULL_HANDLE);
    }
    EXPECT_EQ(pool.GetAllocatedSets(), pool.GetMaxSets());
    // Dropping the OwningPtr releases the set, and the pool's live count falls from 16 to 15.
    sets.pop_back();
    EXPECT_EQ(pool.GetAllocatedSets(), 15);
    // A freed set's room is taken again.
    sets.push_back(pool.AllocateSet("Again", mLayout));
    EXPECT_EQ(pool.GetAllocatedSets(), 16);
    // Destroying every remaining set brings the count back to zero.
    sets.clear();
    EXPECT_EQ(pool.GetAllocatedSets(), 0);
}

TEST_F(DescriptorPoolVulkanTest, RootSignaturesOfAnotherBackEndAreRefused)
{
    // ForeignRootSignature derives only from the base RootSignature, with its methods stubbed out,
    // so the pool's conversion to RootSignatureVulkan must fail.
    class ForeignRootSignature : public render::RootSignature {
    public:
        ForeignRootSignature()
            : RootSignature("Foreign")
        {
        }
        void AddDescriptorTable(const std::vector<render::RootDescriptorRange>&, ShaderVisibility) override {}
        void AddRootConstantBufferView(uint32_t, uint32_t, ShaderVisibility) override {}
        void AddRootShaderResourceBufferView(uint32_t, uint32_t, ShaderVisibility) override {}
        void AddRootUnorderedAccessBufferView(uint32_t, uint32_t, ShaderVisibility) override {}
    } foreign;
    EXPECT_THAT([&] { DescriptorPoolVulkan pool(GetDevice(), "Pool", &foreign, 16); },
                ThrowsMessage<Exception>(HasSubstr(
                    "Failed to convert \"rootSignature\" of type \"RootSignature\" to type \"RootSignatureVulkan\".")));
    // A valid Vulkan signature with a set count of zero is refused separately.
    EXPECT_THAT([&] { DescriptorPoolVulkan pool(GetDevice(), "Pool", mSignature.get(), 0); },
                ThrowsMessage<Exception>(HasSubstr("needs at least one set")));
}

} // namespace
} // namespace ko::test
