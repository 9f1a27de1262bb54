#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandList.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace ko::render {
class Buffer;
class Device;
class GraphicsAndComputeCommandEncoderBase;
} // namespace ko::render

namespace ko {

// Fresh constant data for every draw or dispatch without waiting for the GPU: fixed-size slots of
// one upload buffer. A slot is acquired, filled through a mapping and bound as a root constant-buffer
// view; it returns to the pool when the command list that bound it has finished. The smallest
// returned slot is reused first, never-used slots next; when every slot is in flight the buffer is
// replaced by one of twice the capacity. Every buffer stays alive until the last command list that
// bound one of its slots has finished, even when the pool is gone by then. Used by one device thread
// context's thread only.
class DynamicConstantsBufferBase {
public:
    // The current buffer and its returned slots, shared with the finished callbacks of bound slots.
    struct SlotPool {
        std::shared_ptr<render::Buffer> mBuffer;
        std::set<int32_t> mFreeSlots;
    };

    // One acquired slot, owned by the caller until it is bound. An instance destroyed unbound closes
    // its mappings; its slot stays taken until the buffer is replaced. It must not outlive its pool.
    class Instance {
    public:
        Instance(Instance&& other) noexcept;
        Instance& operator=(Instance&&) = delete;
        ~Instance();

        // CPU address of the slot's first byte; mappings nest and are all closed before binding.
        void* Map();
        void Unmap();

        int32_t GetSlot() const { return mSlot; } // -1 once bound
        render::Buffer* GetBuffer() const { return mBuffer.get(); }

    private:
        friend class DynamicConstantsBufferBase;
        Instance(DynamicConstantsBufferBase* owner, std::shared_ptr<render::Buffer> buffer, int32_t slot);

        DynamicConstantsBufferBase* mOwner;
        std::shared_ptr<render::Buffer> mBuffer;
        int32_t mSlot;
        int32_t mMapCount = 0;
    };

    // Slots of elementSize bytes, a positive multiple of 256 so that every slot offset is one;
    // creates the first buffer of capacity slots.
    DynamicConstantsBufferBase(render::Device& device, std::string name, int32_t elementSize, int32_t capacity);
    ~DynamicConstantsBufferBase();
    DynamicConstantsBufferBase(const DynamicConstantsBufferBase&) = delete;
    DynamicConstantsBufferBase& operator=(const DynamicConstantsBufferBase&) = delete;

    Instance Acquire();
    OwningPtr<Instance> AcquireHandle();
    // Binds the instance's slot at the root index and hands the slot to the encoder's command list,
    // which returns it to the pool once it has finished. The instance is released by this.
    void DoSetRootConstantAndRelease(render::GraphicsAndComputeCommandEncoderBase& encoder, uint32_t rootIndex,
                                     Instance& instance);

    const std::string& GetName() const { return mName; }
    int32_t GetElementSize() const { return mElementSize; }
    int32_t GetCapacity() const { return mCapacity; }
    render::Buffer* GetBuffer() const { return mSlots->mBuffer.get(); }

private:
    // A buffer of capacity slots named after the pool and the capacity.
    std::shared_ptr<render::Buffer> CreateBuffer(int32_t capacity) const;
    // Replaces the buffer by one of twice the capacity and takes its first slot.
    Instance Grow();

    render::Device& mDevice;
    const std::string mName;
    const int32_t mElementSize;
    int32_t mCapacity;
    std::shared_ptr<SlotPool> mSlots;
    int32_t mNextSlot = 0; // the lowest slot of the current buffer never handed out
};

// Returns a bound slot to its pool when the command list has finished, unless the pool is gone or
// has replaced the slot's buffer since; holds that buffer until then.
class InstanceCommandListFinishedCallback : public render::CommandListFinishedCallback {
public:
    InstanceCommandListFinishedCallback(std::weak_ptr<DynamicConstantsBufferBase::SlotPool> owner,
                                        std::shared_ptr<render::Buffer> buffer, int32_t slot);

    void OnCommandListFinished() override;

private:
    std::weak_ptr<DynamicConstantsBufferBase::SlotPool> mOwner;
    std::shared_ptr<render::Buffer> mBuffer;
    int32_t mSlot;
};

} // namespace ko
