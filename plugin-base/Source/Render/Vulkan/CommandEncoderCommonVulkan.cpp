/*
 * Holds the Vulkan encoder logic shared by the encoder kinds: pipeline barriers and descriptor
 * binding. The barrier functions move a texture or buffer from its tracked state to a new one and
 * store the new state. Each `SetPipeline` hands in a fresh descriptor set that stays pending.
 * `SetRootDescriptorTable` and `SetRootBufferView` write into it, and only while it is unbound.
 * `BindPendingSet` binds it to the command buffer, after which writes are refused until the next
 * `SetPipeline`. A set that was bound is retired to the command list's finished callbacks, either
 * on the next `SetPipeline` or in the destructor, so it outlives the GPU work that reads it.
 */
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/CommandListFinishedReleaseObjectCallback.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorBufferRangeVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorSetVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

// The writes of one vkUpdateDescriptorSets with the records they point to, which must not move.
struct DescriptorWritesVulkan {
    // The info vectors are sized once and never grow, so the pointer each write keeps to its
    // record at index k stays valid until `vkUpdateDescriptorSets`.
    explicit DescriptorWritesVulkan(std::size_t count)
        : bufferInfos(count)
        , imageInfos(count)
    {
        writes.reserve(count);
    }

    std::vector<VkWriteDescriptorSet> writes;
    std::vector<VkDescriptorBufferInfo> bufferInfos;
    std::vector<VkDescriptorImageInfo> imageInfos;
};

VkWriteDescriptorSet MakeWrite(VkDescriptorSet set, uint32_t binding, VkDescriptorType type)
{
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = binding;
    // Each write fills exactly one descriptor at array element 0 of its binding.
    write.dstArrayElement = 0;
    write.descriptorCount = 1;
    write.descriptorType = type;
    return write;
}

// A buffer descriptor of the range, limited to what the device can bind of one buffer descriptor.
VkWriteDescriptorSet MakeBufferWriteDescriptorSet(const DeviceVulkan& device, VkDescriptorSet set, uint32_t binding,
                                                  VkDescriptorType type, const BufferVulkan& buffer,
                                                  const DescriptorBufferRangeVulkan& range,
                                                  VkDescriptorBufferInfo& info)
{
    const VkPhysicalDeviceLimits& limits = device.GetProperties().limits;
    // The range is clamped to the device limit for its type. A uniform range of 100000 bytes on a
    // device whose `maxUniformBufferRange` is 65536 binds only 65536 bytes.
    const VkDeviceSize maxRange =
        type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER ? limits.maxUniformBufferRange : limits.maxStorageBufferRange;
    info.buffer = buffer.GetNativeBuffer();
    info.offset = range.offset;
    info.range = std::min(range.range, maxRange);
    VkWriteDescriptorSet write = MakeWrite(set, binding, type);
    write.pBufferInfo = &info;
    return write;
}

// An image descriptor in the layout of the texture's current state, which must have one.
VkWriteDescriptorSet MakeTextureWriteDescriptorSet(VkDescriptorSet set, uint32_t binding, VkDescriptorType type,
                                                   Texture* texture, VkDescriptorImageInfo& info)
{
    TextureVulkan& image = *KO_CHECKED_CAST(TextureVulkan, Texture, texture);
    // The layout comes from the tracked state, so the texture must be transitioned to a
    // shader-usable state before binding. `UNDEFINED` marks states with no layout.
    info.imageLayout = GetImageLayoutVulkan(image.mCurrentState);
    if (info.imageLayout == VK_IMAGE_LAYOUT_UNDEFINED) {
        KO_FAIL("Texture \"{}\" cannot be bound in texture state {}: transition it first", image.GetName(),
                static_cast<int32_t>(image.mCurrentState));
    }
    info.imageView = image.GetImageView();
    VkWriteDescriptorSet write = MakeWrite(set, binding, type);
    write.pImageInfo = &info;
    return write;
}

VkWriteDescriptorSet MakeSamplerWriteDescriptorSet(VkDescriptorSet set, uint32_t binding, Sampler* sampler,
                                                   VkDescriptorImageInfo& info)
{
    info.sampler = KO_CHECKED_CAST(SamplerVulkan, Sampler, sampler)->GetNativeSampler();
    // A pure sampler descriptor carries no image, so its layout is unused.
    info.imageLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkWriteDescriptorSet write = MakeWrite(set, binding, VK_DESCRIPTOR_TYPE_SAMPLER);
    write.pImageInfo = &info;
    return write;
}

