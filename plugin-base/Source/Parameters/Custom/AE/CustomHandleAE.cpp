/*
 * Keeps a custom value in a host handle as a single owning raw pointer stored in the handle's
 * block. NewCustomHandle moves a value into a new handle. LockedCustomValue locks a handle for
 * reading or replacing the value and unlocks it on destruction. DisposeCustomHandle deletes the
 * value, then frees the handle.
 */
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/ScopeExit.h>

#include <cstring>

namespace ko {
namespace {

CustomBase* ReadPointer(const void* block)
{
    CustomBase* value = nullptr;
    // memcpy reads the pointer's bytes without assuming the block is aligned for a pointer.
    std::memcpy(&value, block, sizeof(value));
    return value;
}

void WritePointer(void* block, CustomBase* value)
{
    std::memcpy(block, &value, sizeof(value));
}

} // namespace

CustomBase& CustomValueInBlock(void* block)
{
    CustomBase* value = block ? ReadPointer(block) : nullptr;
    if (!value) {
        KO_FAIL("The custom parameter holds no value");
    }
    return *value;
}

void StoreCustomValue(void* block, std::unique_ptr<CustomBase> value)
{
    WritePointer(block, value.release());
}

PF_Handle NewCustomHandle(std::unique_ptr<CustomBase> value)
{
    const PF_Handle handle = handle::New(kCustomHandleSize);
    // If locking or storing throws, the new handle is freed. Dismiss runs only once the pointer is
    // stored.
    ScopeExit dispose([handle] { handle::Dispose(handle); });
    void* block = handle::Lock(handle);
    StoreCustomValue(block, std::move(value));
    handle::Unlock(handle);
    dispose.Dismiss();
    return handle;
}

void DisposeCustomHandle(PF_Handle handle)
{
    if (!handle) {
        return;
    }
    {
        void* block = handle::Lock(handle);
        ScopeExit unlock([handle] { handle::Unlock(handle); });
        // The value is deleted at the scope's end, after the block is cleared. The handle is
        // unlocked before Dispose.
        std::unique_ptr<CustomBase> value(ReadPointer(block));
        WritePointer(block, nullptr);
    }
    handle::Dispose(handle);
}

LockedCustomValue::LockedCustomValue(PF_Handle handle)
    : mHandle(handle)
    , mBlock(handle::Lock(handle))
{
    if (!mBlock) {
        KO_FAIL("The custom parameter holds no value");
    }
    if (!ReadPointer(mBlock)) {
        // A throwing constructor skips the destructor, so the lock taken above is released here by
        // hand.
        handle::Unlock(mHandle);
        KO_FAIL("The custom parameter holds no value");
    }
}

LockedCustomValue::~LockedCustomValue()
{
    handle::Unlock(mHandle);
}

void LockedCustomValue::Replace(std::unique_ptr<CustomBase> value)
{
    // The previous value is deleted when old leaves scope, after the new pointer is already
    // stored.
    const std::unique_ptr<CustomBase> old(ReadPointer(mBlock));
    StoreCustomValue(mBlock, std::move(value));
}

} // namespace ko
