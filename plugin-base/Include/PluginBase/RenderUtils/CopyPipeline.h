#pragma once

#include <PluginBase/OwningPtr.h>

#include <set>
#include <string>

namespace ko::render {
class ComputePipelineState;
class Device;
class RootSignature;
class Shader;
class ShaderLibrary;
} // namespace ko::render

namespace ko {

// The objects of one copy kernel variant, kept together by the copy kernels' caches. Members are
// released in reverse order: the pipeline state, the shader, the library.
struct CopyPipeline {
    OwningPtr<render::ShaderLibrary> mShaderLibrary;
    OwningPtr<render::Shader> mComputeShader;
    OwningPtr<render::ComputePipelineState> mPipelineState;
};

// The embedded kernel of that name and define set with a compute pipeline state named after the
// kernel; made whole or not at all.
CopyPipeline MakeCopyPipeline(render::Device& device, const std::string& shaderName,
                              const std::set<std::string>& defines, render::RootSignature& rootSignature);

} // namespace ko
