/*
 * Builds Vulkan compute and graphics pipelines from the plugin's descriptions and hands out their
 * descriptor sets. PipelineLayoutVulkan turns a root signature into one descriptor set layout and
 * a pipeline layout, and owns a descriptor pool shared with every set allocated from it. When the
 * pool fills up, it is swapped for a pool twice as large. Each pipeline state first emplaces its
 * layout and then creates the pipeline against it; AllocateDescriptorSet forwards to the layout
 * with the pipeline's name. Graphics pipelines leave viewport and scissor dynamic and take their
 * sample count and color attachment count from the render pass.
 */
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

#include <array>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

constexpr VkColorComponentFlags kAllColorComponents =
    VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;

// Because these states are dynamic, the viewport state further down only gives counts, and
// encoders must set both before drawing.
constexpr std::array<VkDynamicState, 2> kDynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};

// An owning pointer that shares the pool: the pool is destroyed when the last owner lets go.
OwningPtr<DescriptorPoolVulkan> ShareAsOwning(std::shared_ptr<DescriptorPoolVulkan> pool)
{
    // The deleter ignores the raw pointer and only drops its share, so the pool lives on while any
    // descriptor set still holds another share.
    DescriptorPoolVulkan* object = pool.get();
    return OwningPtr<DescriptorPoolVulkan>(object, [owner = std::move(pool)](void*) mutable { owner.reset(); });
}

VkPipelineShaderStageCreateInfo MakeStage(VkShaderStageFlagBits stage, const ShaderVulkan& shader)
{
    // Fields left at zero mean no flags and no specialization constants.
    VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage = stage;
    info.module = shader.GetModule();
    info.pName = shader.GetEntryPoint().c_str();
    return info;
}

// The vertex attributes in element order and the one binding they read, or nothing without elements.
struct VertexInputVulkan {
    std::vector<VkVertexInputAttributeDescription> attributes;
    VkVertexInputBindingDescription binding{};
    VkPipelineVertexInputStateCreateInfo state{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};

    // Vertex attributes are all read from binding 0, one record per vertex, with the stride taken
    // from the description's vertex size.
    explicit VertexInputVulkan(const GraphicsPipelineStateDescription& desc)
        : attributes(GetVertexAttributesVulkan(desc))
    {
        // Without elements, `state` keeps zero counts and the pipeline reads no vertex buffer.
        if (desc.inputElements.empty()) {
            return;
        }
        binding.binding = 0;
        binding.inputRate = VK_VERTEX_INPUT_RATE_VERTEX;
        binding.stride = static_cast<uint32_t>(desc.GetVertexSize());
        state.vertexBindingDescriptionCount = 1;
        state.pVertexBindingDescriptions = &binding;
        state.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
        state.pVertexAttributeDescriptions = attributes.data();
    }
    // `state` points into `binding` and `attributes`, so copying is forbidden to keep those
    // pointers aimed at this object.
    VertexInputVulkan(const VertexInputVulkan&) = delete;
    VertexInputVulkan& operator=(const VertexInputVulkan&) = delete;
};

// The read mask, write mask and reference come from the description, so both faces share them; the
// reference is baked into the pipeline and not set dynamically.
VkStencilOpState MakeStencilFace(const StencilFace& face, const GraphicsPipelineStateDescription& desc)
{
    VkStencilOpState state{};
    state.failOp = GetStencilOpVulkan(face.failOp);
    state.passOp = GetStencilOpVulkan(face.passOp);
    state.depthFailOp = GetStencilOpVulkan(face.depthFailOp);
    state.compareOp = GetCompareOpVulkan(face.func);
    state.compareMask = desc.stencilReadMask;
    state.writeMask = desc.stencilWriteMask;
    state.reference = desc.stencilRef;
    return state;
}