// The write of one record of a software descriptor range into the binding.
VkWriteDescriptorSet MakeRecordWrite(const DeviceVulkan& device, VkDescriptorSet set, uint32_t binding,
                                     const DescriptorRangeGeneral& range, int32_t index,
                                     VkDescriptorBufferInfo& bufferInfo, VkDescriptorImageInfo& imageInfo)
{
    // The record's kind picks both the accessor and the Vulkan descriptor type. The type is
    // checked against the binding by the caller. Render-target and depth-stencil views are written
    // as storage images.
    switch (range.GetDescriptorKind(index)) {
    case DescriptorKindGeneral::ConstantBufferView: {
        const ConstantBufferViewGeneral view = range.GetConstantBufferView(index);
        Buffer* buffer = view.mBuffer;
        const BufferVulkan& native = *KO_CHECKED_CAST(BufferVulkan, Buffer, buffer);
        return MakeBufferWriteDescriptorSet(device, set, binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, native,
                                            GetConstantBufferRangeVulkan(buffer, view.mOffset, view.mSize), bufferInfo);
    }
    case DescriptorKindGeneral::ShaderResourceBufferView:
    case DescriptorKindGeneral::UnorderedAccessBufferView: {
        // Shader-resource and unordered-access buffer views both become storage buffers; the kind
        // only chooses which accessor reads the record.
        const BufferViewGeneral view = range.GetDescriptorKind(index) == DescriptorKindGeneral::ShaderResourceBufferView
            ? range.GetShaderResourceBufferView(index)
            : range.GetUnorderedAccessBufferView(index);
        Buffer* buffer = view.mBuffer;
        const BufferVulkan& native = *KO_CHECKED_CAST(BufferVulkan, Buffer, buffer);
        return MakeBufferWriteDescriptorSet(
            device, set, binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, native,
            GetBufferViewRangeVulkan(buffer, view.mFirstElement, view.mElementCount, view.mStride), bufferInfo);
    }
    case DescriptorKindGeneral::TextureView:
        return MakeTextureWriteDescriptorSet(set, binding, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
                                             range.GetTextureView(index), imageInfo);
    case DescriptorKindGeneral::UnorderedAccessTextureView:
        return MakeTextureWriteDescriptorSet(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                             range.GetUnorderedAccessTextureView(index), imageInfo);
    case DescriptorKindGeneral::RenderTargetView:
        return MakeTextureWriteDescriptorSet(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                             range.GetRenderTargetView(index), imageInfo);
    case DescriptorKindGeneral::DepthStencilView:
        return MakeTextureWriteDescriptorSet(set, binding, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                             range.GetDepthStencilView(index), imageInfo);
    case DescriptorKindGeneral::SamplerView:
        return MakeSamplerWriteDescriptorSet(set, binding, range.GetSamplerView(index), imageInfo);
    default:
        KO_FAIL("Descriptor {} of the range bound at binding {} is empty", index, binding);
    }
}

} // namespace

void TexturePipelineBarrier(VkCommandBuffer commandBuffer, Texture* texture, TextureState newState)
{
    TextureVulkan& image = *KO_CHECKED_CAST(TextureVulkan, Texture, texture);
    // The barrier starts from the tracked state, so barriers must be recorded in the order the GPU
    // will run them.
    const TextureState oldState = image.mCurrentState;
    const ResourceStateVulkan from = GetResourceStateVulkan(oldState);
    const ResourceStateVulkan to = GetResourceStateVulkan(newState);
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.oldLayout = GetImageLayoutVulkan(oldState);
    barrier.newLayout = GetImageLayoutVulkan(newState);
    if (barrier.newLayout == VK_IMAGE_LAYOUT_UNDEFINED) {
        KO_FAIL("Texture \"{}\" cannot be transitioned to texture state {}, which has no Vulkan layout",
                image.GetName(), static_cast<int32_t>(newState));
    }
    // For present, the mapped stages are replaced by top-of-pipe on the source side and
    // bottom-of-pipe on the destination side.
    VkPipelineStageFlags sourceStage =
        oldState == TextureState::Present ? VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT} : from.stage;
    const VkPipelineStageFlags destinationStage =
        newState == TextureState::Present ? VkPipelineStageFlags{VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT} : to.stage;
    barrier.srcAccessMask = from.access;
    barrier.dstAccessMask = to.access;
    // Leaving `UNDEFINED` discards the old contents, so there are no earlier accesses to wait on.
    if (barrier.oldLayout == VK_IMAGE_LAYOUT_UNDEFINED) {
        sourceStage = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        barrier.srcAccessMask = 0;
    }
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image.GetNativeImage();
    const TextureDescription& d = image.mDescription;
    barrier.subresourceRange.aspectMask = GetBarrierAspectVulkan(d.format);
    // Base mip and base layer stay 0 from the value-initialised struct, so the barrier covers
    // every mip and, for arrays, every layer. A non-array texture gets one layer.
    barrier.subresourceRange.levelCount = static_cast<uint32_t>(d.mipLevels);
    barrier.subresourceRange.layerCount = d.isArray ? static_cast<uint32_t>(d.depthOrArraySize) : 1;
    vkCmdPipelineBarrier(commandBuffer, sourceStage, destinationStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    // The new state is stored when the barrier is recorded, not when it runs.
    image.mCurrentState = newState;
}

