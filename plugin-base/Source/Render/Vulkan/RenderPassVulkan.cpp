/*
 * Builds a Vulkan render pass with one graphics subpass from a RenderPassDescription. The
 * constructor first checks the description: the colour count must be within kMaxColorAttachments,
 * each colour attachment needs a format, and each final state must map to a defined layout. Init
 * then turns the description into attachment descriptions, references and two subpass
 * dependencies, creates the pass and stores it in mRenderPass. Colour attachments come first in
 * the attachment list and the optional depth attachment comes last. IsCompatibleWith compares two
 * passes by attachment count, formats and sample count only.
 */
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <array>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

// Every attachment stores its contents. The stencil aspect is left don't-care here, and Init
// overrides it when the description has a stencil attachment. The initial and final states become
// the layouts the pass transitions from and to.
VkAttachmentDescription MakeAttachment(Format format, VkSampleCountFlagBits samples, LoadAction loadAction,
                                       TextureState initialState, TextureState finalState)
{
    VkAttachmentDescription attachment{};
    attachment.format = GetFormatVulkan(format);
    attachment.samples = samples;
    attachment.loadOp = GetAttachmentLoadOpVulkan(loadAction);
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = GetImageLayoutVulkan(initialState);
    attachment.finalLayout = GetImageLayoutVulkan(finalState);
    return attachment;
}

// This dependency runs from work before the pass into its only subpass. Earlier colour writes, and
// depth-stencil writes when depth is present, must finish before this subpass reads or writes the
// attachments, which also orders the transition out of each initial layout. With depth, the
// fragment test stages join both stage masks because depth loads and stores happen in those
// stages.
VkSubpassDependency MakeExternalDependency(bool hasDepth)
{
    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    if (hasDepth) {
        dependency.srcStageMask = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
            VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.dstStageMask = dependency.srcStageMask;
        dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT |
            VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    } else {
        dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    }
    return dependency;
}

// Makes the pass's attachment writes and final layout transitions visible to what uses the
// attachments in their final states afterwards, since no barrier follows the pass.
VkSubpassDependency MakeFinalDependency(const RenderPassDescription& description)
{
    // Depth counts as present by its format alone, the same test that CheckDescription and Init
    // use.
    const bool hasDepth = description.depthAttachment.format != Format::Unknown;
    VkSubpassDependency dependency{};
    dependency.srcSubpass = 0;
    dependency.dstSubpass = VK_SUBPASS_EXTERNAL;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    if (hasDepth) {
        dependency.srcStageMask |=
            VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
        dependency.srcAccessMask |= VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    }
    // Each final state adds the stage and access its later use needs, so the destination masks end
    // up as the union over all attachments.
    auto addFinalState = [&dependency](TextureState state) {
        const ResourceStateVulkan final = GetResourceStateVulkan(state);
        dependency.dstStageMask |= final.stage;
        dependency.dstAccessMask |= final.access;
    };
    for (int32_t i = 0; i < description.colorAttachmentsCount; ++i) {
        addFinalState(description.colorAttachments[static_cast<std::size_t>(i)].finalState);
    }
    if (hasDepth) {
        addFinalState(description.depthAttachment.finalState);
    }
    // Vulkan refuses a zero stage mask. If no final state maps to any stage, bottom of pipe is
    // used, which makes later work wait on nothing.
    if (dependency.dstStageMask == 0) {
        dependency.dstStageMask = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    }
    return dependency;
}

} // namespace

RenderPassVulkan::RenderPassVulkan(DeviceVulkan& device, std::string name, const RenderPassDescription& description)
    : RenderPass(std::move(name), description)
    , mDevice(device)
{
    // Checking first means Init never sees a negative or oversized colour count. Init's cast to
    // uint32_t and its indexing into colorAttachments rely on that.
    CheckDescription();
    Init();
}

void RenderPassVulkan::CheckDescription() const
{
    const int32_t count = mDescription.colorAttachmentsCount;
    if (count < 0 || count > kMaxColorAttachments) {
        KO_FAIL("Render pass \"{}\" has {} colour attachments; at most {} are possible", GetName(), count,
                kMaxColorAttachments);
    }
    for (int32_t i = 0; i < count; ++i) {
        const RenderPassAttachment& color = mDescription.colorAttachments[static_cast<std::size_t>(i)];
        if (color.format == Format::Unknown) {
            KO_FAIL("Colour attachment {} of render pass \"{}\" has no format", i, GetName());
        }
        CheckFinalState(color.finalState, "colour");
    }
    // Depth is optional and is checked only when it has a format. The stencil attachment has no
    // check of its own.
    if (mDescription.depthAttachment.format != Format::Unknown) {
        CheckFinalState(mDescription.depthAttachment.finalState, "depth");
    }
}