VkPipelineDepthStencilStateCreateInfo MakeDepthStencilState(const GraphicsPipelineStateDescription& desc)
{
    VkPipelineDepthStencilStateCreateInfo state{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    state.depthTestEnable = desc.depthEnable ? VK_TRUE : VK_FALSE;
    state.depthWriteEnable = desc.depthWriteEnable ? VK_TRUE : VK_FALSE;
    state.depthCompareOp = GetCompareOpVulkan(desc.depthFunc);
    state.depthBoundsTestEnable = VK_FALSE;
    state.stencilTestEnable = desc.stencilEnable ? VK_TRUE : VK_FALSE;
    state.front = MakeStencilFace(desc.frontFaceStencil, desc);
    state.back = MakeStencilFace(desc.backFaceStencil, desc);
    return state;
}

// Every color attachment gets this same state. The write mask covers all four components even when
// blending is off.
VkPipelineColorBlendAttachmentState MakeBlendAttachment(const GraphicsPipelineStateDescription& desc)
{
    VkPipelineColorBlendAttachmentState state{};
    state.colorWriteMask = kAllColorComponents;
    if (desc.blendEnable) {
        state.blendEnable = VK_TRUE;
        state.srcColorBlendFactor = GetBlendFactorVulkan(desc.srcBlend);
        state.dstColorBlendFactor = GetBlendFactorVulkan(desc.destBlend);
        state.colorBlendOp = GetBlendOpVulkan(desc.blendOp);
        state.srcAlphaBlendFactor = GetBlendFactorVulkan(desc.srcBlendAlpha);
        state.dstAlphaBlendFactor = GetBlendFactorVulkan(desc.destBlendAlpha);
        state.alphaBlendOp = GetBlendOpVulkan(desc.blendOpAlpha);
    }
    return state;
}

// The description, once its topology and vertex layout are known to translate: Vulkan has no
// topology for Undefined, and a vertex element needs a format with a size.
const GraphicsPipelineStateDescription& CheckGraphicsDescription(const std::string& name,
                                                                 const GraphicsPipelineStateDescription& desc)
{
    if (GetPrimitiveTopologyVulkan(desc.primitiveTopology) == VK_PRIMITIVE_TOPOLOGY_MAX_ENUM) {
        KO_FAIL("Graphics pipeline \"{}\" needs a primitive topology", name);
    }
    for (const InputElement& element : desc.inputElements) {
        // The size is discarded; the call is made only so that a format without a size fails here.
        GetFormatSizeInBytes(element.format);
    }
    return desc;
}

} // namespace

std::vector<VkVertexInputAttributeDescription> GetVertexAttributesVulkan(const GraphicsPipelineStateDescription& desc)
{
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (std::size_t index = 0; index < desc.inputElements.size(); ++index) {
        const InputElement& element = desc.inputElements[index];
        VkVertexInputAttributeDescription attribute{};
        // A negative location falls back to the element's index. Example: locations -1 and 5 at
        // indices 0 and 1 become 0 and 5. Duplicate locations are not detected here.
        attribute.location =
            element.location < 0 ? static_cast<uint32_t>(index) : static_cast<uint32_t>(element.location);
        attribute.binding = 0;
        attribute.format = GetFormatVulkan(element.format);
        attribute.offset = element.alignedByteOffset;
        attributes.push_back(attribute);
    }
    return attributes;
}

// A pool is created only when the root signature has bindings. The set layout is created even with
// no bindings, so the pipeline layout always has exactly one set.
PipelineLayoutVulkan::PipelineLayoutVulkan(DeviceVulkan& device, const std::string& pipelineName,
                                           RootSignatureVulkan& rootSignature)
    : mDevice(device)
    , mRootSignature(rootSignature)
{
    if (rootSignature.HasBindings()) {
        mDescriptorPool = std::make_shared<DescriptorPoolVulkan>(device, pipelineName + "Pool", &rootSignature,
                                                                 kFirstDescriptorPoolSetCount);
    }
    const std::vector<VkDescriptorSetLayoutBinding>& bindings = rootSignature.GetBindings();
    VkDescriptorSetLayoutCreateInfo descriptorSetLayoutCreateInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    descriptorSetLayoutCreateInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    descriptorSetLayoutCreateInfo.pBindings = bindings.empty() ? nullptr : bindings.data();
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(
        vkCreateDescriptorSetLayout(device.GetNativeDevice(), &descriptorSetLayoutCreateInfo, nullptr, &setLayout),
        "vkCreateDescriptorSetLayout(mDevice.GetNativeDevice(), &descriptorSetLayoutCreateInfo, nullptr, "
        "&mDescriptorSetLayout)");
    mDescriptorSetLayout = MakeUniqueDeviceChild(device.GetNativeDevice(), setLayout);

    VkPipelineLayoutCreateInfo pipelineLayoutCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayoutCreateInfo.setLayoutCount = 1;
    // Points at the local handle, which stays valid for the whole create call.
    pipelineLayoutCreateInfo.pSetLayouts = &setLayout;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(
        vkCreatePipelineLayout(device.GetNativeDevice(), &pipelineLayoutCreateInfo, nullptr, &pipelineLayout),
        "vkCreatePipelineLayout( device, &pipelineLayoutCreateInfo, nullptr, &mPipelineLayout)");
    mPipelineLayout = MakeUniqueDeviceChild(device.GetNativeDevice(), pipelineLayout);
}

