/*
 * Checks how the DX12 backend turns a renderer-neutral graphics pipeline description into a
 * D3D12_GRAPHICS_PIPELINE_STATE_DESC, and how embedded and compiled shader bytecode is exposed and
 * checked. A fixture builds a render pass with a chosen number of colour attachments and wraps it
 * in a description. It then runs the builder with a fake root signature and static bytecode
 * arrays, so results can be compared by address. A hand-made container writer lets the DXIL
 * detector be tried on well-formed, truncated and corrupted bytes without a shader compiler.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/DX12/ShaderLibraryDX12.h>
#include <PluginBase/Render/RenderPass.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

class PipelineStateDescDX12Test : public ::testing::Test {
protected:
    // The root signature and bytecode pointers go in unchanged so tests can compare them by
    // address. mElements lives in the fixture, so whatever the builder keeps in it stays alive as
    // long as the test.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Build(const GraphicsPipelineStateDescription& description)
    {
        return GetGraphicsPipelineStateDescDX12(description, kRootSignature, {kVertex, 4}, {kPixel, 8}, mElements);
    }

    // Each call replaces mRenderPass, so only the most recently returned description points at a
    // live render pass. Build one before describing the next.
    GraphicsPipelineStateDescription Describe(int32_t colorAttachments)
    {
        RenderPassDescription pass;
        pass.colorAttachmentsCount = colorAttachments;
        // The loop stops at kMaxColorAttachments, so a requested count of 9 writes no format
        // outside the array. colorAttachmentsCount still says 9 for the builder to reject.
        for (int32_t i = 0; i < colorAttachments && i < kMaxColorAttachments; ++i) {
            // The first target is RGBA8Unorm and the rest R32Float, so a test can tell slot 0 from
            // later slots.
            pass.colorAttachments[static_cast<std::size_t>(i)].format = i == 0 ? Format::RGBA8Unorm : Format::R32Float;
        }
        pass.depthAttachment.format = Format::D32Float;
        pass.sampleCount = 4;
        mRenderPass = std::make_unique<RenderPass>("Pass", pass);
        GraphicsPipelineStateDescription description;
        description.mRenderPass = mRenderPass.get();
        return description;
    }

    // A fake address that is only compared, never dereferenced.
    static inline ID3D12RootSignature* const kRootSignature = reinterpret_cast<ID3D12RootSignature*>(0x1000);
    // These arrays are identified in the result by their addresses and sizes, 4 and 8 bytes.
    static inline const uint8_t kVertex[4]{};
    static inline const uint8_t kPixel[8]{};
    std::unique_ptr<RenderPass> mRenderPass;
    std::vector<D3D12_INPUT_ELEMENT_DESC> mElements;
};

TEST_F(PipelineStateDescDX12Test, AttachmentsGiveTheTargetFormatsAndTheRestStayUnknown)
{
    // Two attachments fill RTVFormats[0] and [1]. The other six of the eight slots must stay
    // DXGI_FORMAT_UNKNOWN.
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Build(Describe(2));
    EXPECT_EQ(desc.NumRenderTargets, 2u);
    EXPECT_EQ(desc.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.RTVFormats[1], DXGI_FORMAT_R32_FLOAT);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(desc.RTVFormats[i], DXGI_FORMAT_UNKNOWN) << i;
    }
    EXPECT_EQ(desc.DSVFormat, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(desc.SampleDesc.Count, 4u);
    // The sample count comes from the render pass, while the sample mask has all 32 bits set.
    EXPECT_EQ(desc.SampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(desc.pRootSignature, kRootSignature);
    EXPECT_EQ(desc.VS.pShaderBytecode, kVertex);
    EXPECT_EQ(desc.VS.BytecodeLength, 4u);
    EXPECT_EQ(desc.PS.BytecodeLength, 8u);
    EXPECT_EQ(desc.IBStripCutValue, D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED);
    EXPECT_EQ(desc.Flags, D3D12_PIPELINE_STATE_FLAG_NONE);
}

TEST_F(PipelineStateDescDX12Test, RenderPassesMustExistAndHoldAtMostEightColourAttachments)
{
    GraphicsPipelineStateDescription noPass;
    // A default description has no render pass and must throw.
    EXPECT_THAT([&] { Build(noPass); }, ThrowsMessage<Exception>(HasSubstr("needs the render pass")));
    GraphicsPipelineStateDescription nine = Describe(9);
    EXPECT_THAT([&] { Build(nine); },
                ThrowsMessage<Exception>(HasSubstr("A render pass has at most 8 colour attachments, not 9")));
    // Eight is the largest accepted count and yields eight render targets.
    EXPECT_EQ(Build(Describe(8)).NumRenderTargets, 8u);
}

TEST_F(PipelineStateDescDX12Test, RasterizerBlendAndDepthStencilFollowTheDescription)
{
    GraphicsPipelineStateDescription description = Describe(1);
    description.cullMode = CullMode::Back;
    description.frontFace = FrontFace::Clockwise;
    description.fillMode = FillMode::Wireframe;
    description.blendEnable = true;
    description.srcBlend = BlendFactor::SrcAlpha;
    description.destBlend = BlendFactor::InvSrcAlpha;
    description.blendOpAlpha = BlendOp::Max;
    description.depthEnable = true;
    description.depthWriteEnable = false;
    description.depthFunc = ComparisonFunc::LessEqual;
    description.stencilEnable = true;
    description.stencilReadMask = 0x0F;
    description.stencilWriteMask = 0xF0;
    description.frontFaceStencil = {ComparisonFunc::Equal, StencilOp::Zero, StencilOp::Incr, StencilOp::Replace};
    description.backFaceStencil = {ComparisonFunc::None, StencilOp::Keep, StencilOp::Keep, StencilOp::Invert};
    description.primitiveTopology = PrimitiveTopology::LineStrip;
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Build(description);

    // Clockwise front faces give FrontCounterClockwise FALSE. Depth clipping stays on and
    // multisampling off even though the pass uses four samples.
    EXPECT_EQ(desc.RasterizerState.CullMode, D3D12_CULL_MODE_BACK);
    EXPECT_EQ(desc.RasterizerState.FrontCounterClockwise, FALSE);
    EXPECT_EQ(desc.RasterizerState.FillMode, D3D12_FILL_MODE_WIREFRAME);
    EXPECT_EQ(desc.RasterizerState.DepthClipEnable, TRUE);
    EXPECT_EQ(desc.RasterizerState.MultisampleEnable, FALSE);
    // All eight blend targets get the same settings and IndependentBlendEnable is FALSE. BlendOp
    // was never set here, so it shows ADD.
    for (const D3D12_RENDER_TARGET_BLEND_DESC& target : desc.BlendState.RenderTarget) {
        EXPECT_EQ(target.BlendEnable, TRUE);
        EXPECT_EQ(target.SrcBlend, D3D12_BLEND_SRC_ALPHA);
        EXPECT_EQ(target.DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
        EXPECT_EQ(target.BlendOp, D3D12_BLEND_OP_ADD);
        EXPECT_EQ(target.BlendOpAlpha, D3D12_BLEND_OP_MAX);
        EXPECT_EQ(target.LogicOpEnable, FALSE);
        EXPECT_EQ(target.RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_ALL);
    }
    EXPECT_EQ(desc.BlendState.IndependentBlendEnable, FALSE);
    EXPECT_EQ(desc.DepthStencilState.DepthEnable, TRUE);
    // depthWriteEnable false maps to a write mask of ZERO; the second build below checks ALL.
    EXPECT_EQ(desc.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(desc.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    EXPECT_EQ(desc.DepthStencilState.StencilReadMask, 0x0F);
    EXPECT_EQ(desc.DepthStencilState.StencilWriteMask, 0xF0);
    EXPECT_EQ(desc.DepthStencilState.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_EQUAL);
    EXPECT_EQ(desc.DepthStencilState.FrontFace.StencilFailOp, D3D12_STENCIL_OP_ZERO);
    EXPECT_EQ(desc.DepthStencilState.FrontFace.StencilDepthFailOp, D3D12_STENCIL_OP_INCR);
    EXPECT_EQ(desc.DepthStencilState.FrontFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    // ComparisonFunc::None comes through as the raw value 0, so it is compared as an int.
    EXPECT_EQ(static_cast<int>(desc.DepthStencilState.BackFace.StencilFunc), 0);
    EXPECT_EQ(desc.DepthStencilState.BackFace.StencilPassOp, D3D12_STENCIL_OP_INVERT);
    // A line strip maps to the LINE topology type, which D3D12 uses for both strips and lists.
    EXPECT_EQ(desc.PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE);

    // Only these two fields change, so the second build checks the opposite mapping with the same
    // render pass.
    description.frontFace = FrontFace::CounterClockwise;
    description.depthWriteEnable = true;
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC counter = Build(description);
    EXPECT_EQ(counter.RasterizerState.FrontCounterClockwise, TRUE);
    EXPECT_EQ(counter.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ALL);
}

TEST_F(PipelineStateDescDX12Test, InputElementsKeepTheirOrderAndPointAtTheDescriptionsNames)
{
    GraphicsPipelineStateDescription description = Describe(1);
    description.inputElements = {{"POSITION", 0, Format::RG32Float, 0, 0}, {"TEXCOORD", 1, Format::RGBA8Unorm, 1, 8}};
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = Build(description);
    ASSERT_EQ(desc.InputLayout.NumElements, 2u);
    // The second element is checked, so a builder that reversed or dropped entries would fail.
    const D3D12_INPUT_ELEMENT_DESC& second = desc.InputLayout.pInputElementDescs[1];
    // SemanticName points into the description's own string rather than a copy, so the description
    // must outlive the returned desc.
    EXPECT_EQ(second.SemanticName, description.inputElements[1].semanticName.c_str());
    EXPECT_EQ(second.SemanticIndex, 1u);
    EXPECT_EQ(second.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(second.InputSlot, 1u);
    EXPECT_EQ(second.AlignedByteOffset, 8u);
    // The element is per-vertex with an instance step rate of 0.
    EXPECT_EQ(second.InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
    EXPECT_EQ(second.InstanceDataStepRate, 0u);
}

TEST(ShaderLibraryDX12UnitTest, EmbeddedStagesAreBorrowedAndAbsentOnesEmpty)
{
    // Static so the borrowed bytes outlive the library. Only three of the twelve bytes are set and
    // the rest are zero.
    static const uint8_t kCompute[12]{1, 2, 3};
    EmbeddedShaderVariant variant;
    variant.mCompute = {"main", sizeof(kCompute), kCompute};
    ShaderLibraryFromEmbeddedDataDX12 library("ComputeOnly", variant);
    const auto compute = library.GetShader(ShaderType::Compute);
    // The bytecode pointer equals kCompute, so embedded data is referenced, not copied.
    EXPECT_EQ(dynamic_cast<const ShaderDX12&>(*compute).GetBytecode().pShaderBytecode, kCompute);
    EXPECT_EQ(dynamic_cast<const ShaderDX12&>(*compute).GetBytecode().BytecodeLength, sizeof(kCompute));
    const auto pixel = library.GetShader(ShaderType::Pixel);
    // A stage the variant lacks still yields a shader, with a null pointer and zero length.
    EXPECT_EQ(dynamic_cast<const ShaderDX12&>(*pixel).GetBytecode().pShaderBytecode, nullptr);
    EXPECT_EQ(dynamic_cast<const ShaderDX12&>(*pixel).GetBytecode().BytecodeLength, 0u);
    // A value outside the known shader types throws, with the number in the message.
    EXPECT_THAT([&] { library.GetShader(static_cast<ShaderType>(3)); },
                ThrowsMessage<Exception>(HasSubstr("Unexpected shader type of 3")));
}

// A container of the given parts, each a four-character code with four bytes of data.
std::vector<uint8_t> MakeContainer(const std::vector<std::string>& parts)
{
    // The four-byte magic starts the 32-byte header.
    std::vector<uint8_t> bytes{'D', 'X', 'B', 'C'};
    // Makes room for the header plus one four-byte offset per part. Each part is appended after
    // this table.
    bytes.resize(32 + parts.size() * 4);
    // Writes a 32-bit value at a byte offset in host byte order.
    const auto put = [&bytes](std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
    // The part count goes at header offset 28.
    put(28, static_cast<uint32_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Each table entry holds the size so far, which is where this part begins. For two parts
        // they start at 40 and 52.
        put(32 + i * 4, static_cast<uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), parts[i].begin(), parts[i].end());
        // A four-byte length (the little-endian bytes 4,0,0,0) follows the code, then four data
        // bytes, so each part takes 12 bytes.
        bytes.insert(bytes.end(), {4, 0, 0, 0, 1, 2, 3, 4});
    }
    // The total size goes at header offset 24; two parts give 64.
    put(24, static_cast<uint32_t>(bytes.size()));
    return bytes;
}

TEST(ShaderLibraryDX12UnitTest, OnlyWholeContainersWithADXILPartHoldDXIL)
{
    const std::vector<uint8_t> dxil = MakeContainer({"SFI0", "DXIL"});
    EXPECT_TRUE(IsDXILContainerDX12(dxil.data(), dxil.size()));
    const std::vector<uint8_t> dxbc = MakeContainer({"SHEX", "STAT"});
    EXPECT_FALSE(IsDXILContainerDX12(dxbc.data(), dxbc.size()));
    // A buffer one byte shorter than the container is rejected.
    EXPECT_FALSE(IsDXILContainerDX12(dxil.data(), dxil.size() - 1));
    std::vector<uint8_t> outside = dxil;
    // Offset 36 is the second table entry, 32 + 1 * 4.
    outside[36] = 0xF0; // the DXIL part's offset points past the end
    EXPECT_FALSE(IsDXILContainerDX12(outside.data(), outside.size()));
    std::vector<uint8_t> longPart = dxil;
    // dxil.size() - 8 is 56, the length field of the last part, which starts at 52. A length of 5
    // runs its data to byte 65 of a 64-byte container.
    longPart[dxil.size() - 8] = 5; // one byte longer than the container
    EXPECT_FALSE(IsDXILContainerDX12(longPart.data(), longPart.size()));
    const uint32_t spirv[8]{0x07230203, 0x00010300};
    // Bytes that do not begin with DXBC are rejected, as is a null pointer of size zero.
    EXPECT_FALSE(IsDXILContainerDX12(spirv, sizeof(spirv)));
    EXPECT_FALSE(IsDXILContainerDX12(nullptr, 0));

    // Only embedded stages are checked; other bytecode goes to the native call as it is.
    EXPECT_NO_THROW(ShaderDX12(dxil.data(), dxil.size(), "Kernel").CheckEmbeddedDXIL("Pipeline"));
    // A shader made without a name is not checked, so non-DXIL bytes pass. With a name as third
    // argument the same bytes throw, and the message names both the pipeline and the shader.
    EXPECT_NO_THROW(ShaderDX12(spirv, sizeof(spirv)).CheckEmbeddedDXIL("Pipeline"));
    EXPECT_THAT([&] { ShaderDX12(spirv, sizeof(spirv), "Kernel").CheckEmbeddedDXIL("Pipeline"); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to create pipeline state \"Pipeline\": this build holds no DXIL for the shader "
                    "\"Kernel\"\"")));
}

TEST(ShaderLibraryDX12UnitTest, CompiledBytecodeIsOwnedByTheShader)
{
    // Data is built from a temporary, yet its bytes can still be read afterwards, so the shader
    // keeps its own copy.
    const ShaderDX12 shader(ShaderDX12::Data{9, 8, 7});
    ASSERT_EQ(shader.GetBytecode().BytecodeLength, 3u);
    EXPECT_EQ(static_cast<const uint8_t*>(shader.GetBytecode().pShaderBytecode)[2], 7);
}

} // namespace
} // namespace ko::render
