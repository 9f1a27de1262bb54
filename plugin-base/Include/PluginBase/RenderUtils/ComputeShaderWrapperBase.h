#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace ko::render {
class ComputePipelineState;
class Shader;
} // namespace ko::render

namespace ko {

// The base of a compute pass. Its pipeline objects are made on first use per defines key and kept
// until the pass is destroyed.
class ComputeShaderWrapperBase : public ShaderWrapperBase {
public:
    // Released in reverse order, the pipeline state first.
    struct Pipeline {
        OwningPtr<render::ShaderLibrary> mShaderLibrary;
        OwningPtr<render::Shader> mComputeShader;
        OwningPtr<render::RootSignature> mRootSignature;
        OwningPtr<render::ComputePipelineState> mPipelineState;
    };

    // The thread-group size must be the one the compute shader declares; each part is at least 1.
    ComputeShaderWrapperBase(render::Device& device, std::string name, int32_t threadGroupSizeX,
                             int32_t threadGroupSizeY, int32_t threadGroupSizeZ);

    // The pipeline objects for the current defines.
    const Pipeline& GetPipeline();
    // Transitions everything the pass uses, then dispatches enough thread groups to cover width x
    // height x depth threads; negative sizes are refused.
    void Dispatch(ResourceTransitions& transitions, int32_t width, int32_t height, int32_t depth);

    int32_t GetThreadGroupSizeX() const { return mThreadGroupSizeX; }
    int32_t GetThreadGroupSizeY() const { return mThreadGroupSizeY; }
    int32_t GetThreadGroupSizeZ() const { return mThreadGroupSizeZ; }

private:
    const int32_t mThreadGroupSizeX;
    const int32_t mThreadGroupSizeY;
    const int32_t mThreadGroupSizeZ;
    std::unordered_map<std::string, Pipeline> mPipelineCache;
};

} // namespace ko
