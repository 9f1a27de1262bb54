#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/ComputePipelineState.h>
#include <PluginBase/Render/GraphicsPipelineState.h>
#include <PluginBase/Render/Vulkan/HandlesVulkan.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ko::render {

class CommandList;
class DescriptorPoolVulkan;
class DescriptorSetVulkan;
class DeviceVulkan;
class RenderPassVulkan;
class RootSignature;
class RootSignatureVulkan;
class ShaderVulkan;

// Sets in a descriptor pool of this many sets to start with; a full pool is replaced by one of twice
// the sets.
inline constexpr int32_t kFirstDescriptorPoolSetCount = 16;

// The vertex attributes of a graphics description in element order, all read from binding 0: an
// element's location, or its index in the list when the location is negative.
std::vector<VkVertexInputAttributeDescription> GetVertexAttributesVulkan(const GraphicsPipelineStateDescription& desc);

// What both kinds of pipeline build from their root signature: the descriptor-set layout (set 0),
// the pipeline layout and, when the root signature declares bindings, the pool from which every
// SetPipelineState takes a fresh descriptor set.
class PipelineLayoutVulkan {
public:
    // The root signature has been cast and must outlive the pipeline.
    PipelineLayoutVulkan(DeviceVulkan& device, const std::string& pipelineName, RootSignatureVulkan& rootSignature);

    // An empty pointer without a pool. A full pool is retired onto the command list and replaced by
    // one with the same name and per-set sizes and twice the sets. A set keeps its pool alive, so a
    // retired pool lasts until the last of its sets is released, whichever list releases it.
    OwningPtr<DescriptorSetVulkan> AllocateDescriptorSet(CommandList& commandList, const std::string& name);

    VkPipelineLayout GetPipelineLayout() const { return mPipelineLayout.Get(); }
    RootSignatureVulkan& GetRootSignature() const { return mRootSignature; }
    // Null without bindings.
    const DescriptorPoolVulkan* GetDescriptorPool() const { return mDescriptorPool.get(); }

private:
    DeviceVulkan& mDevice;
    RootSignatureVulkan& mRootSignature;
    std::shared_ptr<DescriptorPoolVulkan> mDescriptorPool;
    UniqueDeviceChild<VkDescriptorSetLayout> mDescriptorSetLayout;
    UniqueDeviceChild<VkPipelineLayout> mPipelineLayout;
};

// A compute pipeline. Init checks the root signature and the shader before any Vulkan object is made.
class ComputePipelineStateVulkan : public ComputePipelineState {
public:
    ComputePipelineStateVulkan(DeviceVulkan& device, std::string name, const ComputePipelineStateDescription& desc);

    OwningPtr<DescriptorSetVulkan> AllocateDescriptorSet(CommandList& commandList);

    VkPipeline GetPipeline() const { return mPipeline.Get(); }
    const PipelineLayoutVulkan& GetLayout() const { return *mLayout; }

private:
    void Init(const ComputePipelineStateDescription& desc);

    DeviceVulkan& mDevice;
    std::optional<PipelineLayoutVulkan> mLayout;
    UniqueDeviceChild<VkPipeline> mPipeline;
};

// A graphics pipeline for subpass 0 of a render pass, with viewport and scissor as dynamic state.
// Init checks the root signature, both shaders and the render pass before any Vulkan object is made.
class GraphicsPipelineStateVulkan : public GraphicsPipelineState {
public:
    GraphicsPipelineStateVulkan(DeviceVulkan& device, std::string name, const GraphicsPipelineStateDescription& desc);

    OwningPtr<DescriptorSetVulkan> AllocateDescriptorSet(CommandList& commandList);

    VkPipeline GetPipeline() const { return mPipeline.Get(); }
    const PipelineLayoutVulkan& GetLayout() const { return *mLayout; }
    RenderPassVulkan& GetRenderPass() const { return *mRenderPass; }

private:
    void Init();

    DeviceVulkan& mDevice;
    RenderPassVulkan* mRenderPass = nullptr;
    std::optional<PipelineLayoutVulkan> mLayout;
    UniqueDeviceChild<VkPipeline> mPipeline;
};

} // namespace ko::render
