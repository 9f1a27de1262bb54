/*
 * Checks how RootSignatureVulkan turns root parameters into Vulkan descriptor set layout bindings.
 * Rows flattens the bindings to binding number, descriptor type and stages, and checks that each
 * holds one descriptor with no immutable samplers. Parameters flattens each root parameter to its
 * first binding and binding count. The fixture's Make builds a new signature named "Pass" and
 * keeps it in mSignature, so the returned reference stays valid until the next Make.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::DescriptorRangeType;
using render::RootDescriptorRange;
using render::RootSignatureVulkan;
using render::ShaderVisibility;

// Binding number, descriptor type and stages of each binding.
using BindingRow = std::tuple<uint32_t, VkDescriptorType, VkShaderStageFlags>;
// First binding and binding count of each root parameter.
using ParameterRow = std::pair<int32_t, int32_t>;

// Bindings are listed in the order they were added, not sorted by number. A range of several
// registers therefore shows up as several single-descriptor rows.
std::vector<BindingRow> Rows(const RootSignatureVulkan& signature)
{
    std::vector<BindingRow> rows;
    for (const VkDescriptorSetLayoutBinding& b : signature.GetBindings()) {
        EXPECT_EQ(b.descriptorCount, 1u);
        EXPECT_EQ(b.pImmutableSamplers, nullptr);
        rows.emplace_back(b.binding, b.descriptorType, b.stageFlags);
    }
    return rows;
}

// firstBinding is a position in the GetBindings list, not a binding number. For example, the
// sampler at binding 5 in the first test is list entry 1, so its row is {1, 1}.
std::vector<ParameterRow> Parameters(const RootSignatureVulkan& signature)
{
    std::vector<ParameterRow> rows;
    for (const render::RootParameterVulkan& p : signature.GetRootParameters()) {
        rows.emplace_back(p.firstBinding, p.bindingCount);
    }
    return rows;
}

constexpr VkShaderStageFlags kAll = VK_SHADER_STAGE_ALL;
constexpr VkShaderStageFlags kVertex = VK_SHADER_STAGE_VERTEX_BIT;
// Pixel visibility maps to the fragment stage.
constexpr VkShaderStageFlags kPixel = VK_SHADER_STAGE_FRAGMENT_BIT;

class RootSignatureVulkanTest : public VulkanTest {
protected:
    RootSignatureVulkan& Make()
    {
        mSignature = GetDevice().CreateRootSignature("Pass");
        return dynamic_cast<RootSignatureVulkan&>(*mSignature);
    }

    OwningPtr<render::RootSignature> mSignature;
};

// The third argument of a table is its first register and the fourth its count. Four texture views
// from register 1 become bindings 1 to 4, each a sampled image.
TEST_F(RootSignatureVulkanTest, EveryDescriptorBecomesOneBinding)
{
    RootSignatureVulkan& signature = Make();
    signature.AddRootConstantBufferView(0, 0, ShaderVisibility::All);
    signature.AddDescriptorTable(DescriptorRangeType::Sampler, 0, 5, 1, ShaderVisibility::Pixel);
    signature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 0, 1, 4, ShaderVisibility::All);
    signature.AddDescriptorTable(DescriptorRangeType::TextureUnorderedAccess, 0, 6, 1, ShaderVisibility::Vertex);
    EXPECT_EQ(Rows(signature), (std::vector<BindingRow>{
                                   {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kAll},
                                   {5, VK_DESCRIPTOR_TYPE_SAMPLER, kPixel},
                                   {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kAll},
                                   {2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kAll},
                                   {3, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kAll},
                                   {4, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kAll},
                                   {6, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kVertex},
                               }));
    // The four-texture table occupies list entries 2 to 5, so its row is {2, 4}. The storage image
    // that follows is entry 6.
    EXPECT_EQ(Parameters(signature), (std::vector<ParameterRow>{{0, 1}, {1, 1}, {2, 4}, {6, 1}}));
    EXPECT_TRUE(signature.HasBindings());
}

// Both ranges of a table share one visibility and form a single root parameter over three list
// entries.
TEST_F(RootSignatureVulkanTest, ATableOfSeveralRangesIsOneRootParameter)
{
    RootSignatureVulkan& signature = Make();
    signature.AddDescriptorTable({RootDescriptorRange{DescriptorRangeType::TextureShaderResource, 2, 0, true, 1},
                                  RootDescriptorRange{DescriptorRangeType::Sampler, 1, 0, true, 5}},
                                 ShaderVisibility::Pixel);
    signature.AddRootShaderResourceBufferView(3, ShaderVisibility::All);
    EXPECT_EQ(Rows(signature), (std::vector<BindingRow>{
                                   {1, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kPixel},
                                   {2, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kPixel},
                                   {5, VK_DESCRIPTOR_TYPE_SAMPLER, kPixel},
                                   {3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kAll},
                               }));
    EXPECT_EQ(Parameters(signature), (std::vector<ParameterRow>{{0, 3}, {3, 1}}));
}

// Buffer views of either kind become storage buffers and constant buffers become uniform buffers.
// The test expects the out-of-range type 9 to become a uniform buffer and visibility 7 to become
// all stages.
TEST_F(RootSignatureVulkanTest, RangeTypesAndRegistersWithoutBindings)
{
    RootSignatureVulkan& signature = Make();
    signature.AddDescriptorTable({RootDescriptorRange{DescriptorRangeType::BufferShaderResource, 1, 7},
                                  RootDescriptorRange{DescriptorRangeType::BufferUnorderedAccess, 1, 8},
                                  RootDescriptorRange{DescriptorRangeType::ConstantBuffer, 1, 9},
                                  RootDescriptorRange{static_cast<DescriptorRangeType>(9), 1, 10}},
                                 static_cast<ShaderVisibility>(7));
    signature.AddRootUnorderedAccessBufferView(11, ShaderVisibility::Pixel);
    // With two arguments the first is taken as the register. With three, the second is the
    // register: 12 here.
    signature.AddRootUnorderedAccessBufferView(0, 12, ShaderVisibility::Vertex);
    EXPECT_EQ(Rows(signature), (std::vector<BindingRow>{
                                   {7, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kAll},
                                   {8, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kAll},
                                   {9, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kAll},
                                   {10, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kAll},
                                   {11, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kPixel},
                                   {12, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kVertex},
                               }));
}

// Two constant buffer views at the same register merge into one binding whose stage flags are the
// union of both. Both root parameters point at list entry 0.
TEST_F(RootSignatureVulkanTest, ARootViewSharesAMatchingBinding)
{
    RootSignatureVulkan& signature = Make();
    signature.AddRootConstantBufferView(0, ShaderVisibility::Vertex);
    signature.AddRootConstantBufferView(0, ShaderVisibility::Pixel);
    EXPECT_EQ(Rows(signature), (std::vector<BindingRow>{{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kVertex | kPixel}}));
    EXPECT_EQ(Parameters(signature), (std::vector<ParameterRow>{{0, 1}, {0, 1}}));
}

TEST_F(RootSignatureVulkanTest, ConflictingAndDuplicateBindingsAreRefusedAndChangeNothing)
{
    RootSignatureVulkan& signature = Make();
    signature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 0, 1, 2, ShaderVisibility::All);
    const auto before = Rows(signature);
    const auto conflicting =
        ThrowsMessage<Exception>(HasSubstr("with message \"Conflicting Vulkan descriptor binding layout.\""));

    // The table above covers bindings 1 and 2, so binding 2 is already a sampled image and cannot
    // also be a uniform buffer.
    EXPECT_THAT([&] { signature.AddRootConstantBufferView(0, 2, ShaderVisibility::All); }, conflicting);
    // Repeating the same call fails the same way, which shows the first failure added nothing. The
    // message also names the throwing function.
    EXPECT_THAT([&] { signature.AddRootConstantBufferView(0, 2, ShaderVisibility::All); },
                ThrowsMessage<Exception>(HasSubstr("FindOrAppendBinding")));
    // A table may not reuse a binding, not even with the same type...
    EXPECT_THAT(
        [&] { signature.AddDescriptorTable(DescriptorRangeType::TextureShaderResource, 0, 2, 1, ShaderVisibility::All); },
        conflicting);
    // ...nor repeat one inside itself.
    EXPECT_THAT(
        [&] {
            // The first range covers samplers 8 and 9, and the second asks for 9 again.
            signature.AddDescriptorTable({RootDescriptorRange{DescriptorRangeType::Sampler, 2, 0, true, 8},
                                          RootDescriptorRange{DescriptorRangeType::Sampler, 1, 0, true, 9}},
                                         ShaderVisibility::All);
        },
        conflicting);
    // Failed calls leave no partial state, not even binding 8 from the refused table.
    EXPECT_EQ(Rows(signature), before);
    EXPECT_EQ(Parameters(signature), (std::vector<ParameterRow>{{0, 2}}));
}

TEST_F(RootSignatureVulkanTest, AnEmptyRootSignatureHasNoBindings)
{
    RootSignatureVulkan& signature = Make();
    // A signature with no parameters reports no bindings and keeps the name given by Make.
    EXPECT_FALSE(signature.HasBindings());
    EXPECT_EQ(signature.GetName(), "Pass");
}

} // namespace
} // namespace ko::test