void BufferPipelineBarrier(VkCommandBuffer commandBuffer, Buffer* buffer, BufferState newState,
                           PipelineStage sourceStage, PipelineStage destinationStage)
{
    BufferVulkan& target = *KO_CHECKED_CAST(BufferVulkan, Buffer, buffer);
    const VkPipelineStageFlags sourceMask = GetPipelineStageVulkan(sourceStage);
    const VkPipelineStageFlags destinationMask = GetPipelineStageVulkan(destinationStage);
    // A mask of 0 means the stage has no Vulkan counterpart.
    if (sourceMask == 0 || destinationMask == 0) {
        KO_FAIL("Buffer \"{}\" cannot be transitioned between the pipeline stages {} and {}", target.GetName(),
                static_cast<int32_t>(sourceStage), static_cast<int32_t>(destinationStage));
    }
    VkBufferMemoryBarrier barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    // Top-of-pipe as source and bottom-of-pipe as destination involve no memory access, so their
    // access masks are 0.
    barrier.srcAccessMask =
        sourceStage == PipelineStage::TopOfPipe ? 0 : GetResourceStateVulkan(target.mCurrentState).access;
    barrier.dstAccessMask =
        destinationStage == PipelineStage::BottomOfPipe ? 0 : GetResourceStateVulkan(newState).access;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = target.GetNativeBuffer();
    barrier.offset = 0;
    // The barrier always covers the whole buffer.
    barrier.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(commandBuffer, sourceMask, destinationMask, 0, 0, nullptr, 1, &barrier, 0, nullptr);
    target.mCurrentState = newState;
}

CommandEncoderCommonVulkan::CommandEncoderCommonVulkan(DeviceVulkan& device, CommandListVulkan& commandList)
    : mDevice(device)
    , mCommandList(commandList)
{
}

CommandEncoderCommonVulkan::~CommandEncoderCommonVulkan()
{
    // Only a bound set has recorded commands that read it and so needs retiring. An unbound
    // pending set is left to its member's destruction. Exceptions are logged because a destructor
    // must not throw.
    if (mPendingSetBound) {
        try {
            RetireDescriptorSet();
        } catch (...) {
            LogCurrentException(true);
        }
    }
}

void CommandEncoderCommonVulkan::SetRootSignature(RootSignature* rootSignature)
{
    mRootSignature = KO_CHECKED_CAST(RootSignatureVulkan, RootSignature, rootSignature);
}

void CommandEncoderCommonVulkan::SetPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline,
                                             const PipelineLayoutVulkan& layout, OwningPtr<DescriptorSetVulkan> set)
{
    // The layout is kept for `BindPendingSet`, and its root signature for the match check in
    // `GetWritableSet`.
    vkCmdBindPipeline(GetCommandBuffer(), bindPoint, pipeline);
    mPipelineLayout = layout.GetPipelineLayout();
    mPipelineRootSignature = &layout.GetRootSignature();
    // A bound previous set is retired; an unbound one is replaced by the move below.
    if (mPendingSetBound) {
        RetireDescriptorSet();
    }
    mPendingDescriptorSet = std::move(set);
    mPendingSetBound = false;
}

VkDescriptorSet CommandEncoderCommonVulkan::GetWritableSet() const
{
    if (!mRootSignature) {
        KO_FAIL("Root signature is not set");
    }
    // Before any pipeline is set there is nothing to compare, and the pending-set check below
    // fails instead.
    if (mPipelineRootSignature && mRootSignature != mPipelineRootSignature) {
        KO_FAIL("Root signature \"{}\" is not the one of the bound pipeline state", mRootSignature->GetName());
    }
    if (!mPendingDescriptorSet) {
        KO_FAIL("No descriptor set to write into: set a pipeline state whose root signature has bindings first");
    }
    // Writing into a bound set would change descriptors that already recorded commands use.
    if (mPendingSetBound) {
        KO_FAIL("The descriptor set of the pipeline state is already bound: set the pipeline state again first");
    }
    return mPendingDescriptorSet->GetNativeSet();
}