// Returns null when the layout has no pool. When the pool is full, an empty pool with the same
// sizes and twice as many sets replaces it, growing N, 2N, 4N from kFirstDescriptorPoolSetCount.
// The old pool's share goes to a command list finished callback, so it is released only after this
// command list completes.
OwningPtr<DescriptorSetVulkan> PipelineLayoutVulkan::AllocateDescriptorSet(CommandList& commandList,
                                                                           const std::string& name)
{
    if (!mDescriptorPool) {
        return nullptr;
    }
    if (mDescriptorPool->GetAllocatedSets() >= mDescriptorPool->GetMaxSets()) {
        auto replacement = std::make_shared<DescriptorPoolVulkan>(
            mDevice, mDescriptorPool->GetName(), mDescriptorPool->GetPoolSizes(), mDescriptorPool->GetMaxSets() * 2);
        commandList.AddFinishedCallback(
            MakeOwningAs<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<DescriptorPoolVulkan>>(
                ShareAsOwning(std::exchange(mDescriptorPool, std::move(replacement)))));
    }
    OwningPtr<DescriptorSetVulkan> set = mDescriptorPool->AllocateSet(name, mDescriptorSetLayout.Get());
    auto deleter = set.get_deleter();
    // The returned set carries its own share of the pool. The set is freed first and the share
    // dropped second, so the pool still exists while the set is being freed.
    return OwningPtr<DescriptorSetVulkan>(set.release(),
                                          [deleter = std::move(deleter), pool = mDescriptorPool](void* object) mutable {
                                              deleter(object);
                                              pool.reset();
                                          });
}

ComputePipelineStateVulkan::ComputePipelineStateVulkan(DeviceVulkan& device, std::string name,
                                                       const ComputePipelineStateDescription& desc)
    : ComputePipelineState(std::move(name))
    , mDevice(device)
{
    Init(desc);
}

// The layout is emplaced before the pipeline because the create info needs its pipeline layout
// handle.
void ComputePipelineStateVulkan::Init(const ComputePipelineStateDescription& desc)
{
    RootSignatureVulkan& rootSignature =
        *KO_CHECKED_CAST_NAMED(RootSignatureVulkan, RootSignature, "rootSignature", desc.mRootSignature);
    const ShaderVulkan& computeShader =
        *KO_CHECKED_CAST_NAMED(ShaderVulkan, Shader, "*desc.mComputeShader", desc.mComputeShader);
    mLayout.emplace(mDevice, GetName(), rootSignature);

    VkComputePipelineCreateInfo computePipelineCreateInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    computePipelineCreateInfo.stage = MakeStage(VK_SHADER_STAGE_COMPUTE_BIT, computeShader);
    computePipelineCreateInfo.layout = mLayout->GetPipelineLayout();
    // Without the derivative flag, Vulkan ignores basePipelineIndex.
    computePipelineCreateInfo.basePipelineIndex = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateComputePipelines(mDevice.GetNativeDevice(), mDevice.GetPipelineCache(), 1,
                                             &computePipelineCreateInfo, nullptr, &pipeline),
                    "vkCreateComputePipelines(device, mDevice.GetPipelineCache(), 1, &computePipelineCreateInfo, "
                    "nullptr, &mPipeline)");
    mPipeline = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), pipeline);
}

OwningPtr<DescriptorSetVulkan> ComputePipelineStateVulkan::AllocateDescriptorSet(CommandList& commandList)
{
    return mLayout->AllocateDescriptorSet(commandList, GetName());
}

// The description is checked inside the base-class initializer, so a bad topology or vertex format
// fails before the base stores it and before any Vulkan object is made.
GraphicsPipelineStateVulkan::GraphicsPipelineStateVulkan(DeviceVulkan& device, std::string name,
                                                         const GraphicsPipelineStateDescription& desc)
    : GraphicsPipelineState(name, CheckGraphicsDescription(name, desc))
    , mDevice(device)
{
    Init();
}

