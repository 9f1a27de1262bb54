/*
 * Builds a compute pipeline from an embedded shader. A shader library is compiled with the given
 * defines and its compute shader is taken out. A pipeline state is then made with the caller's
 * root signature, and the returned pipeline holds all three objects.
 */
#include <PluginBase/RenderUtils/CopyPipeline.h>

#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ShaderLibrary.h>

namespace ko {

CopyPipeline MakeCopyPipeline(render::Device& device, const std::string& shaderName,
                              const std::set<std::string>& defines, render::RootSignature& rootSignature)
{
    CopyPipeline pipeline;
    // The shader name also names the pipeline state created below.
    pipeline.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(shaderName, defines);
    pipeline.mComputeShader = pipeline.mShaderLibrary->GetShader(render::ShaderType::Compute);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = &rootSignature;
    description.mComputeShader = pipeline.mComputeShader.get();
    pipeline.mPipelineState = device.CreateComputePipelineState(shaderName, description);
    return pipeline;
}

} // namespace ko
