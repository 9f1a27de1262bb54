/*
 * Checks the Vulkan pipeline-state layer on a live device. It covers how vertex attributes come
 * from input elements, how shader libraries are built from embedded data or from source, and how
 * compute pipelines get descriptor pools that are replaced when full. It also covers graphics
 * pipelines, render passes, and the exact error text for invalid or foreign inputs. The fixture
 * registers the test shaders after the base Vulkan setup and supplies an upload root signature and
 * a one-colour render pass description. Most tests create objects through the device, downcast
 * them with dynamic_cast to their Vulkan types, and inspect native handles or thrown messages.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>

#include "Render/Fake/FakeResources.h"
#include "Render/Vulkan/TestShaders.h"
#include "Render/Vulkan/TextureTransfers.h"
#include "Render/Vulkan/VulkanTestFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ko::test {
namespace {

using render::ComputePipelineStateVulkan;
using render::DescriptorSetVulkan;
using render::Format;
using render::ShaderType;
using render::ShaderVisibility;
using render::TextureState;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A vertex attribute takes the explicit location of its element when one is given, and otherwise
// its position in the element list. All attributes share binding 0.
TEST(PipelineStateVulkanLogicTest, VertexAttributesTakeTheirLocationsOrTheirIndex)
{
    render::GraphicsPipelineStateDescription desc;
    // The last field of each element is the explicit location, with -1 meaning none. The fifth
    // field is the byte offset, which is copied to the attribute unchanged.
    desc.inputElements = {{"POSITION", 0, Format::RGBA32Float, 0, 0, -1},
                          {"TEXCOORD", 0, Format::RG32Float, 0, 16, 5},
                          {"TEXCOORD", 1, Format::R32Float, 0, 24, -1}};
    const auto attributes = render::GetVertexAttributesVulkan(desc);
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].location, 0u);
    EXPECT_EQ(attributes[1].location, 5u);
    // The third element has no location, so it gets its list index 2. It does not continue
    // counting from the 5 used by the element before it.
    EXPECT_EQ(attributes[2].location, 2u);
    EXPECT_EQ(attributes[1].format, VK_FORMAT_R32G32_SFLOAT);
    EXPECT_EQ(attributes[2].offset, 24u);
    for (const auto& attribute : attributes) {
        EXPECT_EQ(attribute.binding, 0u);
    }
    // An empty description yields no attributes at all.
    EXPECT_TRUE(render::GetVertexAttributesVulkan({}).empty());
}

class PipelineStateVulkanTest : public VulkanTest {
protected:
    // The base setup runs first, and the test shaders are then registered on the render it
    // created.
    void SetUp() override
    {
        VulkanTest::SetUp();
        RegisterTestShaders(GetRender());
    }

    // The root signature of the upload kernels: constants b0, the source bytes t1, the destination u2.
    OwningPtr<render::RootSignature> MakeUploadRootSignature()
    {
        auto signature = GetDevice().CreateRootSignature("Upload");
        signature->AddRootConstantBufferView(0, ShaderVisibility::All);
        signature->AddRootShaderResourceBufferView(1, ShaderVisibility::All);
        signature->AddDescriptorTable({{render::DescriptorRangeType::TextureUnorderedAccess, 1, 2}},
                                      ShaderVisibility::All);
        return signature;
    }

    // The final state defaults to RenderTarget because a colour attachment ending in Common is
    // refused, as RenderPassDescriptionsAreCheckedFirst shows.
    render::RenderPassDescription OneColorPass(Format format = Format::RGBA8Unorm)
    {
        render::RenderPassDescription description;
        description.colorAttachmentsCount = 1;
        description.colorAttachments[0].format = format;
        description.colorAttachments[0].finalState = TextureState::RenderTarget;
        return description;
    }
};

// Every GetShader call builds a new module, so two requests for the same type return distinct
// objects. Bad types and unknown names throw.
TEST_F(PipelineStateVulkanTest, EmbeddedLibrariesMakeANewModulePerShader)
{
    auto library = GetDevice().CreateShaderLibraryFromEmbeddedData("CopyToU8RGBATexture", {"KO_SRGB"});
    EXPECT_EQ(library->GetName(), "CopyToU8RGBATexture");
    auto first = library->GetShader(ShaderType::Compute);
    auto second = library->GetShader(ShaderType::Compute);
    EXPECT_NE(first.get(), second.get());
    // This library holds only compute code, so the vertex type (reported as type 0) has nothing to
    // load.
    EXPECT_THAT([&] { library->GetShader(ShaderType::Vertex); },
                ThrowsMessage<Exception>(HasSubstr("has no SPIR-V code for shader type 0")));
    // A value outside the enumeration is refused with its own message, separate from the
    // missing-code case.
    EXPECT_THAT([&] { library->GetShader(static_cast<ShaderType>(3)); },
                ThrowsMessage<Exception>(HasSubstr("\"Unexpected shader type of 3\"")));
    // An unknown embedded name fails when the library is created, not later at GetShader.
    EXPECT_THAT([&] { GetDevice().CreateShaderLibraryFromEmbeddedData("NoSuchShader", {}); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get embedded shader \"NoSuchShader\"")));
}

// A library from source is created without error. Only fetching a shader fails: with "compiling
// unavailable" for a type that has options, and with a missing-options message for any other type.
TEST_F(PipelineStateVulkanTest, LibrariesFromSourceCannotCompileHere)
{
    auto library = GetDevice().CreateShaderLibraryFromSource("Source", "[numthreads(1, 1, 1)] void main() {}",
                                                             {{ShaderType::Compute, {"main", "6_0", false}}});
    EXPECT_THAT([&] { library->GetShader(ShaderType::Compute); },
                ThrowsMessage<Exception>(HasSubstr("\"Shader compiling unavailable\"")));
    EXPECT_THAT([&] { library->GetShader(ShaderType::Pixel); },
                ThrowsMessage<Exception>(
                    HasSubstr("\"Failed to get compiler options for shader of type 1 with name \"Source\"\"")));
}

// A root signature with no parameters gives a layout with no descriptor pool but a real pipeline
// layout. Allocating a set returns null, and a dispatch still records and runs.
TEST_F(PipelineStateVulkanTest, ComputePipelineWithoutBindingsHasNoPool)
{
    auto signature = GetDevice().CreateRootSignature("Nothing");
    auto library = GetDevice().CreateShaderLibraryFromEmbeddedData("TestEmpty", {});
    auto shader = library->GetShader(ShaderType::Compute);
    auto pipeline = GetDevice().CreateComputePipelineState("Empty", {signature.get(), shader.get()});
    auto& vulkan = dynamic_cast<ComputePipelineStateVulkan&>(*pipeline);
    EXPECT_EQ(vulkan.GetLayout().GetDescriptorPool(), nullptr);
    EXPECT_NE(vulkan.GetLayout().GetPipelineLayout(), VK_NULL_HANDLE);

    auto list = GetQueue().CreateCommandList("Dispatch");
    EXPECT_EQ(vulkan.AllocateDescriptorSet(*list), nullptr);
    auto encoder = list->CreateComputeCommandEncoder();
    encoder->SetPipelineState(pipeline.get());
    encoder->SetRootSignature(signature.get());
    encoder->Dispatch(2, 1, 1, 1, 1, 1);
    encoder->EndEncoding();
    encoder.reset();
    ExecuteAndWait(GetQueue(), *list);
}

// The pipeline's pool holds 16 sets. The seventeenth allocation replaces it with a pool of twice
// the capacity and the same per-type descriptor counts, while the full pool stays alive until its
// sets are returned.
TEST_F(PipelineStateVulkanTest, TheSeventeenthSetRetiresTheFullPool)
{
    auto signature = MakeUploadRootSignature();
    auto library = GetDevice().CreateShaderLibraryFromEmbeddedData("CopyToU8RGBATexture", {});
    auto shader = library->GetShader(ShaderType::Compute);
    auto pipeline = GetDevice().CreateComputePipelineState("Upload", {signature.get(), shader.get()});
    auto& vulkan = dynamic_cast<ComputePipelineStateVulkan&>(*pipeline);
    const render::DescriptorPoolVulkan* first = vulkan.GetLayout().GetDescriptorPool();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "UploadPool");
    EXPECT_EQ(first->GetMaxSets(), 16);

    auto listA = GetQueue().CreateCommandList("A");
    std::vector<OwningPtr<DescriptorSetVulkan>> sets;
    for (int i = 0; i < 16; ++i) {
        // Each set is named after the pipeline, not after the pool.
        sets.push_back(vulkan.AllocateDescriptorSet(*listA));
        EXPECT_EQ(sets.back()->GetName(), "Upload");
    }
    // Exactly 16 allocations fit, so the pool has not been replaced yet.
    EXPECT_EQ(vulkan.GetLayout().GetDescriptorPool(), first);
    EXPECT_EQ(first->GetAllocatedSets(), 16);

    // The sets of the full pool are retired on list A, the pool itself on list B.
    for (auto& set : sets) {
        // Each set's ownership moves into a callback that releases it once list A finishes. The
        // vector is left holding empty pointers.
        listA->AddFinishedCallback(
            MakeOwningAs<render::CommandListFinishedCallback,
                         render::CommandListFinishedReleaseObjectCallback<DescriptorSetVulkan>>(std::move(set)));
    }
    auto listB = GetQueue().CreateCommandList("B");
    // The current pool is full, so this allocation installs a new pool and retires the old one on
    // list B.
    auto seventeenth = vulkan.AllocateDescriptorSet(*listB);
    const render::DescriptorPoolVulkan* second = vulkan.GetLayout().GetDescriptorPool();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetName(), "UploadPool");
    // The capacity doubles from 16 to 32.
    EXPECT_EQ(second->GetMaxSets(), 32);
    EXPECT_EQ(second->GetPoolSizes().size(), first->GetPoolSizes().size());
    for (std::size_t i = 0; i < second->GetPoolSizes().size(); ++i) {
        EXPECT_EQ(second->GetPoolSizes()[i].type, first->GetPoolSizes()[i].type);
        EXPECT_EQ(second->GetPoolSizes()[i].descriptorCount, first->GetPoolSizes()[i].descriptorCount);
    }
    EXPECT_EQ(second->GetAllocatedSets(), 1);
    // Creating the new pool returns nothing to the old one, which still counts all 16 sets.
    EXPECT_EQ(first->GetAllocatedSets(), 16);

    // List B goes first; the retired pool lives on until list A has freed its sets into it.
    listB.reset();
    // The retired pool is still readable here, with all 16 sets out.
    EXPECT_EQ(first->GetAllocatedSets(), 16);
    // After this reset the first pool is not read again, because releasing list A frees its sets
    // and the pool with them.
    listA.reset();
    seventeenth.reset();
    // Freeing the only set taken from the new pool brings its count back to zero.
    EXPECT_EQ(second->GetAllocatedSets(), 0);
}

TEST_F(PipelineStateVulkanTest, GraphicsPipelineWithVertexInput)
{
    auto signature = GetDevice().CreateRootSignature("Nothing");
    auto pass = GetDevice().CreateRenderPass("Pass", OneColorPass());
    auto library = GetDevice().CreateShaderLibraryFromEmbeddedData("TestPositionColor", {});
    auto vertex = library->GetShader(ShaderType::Vertex);
    auto pixel = library->GetShader(ShaderType::Pixel);
    render::GraphicsPipelineStateDescription desc;
    desc.inputElements = {{"POSITION", 0, Format::RG32Float, 0, 0, -1}, {"COLOR", 0, Format::RGBA32Float, 0, 8, -1}};
    desc.mRootSignature = signature.get();
    desc.mVertexShader = vertex.get();
    desc.mPixelShader = pixel.get();
    desc.mRenderPass = pass.get();
    desc.blendEnable = true;
    desc.srcBlend = render::BlendFactor::SrcAlpha;
    desc.destBlend = render::BlendFactor::InvSrcAlpha;
    desc.depthFunc = render::ComparisonFunc::None;
    desc.frontFaceStencil.func = render::ComparisonFunc::None;
    auto pipeline = GetDevice().CreateGraphicsPipelineState("Draw", desc);
    auto& vulkan = dynamic_cast<render::GraphicsPipelineStateVulkan&>(*pipeline);
    EXPECT_NE(vulkan.GetPipeline(), VK_NULL_HANDLE);
    EXPECT_EQ(&vulkan.GetRenderPass(), pass.get());
    // The vertex size adds the element formats: RG32Float takes 8 bytes and RGBA32Float takes 16,
    // giving 24. This matches COLOR starting at offset 8.
    EXPECT_EQ(pipeline->mDescription.GetVertexSize(), 24);
}

TEST_F(PipelineStateVulkanTest, PipelinesRefuseForeignOrMissingParts)
{
    auto signature = GetDevice().CreateRootSignature("Nothing");
    auto pass = GetDevice().CreateRenderPass("Pass", OneColorPass());
    auto library = GetDevice().CreateShaderLibraryFromEmbeddedData("TestPositionColor", {});
    auto vertex = library->GetShader(ShaderType::Vertex);
    auto pixel = library->GetShader(ShaderType::Pixel);
    render::GraphicsPipelineStateDescription desc;
    desc.mRootSignature = signature.get();
    desc.mVertexShader = vertex.get();
    desc.mPixelShader = pixel.get();
    desc.mRenderPass = pass.get();

    // Each case copies the valid description and breaks one field, so each error can be traced to
    // that one field.
    auto withoutPixelShader = desc;
    // A null pixel shader fails the same conversion check as a shader of the wrong type.
    withoutPixelShader.mPixelShader = nullptr;
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Draw", withoutPixelShader); },
                ThrowsMessage<Exception>(HasSubstr(
                    "ko::render::GraphicsPipelineStateVulkan::Init() with message \"Failed to convert "
                    "\"*desc.mPixelShader\" of type \"Shader\" to type \"ShaderVulkan\".\"")));
    // This pass is built directly, not through the device, so it is a plain RenderPass and cannot
    // be converted to RenderPassVulkan.
    const render::RenderPass plainPass("Plain", OneColorPass());
    auto withPlainPass = desc;
    // The description field takes a non-const pointer, so the const local needs a cast.
    withPlainPass.mRenderPass = const_cast<render::RenderPass*>(&plainPass);
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Draw", withPlainPass); },
                ThrowsMessage<Exception>(HasSubstr("\"*desc.mRenderPass\" of type \"RenderPass\" to type "
                                                   "\"RenderPassVulkan\"")));
    FakeRootSignature foreignSignature("Foreign");
    auto withForeignSignature = desc;
    withForeignSignature.mRootSignature = &foreignSignature;
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Draw", withForeignSignature); },
                ThrowsMessage<Exception>(HasSubstr("\"rootSignature\" of type \"RootSignature\"")));
    auto withoutTopology = desc;
    withoutTopology.primitiveTopology = render::PrimitiveTopology::Undefined;
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Draw", withoutTopology); },
                ThrowsMessage<Exception>(HasSubstr("\"Graphics pipeline \"Draw\" needs a primitive topology\"")));
    auto withUnknownElement = desc;
    withUnknownElement.inputElements = {{"POSITION", 0, Format::Unknown, 0, 0, -1}};
    // An explicit stride is given, yet the Unknown format is still refused.
    withUnknownElement.stride = 16;
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Draw", withUnknownElement); },
                ThrowsMessage<Exception>(HasSubstr("Format::Unknown")));

    // A fake shader is not a ShaderVulkan, so the compute pipeline rejects it just as the graphics
    // pipeline rejects a missing pixel shader.
    FakeShader foreignShader(ShaderType::Compute, {});
    EXPECT_THAT(
        [&] {
            GetDevice().CreateComputePipelineState("Compute", {signature.get(), &foreignShader});
        },
        ThrowsMessage<Exception>(HasSubstr("ko::render::ComputePipelineStateVulkan::Init() with message \"Failed to "
                                           "convert \"*desc.mComputeShader\" of type \"Shader\" to type "
                                           "\"ShaderVulkan\".\"")));
    EXPECT_THAT(
        [&] {
            // The vertex shader is a real ShaderVulkan, so the null root signature is what gets
            // reported.
            GetDevice().CreateComputePipelineState("Compute", {nullptr, vertex.get()});
        },
        ThrowsMessage<Exception>(HasSubstr("\"rootSignature\" of type \"RootSignature\"")));
}

TEST_F(PipelineStateVulkanTest, RenderPassesWithAndWithoutDepth)
{
    render::RenderPassDescription twoColorsAndDepth;
    twoColorsAndDepth.colorAttachmentsCount = 2;
    // The fields are format, load action, two texture states and the clear colour. This attachment
    // clears to the given RGBA values.
    twoColorsAndDepth.colorAttachments[0] = {Format::RGBA8Unorm,
                                             render::LoadAction::Clear,
                                             TextureState::Common,
                                             TextureState::RenderTarget,
                                             {0.25, 0.5, 0.75, 1.0}};
    twoColorsAndDepth.colorAttachments[1] = {
        Format::RGBA16Float, render::LoadAction::Load, TextureState::RenderTarget, TextureState::ShaderResource, {}};
    twoColorsAndDepth.depthAttachment.format = Format::D24UnormS8Uint;
    // The stencil aspect names its own format and load action next to the combined depth-stencil
    // format.
    twoColorsAndDepth.stencilAttachment.format = Format::X24G8Uint;
    twoColorsAndDepth.stencilAttachment.loadAction = render::LoadAction::Clear;
    auto pass = GetDevice().CreateRenderPass("Depth", twoColorsAndDepth);
    EXPECT_NE(dynamic_cast<render::RenderPassVulkan&>(*pass).GetNativeRenderPass(), VK_NULL_HANDLE);

    render::RenderPassDescription depthOnly;
    depthOnly.depthAttachment.format = Format::D32Float;
    auto depthPass = GetDevice().CreateRenderPass("DepthOnly", depthOnly);
    // Passes with different attachments are not compatible.
    EXPECT_FALSE(dynamic_cast<render::RenderPassVulkan&>(*depthPass)
                     .IsCompatibleWith(dynamic_cast<render::RenderPassVulkan&>(*pass)));
    auto again = GetDevice().CreateRenderPass("Again", depthOnly);
    // Two passes created separately from the same description are compatible, so compatibility
    // compares descriptions and not objects.
    EXPECT_TRUE(dynamic_cast<render::RenderPassVulkan&>(*depthPass)
                    .IsCompatibleWith(dynamic_cast<render::RenderPassVulkan&>(*again)));
}

TEST_F(PipelineStateVulkanTest, RenderPassDescriptionsAreCheckedFirst)
{
    // Nine is one above the limit of 8, and -1 is negative. Both produce the same message, with
    // the count filled in.
    for (const int32_t count : {9, -1}) {
        render::RenderPassDescription description = OneColorPass();
        description.colorAttachmentsCount = count;
        EXPECT_THAT([&] { GetDevice().CreateRenderPass("Pass", description); },
                    ThrowsMessage<Exception>(HasSubstr(fmt::format("has {} colour attachments; at most 8", count))));
    }
    render::RenderPassDescription withoutFormat = OneColorPass();
    // OneColorPass sets a format only on attachment 0, so attachment 1 has none.
    withoutFormat.colorAttachmentsCount = 2;
    EXPECT_THAT([&] { GetDevice().CreateRenderPass("Pass", withoutFormat); },
                ThrowsMessage<Exception>(HasSubstr("Colour attachment 1 of render pass \"Pass\" has no format")));
    render::RenderPassDescription endingUndefined = OneColorPass();
    // Common is texture state 0 in the message.
    endingUndefined.colorAttachments[0].finalState = TextureState::Common;
    EXPECT_THAT([&] { GetDevice().CreateRenderPass("Pass", endingUndefined); },
                ThrowsMessage<Exception>(HasSubstr("cannot end in texture state 0")));
}

} // namespace
} // namespace ko::test