void GraphicsPipelineStateVulkan::Init()
{
    const GraphicsPipelineStateDescription& desc = mDescription;
    RootSignatureVulkan& rootSignature =
        *KO_CHECKED_CAST_NAMED(RootSignatureVulkan, RootSignature, "rootSignature", desc.mRootSignature);
    const ShaderVulkan& vertexShader =
        *KO_CHECKED_CAST_NAMED(ShaderVulkan, Shader, "*desc.mVertexShader", desc.mVertexShader);
    const ShaderVulkan& pixelShader =
        *KO_CHECKED_CAST_NAMED(ShaderVulkan, Shader, "*desc.mPixelShader", desc.mPixelShader);
    // The render pass is stored so SetPipelineState can check encoders against it, and it supplies
    // the sample and attachment counts below.
    mRenderPass = KO_CHECKED_CAST_NAMED(RenderPassVulkan, RenderPass, "*desc.mRenderPass", desc.mRenderPass);
    mLayout.emplace(mDevice, GetName(), rootSignature);

    const std::array<VkPipelineShaderStageCreateInfo, 2> stages{MakeStage(VK_SHADER_STAGE_VERTEX_BIT, vertexShader),
                                                                MakeStage(VK_SHADER_STAGE_FRAGMENT_BIT, pixelShader)};
    // `vertexInput` must outlive vkCreateGraphicsPipelines, because `pVertexInputState` points
    // into it.
    const VertexInputVulkan vertexInput(desc);

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    inputAssembly.topology = GetPrimitiveTopologyVulkan(desc.primitiveTopology);
    inputAssembly.primitiveRestartEnable = VK_FALSE;

    VkPipelineViewportStateCreateInfo viewportState{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewportState.viewportCount = 1;
    viewportState.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo rasterization{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    // Vulkan allows non-fill polygon modes only when fillModeNonSolid is enabled, so the enabled
    // feature is passed to the mapping.
    rasterization.polygonMode = GetPolygonModeVulkan(desc.fillMode, mDevice.GetEnabledFeatures().fillModeNonSolid);
    rasterization.cullMode = GetCullModeVulkan(desc.cullMode);
    rasterization.frontFace = GetFrontFaceVulkan(desc.frontFace);
    // Line width is neither dynamic nor varied, and 1.0 is the only width that needs no extra
    // feature.
    rasterization.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // Must equal the render pass sample count; CheckAttachment enforces the same count for the
    // encoder's textures.
    multisample.rasterizationSamples = GetSampleCountVulkan(mRenderPass->mDescription.sampleCount);

    const VkPipelineDepthStencilStateCreateInfo depthStencil = MakeDepthStencilState(desc);

    // One blend state per render pass color attachment, since Vulkan needs attachmentCount to
    // match the subpass's color attachments.
    const std::vector<VkPipelineColorBlendAttachmentState> blendAttachments(
        static_cast<std::size_t>(mRenderPass->mDescription.colorAttachmentsCount), MakeBlendAttachment(desc));
    VkPipelineColorBlendStateCreateInfo colorBlend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    colorBlend.logicOpEnable = VK_FALSE;
    colorBlend.attachmentCount = static_cast<uint32_t>(blendAttachments.size());
    colorBlend.pAttachments = blendAttachments.empty() ? nullptr : blendAttachments.data();

    VkPipelineDynamicStateCreateInfo dynamicState{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamicState.dynamicStateCount = static_cast<uint32_t>(kDynamicStates.size());
    dynamicState.pDynamicStates = kDynamicStates.data();

    VkGraphicsPipelineCreateInfo pipelineCreateInfo{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    pipelineCreateInfo.stageCount = static_cast<uint32_t>(stages.size());
    pipelineCreateInfo.pStages = stages.data();
    pipelineCreateInfo.pVertexInputState = &vertexInput.state;
    pipelineCreateInfo.pInputAssemblyState = &inputAssembly;
    pipelineCreateInfo.pViewportState = &viewportState;
    pipelineCreateInfo.pRasterizationState = &rasterization;
    pipelineCreateInfo.pMultisampleState = &multisample;
    pipelineCreateInfo.pDepthStencilState = &depthStencil;
    pipelineCreateInfo.pColorBlendState = &colorBlend;
    pipelineCreateInfo.pDynamicState = &dynamicState;
    pipelineCreateInfo.layout = mLayout->GetPipelineLayout();
    pipelineCreateInfo.renderPass = mRenderPass->GetNativeRenderPass();
    // Pipelines always target the first subpass of the render pass.
    pipelineCreateInfo.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateGraphicsPipelines(mDevice.GetNativeDevice(), mDevice.GetPipelineCache(), 1,
                                              &pipelineCreateInfo, nullptr, &pipeline),
                    "vkCreateGraphicsPipelines(device, mDevice.GetPipelineCache(), 1, &pipelineCreateInfo, nullptr, "
                    "&mPipeline)");
    mPipeline = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), pipeline);
}

OwningPtr<DescriptorSetVulkan> GraphicsPipelineStateVulkan::AllocateDescriptorSet(CommandList& commandList)
{
    return mLayout->AllocateDescriptorSet(commandList, GetName());
}

} // namespace ko::render