// kind only names the attachment in the failure message, for example "colour" or "depth".
void RenderPassVulkan::CheckFinalState(TextureState state, const char* kind) const
{
    // An attachment cannot end in the undefined layout, which is what these states translate to.
    if (GetImageLayoutVulkan(state) == VK_IMAGE_LAYOUT_UNDEFINED) {
        KO_FAIL("A {} attachment of render pass \"{}\" cannot end in texture state {}", kind, GetName(),
                static_cast<int32_t>(state));
    }
}

// Two passes match when they have the same number of colour attachments with the same formats in
// the same order, the same depth format and the same Vulkan sample count. Load actions, the
// stencil attachment and texture states are not compared. Sample counts are compared after
// translation, so two description values that map to the same flag count as equal.
bool RenderPassVulkan::IsCompatibleWith(const RenderPassVulkan& other) const
{
    const RenderPassDescription& a = mDescription;
    const RenderPassDescription& b = other.mDescription;
    if (a.colorAttachmentsCount != b.colorAttachmentsCount || a.depthAttachment.format != b.depthAttachment.format ||
        GetSampleCountVulkan(a.sampleCount) != GetSampleCountVulkan(b.sampleCount)) {
        return false;
    }
    for (int32_t i = 0; i < a.colorAttachmentsCount; ++i) {
        if (a.colorAttachments[static_cast<std::size_t>(i)].format !=
            b.colorAttachments[static_cast<std::size_t>(i)].format) {
            return false;
        }
    }
    return true;
}

void RenderPassVulkan::Init()
{
    const RenderPassDescription& d = mDescription;
    const VkSampleCountFlagBits samples = GetSampleCountVulkan(d.sampleCount);
    // CheckDescription has already kept the count within 0 to kMaxColorAttachments, so this cast
    // cannot wrap.
    const auto colorCount = static_cast<uint32_t>(d.colorAttachmentsCount);
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    for (uint32_t i = 0; i < colorCount; ++i) {
        const RenderPassAttachment& color = d.colorAttachments[i];
        attachments.push_back(
            MakeAttachment(color.format, samples, color.loadAction, color.initialState, color.finalState));
        // Reference i points at attachment i, which this loop appended at the same position.
        colorReferences.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    const bool hasDepth = d.depthAttachment.format != Format::Unknown;
    // Depth is appended after all colours, so its index equals colorCount, for example 2 with two
    // colour attachments. The reference lives outside the if so that the pointer stored in the
    // subpass stays valid until vkCreateRenderPass.
    const VkAttachmentReference depthReference{colorCount, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    if (hasDepth) {
        VkAttachmentDescription depth = MakeAttachment(d.depthAttachment.format, samples, d.depthAttachment.loadAction,
                                                       d.depthAttachment.initialState, d.depthAttachment.finalState);
        // Stencil shares the depth attachment. Only the stencil load action comes from the stencil
        // description, and its format is used only to tell whether stencil is present.
        if (d.stencilAttachment.format != Format::Unknown) {
            depth.stencilLoadOp = GetAttachmentLoadOpVulkan(d.stencilAttachment.loadAction);
            depth.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
        }
        attachments.push_back(depth);
    }

    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = colorCount;
    subpass.pColorAttachments = colorReferences.empty() ? nullptr : colorReferences.data();
    subpass.pDepthStencilAttachment = hasDepth ? &depthReference : nullptr;
    // Both dependencies are supplied whether or not the pass has depth.
    const std::array<VkSubpassDependency, 2> dependencies{MakeExternalDependency(hasDepth), MakeFinalDependency(d)};

    VkRenderPassCreateInfo renderPassCreateInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    renderPassCreateInfo.attachmentCount = static_cast<uint32_t>(attachments.size());
    renderPassCreateInfo.pAttachments = attachments.empty() ? nullptr : attachments.data();
    renderPassCreateInfo.subpassCount = 1;
    renderPassCreateInfo.pSubpasses = &subpass;
    renderPassCreateInfo.dependencyCount = static_cast<uint32_t>(dependencies.size());
    renderPassCreateInfo.pDependencies = dependencies.data();
    VkRenderPass renderPass = VK_NULL_HANDLE;
    KO_CHECK_VULKAN(vkCreateRenderPass(mDevice.GetNativeDevice(), &renderPassCreateInfo, nullptr, &renderPass),
                    "vkCreateRenderPass( mDevice.GetNativeDevice(), &renderPassCreateInfo, nullptr, &mRenderPass)");
    // Ownership of the new handle passes to mRenderPass, paired with the native device it was
    // created on.
    mRenderPass = MakeUniqueDeviceChild(mDevice.GetNativeDevice(), renderPass);
}

} // namespace ko::render
