/*
 * Checks, through their exception messages, how the DX12 device reports shader libraries and
 * pipeline states it cannot build. Source libraries fail first on missing per-type options and
 * then on the absent compiler, and embedded libraries fail on unknown names. Pipelines from
 * embedded SPIR-V stop before the native call, while pipelines from invalid bytecode reach vkd3d
 * and report its E_INVALIDARG. Every test runs in DX12Test, so any validation error raised along
 * the way also fails it in TearDown.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/ShaderLibrary.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using render::ShaderType;

using PipelineStateDX12Test = DX12Test;

TEST_F(PipelineStateDX12Test, SourceLibrariesNeedOptionsAndThenTheCompiler)
{
    render::ShaderCompileOptions options;
    // Options exist only for Compute, so Vertex fails on the options lookup while Compute gets
    // past it to the compiler.
    options[ShaderType::Compute] = {"main", "6_0", false};
    auto library = GetDevice().CreateShaderLibraryFromSource("Source", "void main() {}", options);
    // Vertex shows up as type 0 in the message.
    EXPECT_THAT([&] { library->GetShader(ShaderType::Vertex); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to get compiler options for shader of type 0 with name \"Source\"")));
    // With options present, the failure moves on to the compiler itself.
    EXPECT_THAT([&] { library->GetShader(ShaderType::Compute); },
                ThrowsMessage<Exception>(HasSubstr("Shader compiling unavailable")));
}

TEST_F(PipelineStateDX12Test, EmbeddedLibrariesComeFromTheRegistry)
{
    // The lookup by name fails and no library is returned.
    EXPECT_THAT([&] { GetDevice().CreateShaderLibraryFromEmbeddedData("NoSuchShader", {}); },
                ThrowsMessage<Exception>(HasSubstr("Failed to get embedded shader \"NoSuchShader\"")));
}

// The embedded shaders are SPIR-V here: pipelines from them stop before the native call, naming the
// shader.
TEST_F(PipelineStateDX12Test, PipelinesFromEmbeddedShadersWithoutDXILAreRefusedByName)
{
    auto rootSignature = GetDevice().CreateRootSignature("Signature");
    // One root constant buffer view at register 0, visible to all stages, serves both pipeline
    // kinds below.
    rootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    auto copy = GetDevice().CreateShaderLibraryFromEmbeddedData("CopyNativeTexture", {});
    auto kernel = copy->GetShader(ShaderType::Compute);
    render::ComputePipelineStateDescription compute;
    compute.mRootSignature = rootSignature.get();
    compute.mComputeShader = kernel.get();
    // The whole message is quoted, so the expectation carries outer quotes around the inner,
    // quoted shader name.
    EXPECT_THAT([&] { GetDevice().CreateComputePipelineState("Copy", compute); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to create pipeline state \"Copy\": this build holds no "
                                                   "DXIL for the shader \"CopyNativeTexture\"\"")));

    auto convert = GetDevice().CreateShaderLibraryFromEmbeddedData("ConvertNone", {});
    auto vertex = convert->GetShader(ShaderType::Vertex);
    auto pixel = convert->GetShader(ShaderType::Pixel);
    render::RenderPassDescription pass;
    // A graphics description needs a render pass; one RGBA8 colour attachment is all this one has.
    pass.colorAttachmentsCount = 1;
    pass.colorAttachments[0].format = render::Format::RGBA8Unorm;
    auto renderPass = GetDevice().CreateRenderPass("Pass", pass);
    render::GraphicsPipelineStateDescription graphics;
    graphics.mRootSignature = rootSignature.get();
    graphics.mVertexShader = vertex.get();
    graphics.mPixelShader = pixel.get();
    graphics.mRenderPass = renderPass.get();
    // Both stages come from ConvertNone, and the message names it.
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Convert", graphics); },
                ThrowsMessage<Exception>(HasSubstr("this build holds no DXIL for the shader \"ConvertNone\"")));
}

// vkd3d takes only shader-model-5 bytecode, which nothing here makes: the native call runs and its
// refusal is reported.
TEST_F(PipelineStateDX12Test, RefusedPipelinesReportTheNativeCall)
{
    auto rootSignature = GetDevice().CreateRootSignature("Signature");
    rootSignature->AddRootConstantBufferView(0, render::ShaderVisibility::All);
    // Sixteen zero bytes, which are not bytecode of any kind.
    static const uint8_t kNotBytecode[16]{};
    // Built straight from the bytes rather than through a shader library.
    render::ShaderDX12 shader(kNotBytecode, sizeof(kNotBytecode));
    render::RenderPassDescription pass;
    pass.colorAttachmentsCount = 1;
    pass.colorAttachments[0].format = render::Format::RGBA8Unorm;
    auto renderPass = GetDevice().CreateRenderPass("Pass", pass);

    render::GraphicsPipelineStateDescription graphics;
    graphics.mRootSignature = rootSignature.get();
    graphics.mVertexShader = &shader;
    graphics.mPixelShader = &shader;
    graphics.mRenderPass = renderPass.get();
    // The message carries the HRESULT and the text of the native call, showing that vkd3d itself
    // refused the pipeline.
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Graphics", graphics); },
                ThrowsMessage<RenderException>(HasSubstr(
                    "E_INVALIDARG): mDevice.CreateGraphicsPipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))")));
    // A null pixel shader fails the conversion to ShaderDX12 with a plain Exception naming the
    // dereferenced field, not a RenderException.
    graphics.mPixelShader = nullptr;
    EXPECT_THAT([&] { GetDevice().CreateGraphicsPipelineState("Graphics", graphics); },
                ThrowsMessage<Exception>(
                    HasSubstr("Failed to convert \"*desc.mPixelShader\" of type \"Shader\" to type \"ShaderDX12\".")));

    render::ComputePipelineStateDescription compute;
    compute.mRootSignature = rootSignature.get();
    compute.mComputeShader = &shader;
    // The compute path reports its native call the same way.
    EXPECT_THAT([&] { GetDevice().CreateComputePipelineState("Compute", compute); },
                ThrowsMessage<RenderException>(HasSubstr(
                    "E_INVALIDARG): mDevice.CreateComputePipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))")));
}

} // namespace
} // namespace ko::test