void CommandEncoderCommonVulkan::SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex)
{
    if (!mRootSignature) {
        KO_FAIL("Root signature is not set");
    }
    const DescriptorRangeGeneral& records = *KO_CHECKED_CAST(DescriptorRangeGeneral, DescriptorRange, range);
    // `at` throws for a root index outside the signature's parameters.
    const RootParameterVulkan& parameter = mRootSignature->GetRootParameters().at(static_cast<std::size_t>(rootIndex));
    const VkDescriptorSet set = GetWritableSet();
    // Binding k of the parameter takes record `firstIndex + k`. With `firstBinding` 3,
    // `bindingCount` 2 and `firstIndex` 10, bindings at positions 3 and 4 receive records 10 and
    // 11.
    const auto count = static_cast<std::size_t>(parameter.bindingCount);
    DescriptorWritesVulkan writes(count);
    for (std::size_t k = 0; k < count; ++k) {
        const VkDescriptorSetLayoutBinding& binding =
            mRootSignature->GetBindings().at(static_cast<std::size_t>(parameter.firstBinding) + k);
        const int32_t index = firstIndex + static_cast<int32_t>(k);
        writes.writes.push_back(MakeRecordWrite(mDevice, set, binding.binding, records, index, writes.bufferInfos[k],
                                                writes.imageInfos[k]));
        // The record's kind must yield the exact descriptor type the layout declares for that
        // binding.
        if (writes.writes.back().descriptorType != binding.descriptorType) {
            KO_FAIL("Descriptor {} of the range is of Vulkan type {}, but binding {} of root signature \"{}\" holds "
                    "type {}",
                    index, static_cast<int32_t>(writes.writes.back().descriptorType), binding.binding,
                    mRootSignature->GetName(), static_cast<int32_t>(binding.descriptorType));
        }
    }
    // All writes of the table go to the device in a single update.
    vkUpdateDescriptorSets(mDevice.GetNativeDevice(), static_cast<uint32_t>(writes.writes.size()), writes.writes.data(),
                           0, nullptr);
}

void CommandEncoderCommonVulkan::SetRootBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset,
                                                   VkDescriptorType type)
{
    if (!mRootSignature) {
        KO_FAIL("Root signature is not set");
    }
    const RootParameterVulkan& parameter = mRootSignature->GetRootParameters().at(static_cast<std::size_t>(rootIndex));
    const VkDescriptorSetLayoutBinding& binding =
        mRootSignature->GetBindings().at(static_cast<std::size_t>(parameter.firstBinding));
    // A root view writes only the parameter's first binding, which must already hold the requested
    // uniform or storage type.
    if (binding.descriptorType != type) {
        KO_FAIL("Root parameter {} of root signature \"{}\" is not a view of that kind", rootIndex,
                mRootSignature->GetName());
    }
    const BufferVulkan& native = *KO_CHECKED_CAST(BufferVulkan, Buffer, buffer);
    const VkDescriptorSet set = GetWritableSet();
    VkDescriptorBufferInfo info{};
    const VkWriteDescriptorSet write = MakeBufferWriteDescriptorSet(
        mDevice, set, binding.binding, type, native, GetConstantBufferRangeVulkan(buffer, offset, 0), info);
    vkUpdateDescriptorSets(mDevice.GetNativeDevice(), 1, &write, 0, nullptr);
}

void CommandEncoderCommonVulkan::BindPendingSet(VkPipelineBindPoint bindPoint)
{
    // Without a pending set nothing is bound; `mPendingSetBound` stays false, so nothing is
    // retired later.
    if (!mPendingDescriptorSet) {
        return;
    }
    const VkDescriptorSet set = mPendingDescriptorSet->GetNativeSet();
    // The set always goes to set number 0 of the layout from the last `SetPipeline`.
    vkCmdBindDescriptorSets(GetCommandBuffer(), bindPoint, mPipelineLayout, 0, 1, &set, 0, nullptr);
    mPendingSetBound = true;
}

void CommandEncoderCommonVulkan::RetireDescriptorSet()
{
    if (!mPendingDescriptorSet) {
        return;
    }
    // Ownership moves into a finished callback, which keeps the set alive until the command list
    // finishes on the GPU.
    mCommandList.AddFinishedCallback(
        MakeOwningAs<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<DescriptorSetVulkan>>(
            std::move(mPendingDescriptorSet)));
    mPendingDescriptorSet = nullptr;
    mPendingSetBound = false;
}

} // namespace ko::render
