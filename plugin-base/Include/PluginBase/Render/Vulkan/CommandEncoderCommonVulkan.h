#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>

#include <volk.h>

#include <cstdint>

namespace ko::render {

class DescriptorSetVulkan;
class DeviceVulkan;
class PipelineLayoutVulkan;
class RootSignatureVulkan;

// Records a transition of the texture from its current state to the new one (also when they are
// equal) and stores the new state in it. A state without a Vulkan layout (Common, ResolveDest,
// ResolveSource) cannot be a destination and is refused before anything is recorded.
void TexturePipelineBarrier(VkCommandBuffer commandBuffer, Texture* texture, TextureState newState);
// Records a buffer barrier between the two stages and stores the new state in the buffer. No source
// access from the top of the pipe and no destination access at its bottom. A stage outside the
// enumeration is refused before anything is recorded.
void BufferPipelineBarrier(VkCommandBuffer commandBuffer, Buffer* buffer, BufferState newState,
                           PipelineStage sourceStage, PipelineStage destinationStage);

// What the graphics and compute encoders share: the bound root signature and pipeline layout and the
// pending descriptor set, which SetPipelineState takes from the pipeline, the root setters write with
// vkUpdateDescriptorSets, the next draw or dispatch binds and a dispatch, an indirect draw or the end
// of the encoder retires onto the command list.
class CommandEncoderCommonVulkan {
public:
    CommandEncoderCommonVulkan(DeviceVulkan& device, CommandListVulkan& commandList);
    // Releases a pending set at once, or retires it when a draw already bound it.
    ~CommandEncoderCommonVulkan();
    CommandEncoderCommonVulkan(const CommandEncoderCommonVulkan&) = delete;
    CommandEncoderCommonVulkan& operator=(const CommandEncoderCommonVulkan&) = delete;

    VkCommandBuffer GetCommandBuffer() const { return mCommandList.GetCommandBuffer(); }
    CommandListVulkan& GetCommandList() const { return mCommandList; }

    // Only stored: it tells the root setters which bindings a root parameter has.
    void SetRootSignature(RootSignature* rootSignature);
    // Binds the pipeline; the set, taken from it for this list or empty, becomes the pending set. A
    // pending set that a draw has already bound is retired, any other is released.
    void SetPipeline(VkPipelineBindPoint bindPoint, VkPipeline pipeline, const PipelineLayoutVulkan& layout,
                     OwningPtr<DescriptorSetVulkan> set);

    // Throw "Root signature is not set" without a root signature, refuse a root signature other than
    // the pipeline's and writes without a pending set; an index outside the root signature or the
    // range throws std::out_of_range. Nothing is written by a call that throws.
    void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex);
    void SetRootBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset, VkDescriptorType type);

    // Binds the pending set, if any, at set 0.
    void BindPendingSet(VkPipelineBindPoint bindPoint);
    // Hands the pending set, if any, to the command list's finished callbacks.
    void RetireDescriptorSet();

    const DescriptorSetVulkan* GetPendingDescriptorSet() const { return mPendingDescriptorSet.get(); }

private:
    // The pending set the root setters write into, after the checks every setter makes.
    VkDescriptorSet GetWritableSet() const;

    DeviceVulkan& mDevice;
    CommandListVulkan& mCommandList;
    RootSignatureVulkan* mRootSignature = nullptr;
    VkPipelineLayout mPipelineLayout = VK_NULL_HANDLE;
    const RootSignatureVulkan* mPipelineRootSignature = nullptr;
    OwningPtr<DescriptorSetVulkan> mPendingDescriptorSet;
    bool mPendingSetBound = false;
};

// The barrier slots, shared by the three encoders.
template <typename Interface>
class CommandEncoderVulkan : public Interface {
public:
    CommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList)
        : mDevice(device)
        , mCommandList(commandList)
        , mCommon(device, commandList)
    {
    }

    void TextureTransitionBarrier(Texture* texture, TextureState newState) override
    {
        TexturePipelineBarrier(mCommon.GetCommandBuffer(), texture, newState);
    }
    void BufferTransitionBarrier(Buffer* buffer, BufferState newState, PipelineStage sourceStage,
                                 PipelineStage destinationStage) override
    {
        BufferPipelineBarrier(mCommon.GetCommandBuffer(), buffer, newState, sourceStage, destinationStage);
    }
    void TextureUnorderedAccessBarrier(Texture* texture) override
    {
        TexturePipelineBarrier(mCommon.GetCommandBuffer(), texture, TextureState::UnorderedAccess);
    }
    void BufferUnorderedAccessBarrier(Buffer* buffer) override
    {
        BufferPipelineBarrier(mCommon.GetCommandBuffer(), buffer, BufferState::UnorderedAccess,
                              PipelineStage::ComputeShader, PipelineStage::ComputeShader);
    }

    const CommandEncoderCommonVulkan& GetCommon() const { return mCommon; }

protected:
    DeviceVulkan& mDevice;
    CommandListVulkan& mCommandList;
    CommandEncoderCommonVulkan mCommon;
};

// The root-parameter slots, shared by the graphics and compute encoders.
template <typename Interface>
class BindingCommandEncoderVulkan : public CommandEncoderVulkan<Interface> {
public:
    using CommandEncoderVulkan<Interface>::CommandEncoderVulkan;

    void SetRootDescriptorTable(int32_t rootIndex, DescriptorRange* range, int32_t firstIndex) override
    {
        this->mCommon.SetRootDescriptorTable(rootIndex, range, firstIndex);
    }
    void SetRootConstantBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        this->mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    }
    void SetRootShaderResourceBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        this->mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    }
    void SetRootUnorderedAccessBufferView(int32_t rootIndex, Buffer* buffer, int32_t offset) override
    {
        this->mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
    }
    // Descriptors go into descriptor sets: nothing to bind.
    void SetDescriptorHeaps(DescriptorHeap*, DescriptorHeap*) override {}
    void SetRootSignature(RootSignature* rootSignature) override { this->mCommon.SetRootSignature(rootSignature); }
    CommandList& GetCommandList() const override { return this->mCommandList; }
};

} // namespace ko::render
