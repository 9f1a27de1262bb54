/*
 * Runs a compute kernel for a subclass that supplies its shader library, root-signature layout,
 * parameter transitions and bound parameters. Dispatch first lets the subclass list the resources
 * it uses and applies their transitions. It then fetches a pipeline cached per defines key and
 * binds it on a fresh compute encoder. The subclass binds its parameters, and enough thread groups
 * are dispatched to cover the requested size. The thread-group size fixed at construction gives
 * both the group count and the sizes passed to the encoder.
 */
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/ComputeCommandEncoder.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/ShaderLibrary.h>
#include <PluginBase/RenderUtils/ResourceTransitions.h>

#include <utility>

namespace ko {
namespace {

// Groups of groupSize threads that cover size threads; computed wide so that no sum wraps.
uint32_t GroupCount(int32_t size, int32_t groupSize)
{
    // Rounds up: 100 threads in groups of 8 give (100 + 7) / 8 = 13 groups, and a size of 0 gives
    // 0 groups. Dispatch checks sizes non-negative and the constructor checks groupSize positive
    // before this is reached.
    return static_cast<uint32_t>((int64_t{size} + groupSize - 1) / groupSize);
}

} // namespace

ComputeShaderWrapperBase::ComputeShaderWrapperBase(render::Device& device, std::string name,
                                                   int32_t threadGroupSizeX, int32_t threadGroupSizeY,
                                                   int32_t threadGroupSizeZ)
    : ShaderWrapperBase(device, std::move(name))
    , mThreadGroupSizeX(threadGroupSizeX)
    , mThreadGroupSizeY(threadGroupSizeY)
    , mThreadGroupSizeZ(threadGroupSizeZ)
{
    // A group size below 1 would make GroupCount divide by zero or turn negative, so it is
    // rejected once here rather than at every dispatch.
    if (threadGroupSizeX < 1 || threadGroupSizeY < 1 || threadGroupSizeZ < 1) {
        KO_FAIL("Thread-group size {}x{}x{} of \"{}\" is not positive", threadGroupSizeX, threadGroupSizeY,
                threadGroupSizeZ, GetName());
    }
}

const ComputeShaderWrapperBase::Pipeline& ComputeShaderWrapperBase::GetPipeline()
{
    // Pipelines are kept per defines key, so each distinct set of defines compiles its library and
    // builds its state once.
    const std::string key = GetDefinesKey();
    if (const auto found = mPipelineCache.find(key); found != mPipelineCache.end()) {
        return found->second;
    }
    // Made whole before it is stored, so that a failure anywhere is tried again by the next lookup.
    Pipeline pipeline;
    pipeline.mShaderLibrary = CreateShaderLibrary();
    pipeline.mComputeShader = pipeline.mShaderLibrary->GetShader(render::ShaderType::Compute);
    pipeline.mRootSignature = GetDevice().CreateRootSignature(GetName() + "RootSignature");
    InitRootSignature(*pipeline.mRootSignature);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = pipeline.mRootSignature.get();
    description.mComputeShader = pipeline.mComputeShader.get();
    pipeline.mPipelineState = GetDevice().CreateComputePipelineState(GetName() + "PipelineState", description);
    return mPipelineCache.emplace(key, std::move(pipeline)).first->second;
}

void ComputeShaderWrapperBase::Dispatch(ResourceTransitions& transitions, int32_t width, int32_t height,
                                        int32_t depth)
{
    if (width < 0 || height < 0 || depth < 0) {
        KO_FAIL("Dispatch size {}x{}x{} of \"{}\" is negative", width, height, depth, GetName());
    }
    // The subclass's resources are transitioned through the shared ResourceTransitions before this
    // call opens its own encoder on the same command list.
    ParametersUsing parametersUsing(transitions);
    CollectParametersUsing(parametersUsing);
    parametersUsing.Apply();

    const Pipeline& pipeline = GetPipeline();
    OwningPtr<render::ComputeCommandEncoder> encoder = transitions.GetCommandList().CreateComputeCommandEncoder();
    encoder->SetPipelineState(pipeline.mPipelineState.get());
    encoder->SetRootSignature(pipeline.mRootSignature.get());
    // The subclass binds its parameters only after the pipeline and root signature are set,
    // because those bindings follow the layout its InitRootSignature built.
    SetParameters(*encoder);
    encoder->Dispatch(GroupCount(width, mThreadGroupSizeX), GroupCount(height, mThreadGroupSizeY),
                      GroupCount(depth, mThreadGroupSizeZ), static_cast<uint32_t>(mThreadGroupSizeX),
                      static_cast<uint32_t>(mThreadGroupSizeY), static_cast<uint32_t>(mThreadGroupSizeZ));
    encoder->EndEncoding();
}

} // namespace ko
