/*
 * Sub-allocates fixed-size constant slots from one upload buffer. Acquire hands out an Instance
 * for a slot, which the caller maps to write constants; DoSetRootConstantAndRelease then binds it
 * as a root constant buffer view and gives the slot up. A callback on the command list returns the
 * slot to the shared pool once the list has finished. When no slot is left, Grow replaces the
 * buffer with one twice as large, and callbacks for the old buffer drop their slots instead of
 * returning them.
 */
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/GraphicsAndComputeCommandEncoderBase.h>

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace ko {
namespace {

// Constant-buffer views must start at multiples of this many bytes.
constexpr int32_t kConstantBufferAlignment = 256;

} // namespace

DynamicConstantsBufferBase::Instance::Instance(DynamicConstantsBufferBase* owner,
                                               std::shared_ptr<render::Buffer> buffer, int32_t slot)
    : mOwner(owner)
    , mBuffer(std::move(buffer))
    , mSlot(slot)
{
}

// The moved-from instance gets slot -1 and no maps, so its destructor unmaps nothing and Map on it
// fails.
DynamicConstantsBufferBase::Instance::Instance(Instance&& other) noexcept
    : mOwner(other.mOwner)
    , mBuffer(std::move(other.mBuffer))
    , mSlot(std::exchange(other.mSlot, -1))
    , mMapCount(std::exchange(other.mMapCount, 0))
{
}

// Unmaps once for each outstanding Map so the buffer's own map count stays balanced; exceptions
// are logged rather than thrown out of the destructor.
DynamicConstantsBufferBase::Instance::~Instance()
{
    try {
        while (mMapCount > 0) {
            Unmap();
        }
    } catch (...) {
        LogCurrentException(true);
    }
}

void* DynamicConstantsBufferBase::Instance::Map()
{
    if (mSlot == -1) {
        KO_FAIL("Instance has already been released");
    }
    // The whole buffer is mapped and the slot's byte offset is added, e.g. with 256-byte slots,
    // slot 3 starts 768 bytes in.
    auto* bytes = static_cast<std::byte*>(mBuffer->Map(0, 0));
    ++mMapCount;
    return bytes + static_cast<std::ptrdiff_t>(mOwner->mElementSize) * mSlot;
}

void DynamicConstantsBufferBase::Instance::Unmap()
{
    if (mMapCount == 0) {
        KO_FAIL("Instance is not mapped");
    }
    --mMapCount;
    mBuffer->Unmap();
}

DynamicConstantsBufferBase::DynamicConstantsBufferBase(render::Device& device, std::string name, int32_t elementSize,
                                                       int32_t capacity)
    : mDevice(device)
    , mName(std::move(name))
    , mElementSize(elementSize)
    , mCapacity(capacity)
{
    // Each slot starts at slot * elementSize, so a multiple of the alignment keeps every slot
    // start aligned.
    if (elementSize <= 0 || elementSize % kConstantBufferAlignment != 0) {
        KO_FAIL("Constants slots of \"{}\" must be a positive multiple of {} bytes, not {}", mName,
                kConstantBufferAlignment, elementSize);
    }
    // The division keeps capacity * elementSize within int32_t, the type the slot offsets are
    // computed in.
    if (capacity <= 0 || capacity > std::numeric_limits<int32_t>::max() / elementSize) {
        KO_FAIL("Constants buffer \"{}\" cannot have {} slots of {} bytes", mName, capacity, elementSize);
    }
    mSlots = std::make_shared<SlotPool>();
    mSlots->mBuffer = CreateBuffer(mCapacity);
}

DynamicConstantsBufferBase::~DynamicConstantsBufferBase() = default;

DynamicConstantsBufferBase::Instance DynamicConstantsBufferBase::Acquire()
{
    if (!mSlots->mFreeSlots.empty()) {
        // Freed slots are reused before untouched ones; extract removes the slot from the pool as
        // it is taken.
        const int32_t slot = mSlots->mFreeSlots.extract(mSlots->mFreeSlots.begin()).value();
        return Instance(this, mSlots->mBuffer, slot);
    }
    if (mNextSlot < mCapacity) {
        return Instance(this, mSlots->mBuffer, mNextSlot++);
    }
    return Grow();
}

OwningPtr<DynamicConstantsBufferBase::Instance> DynamicConstantsBufferBase::AcquireHandle()
{
    return MakeOwning<Instance>(Acquire());
}

void DynamicConstantsBufferBase::DoSetRootConstantAndRelease(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                             uint32_t rootIndex, Instance& instance)
{
    if (instance.mOwner != this) {
        KO_FAIL("Instance does not belong to this DynamicConstantsBufferBase");
    }
    if (instance.mSlot == -1) {
        KO_FAIL("Instance has already been released");
    }
    // A buffer must not be mapped while it is bound.
    while (instance.mMapCount > 0) {
        instance.Unmap();
    }
    // The callback holds the pool only weakly, so it does not keep the pool alive, and it holds
    // the buffer until the command list has finished.
    auto callback = MakeOwningAs<render::CommandListFinishedCallback, InstanceCommandListFinishedCallback>(
        mSlots, instance.mBuffer, instance.mSlot);
    encoder.SetRootConstantBufferView(static_cast<int32_t>(rootIndex), instance.mBuffer.get(),
                                      mElementSize * instance.mSlot);
    encoder.GetCommandList().AddFinishedCallback(std::move(callback));
    // From here the slot belongs to the callback, and any later Map on this instance fails.
    instance.mSlot = -1;
    instance.mBuffer.reset();
}

std::shared_ptr<render::Buffer> DynamicConstantsBufferBase::CreateBuffer(int32_t capacity) const
{
    return mDevice.CreateBuffer(fmt::format("{}{}", mName, capacity),
                                static_cast<uint64_t>(capacity) * static_cast<uint64_t>(mElementSize),
                                render::MemoryType::Upload, {render::BufferUsage::Uniform},
                                render::BufferState::GenericRead, render::BufferFlags::None);
}

DynamicConstantsBufferBase::Instance DynamicConstantsBufferBase::Grow()
{
    // Doubling must keep 2 * capacity * elementSize within int32_t, the same bound the constructor
    // checks.
    if (mCapacity > std::numeric_limits<int32_t>::max() / 2 / mElementSize) {
        KO_FAIL("Constants buffer \"{}\" cannot grow beyond {} slots", mName, mCapacity);
    }
    // Made before anything changes, so that a failure leaves the pool as it was.
    std::shared_ptr<render::Buffer> buffer = CreateBuffer(mCapacity * 2);
    mCapacity *= 2;
    mSlots->mBuffer = std::move(buffer);
    // Slot 0 of the new buffer goes to the caller, so the next fresh slot is 1, and free slots of
    // the old buffer no longer apply. Instances already handed out keep their own reference to the
    // old buffer.
    mSlots->mFreeSlots.clear();
    mNextSlot = 1;
    return Instance(this, mSlots->mBuffer, 0);
}

InstanceCommandListFinishedCallback::InstanceCommandListFinishedCallback(
    std::weak_ptr<DynamicConstantsBufferBase::SlotPool> owner, std::shared_ptr<render::Buffer> buffer, int32_t slot)
    : mOwner(std::move(owner))
    , mBuffer(std::move(buffer))
    , mSlot(slot)
{
}

void InstanceCommandListFinishedCallback::OnCommandListFinished()
{
    if (const std::shared_ptr<DynamicConstantsBufferBase::SlotPool> owner = mOwner.lock();
        owner && owner->mBuffer == mBuffer) {
        owner->mFreeSlots.insert(mSlot);
    }
    // Dropping the reference here lets an old buffer go once its last callback has run.
    mBuffer.reset();
}

} // namespace ko
