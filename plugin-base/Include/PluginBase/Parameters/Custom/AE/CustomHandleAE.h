#pragma once

#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <Host/HostTypes.h>

#include <memory>

// The host handle of a custom parameter value. The host may move a handle's block whenever it is
// unlocked, so the block holds only a pointer to the value, which lives on the heap: maps and
// strings inside the value may point into themselves and must never be moved bytewise.
namespace ko {

// Bytes a custom value handle asks for.
inline constexpr std::size_t kCustomHandleSize = sizeof(CustomBase*);

// The value whose pointer a locked custom value block holds; throws ko::Exception (512) when the
// block holds none.
CustomBase& CustomValueInBlock(void* block);

// Writes the pointer to value into a custom value block, which owns the value from then on.
void StoreCustomValue(void* block, std::unique_ptr<CustomBase> value);

// A new unlocked handle that owns value. On failure no handle is left and the value is destroyed.
PF_Handle NewCustomHandle(std::unique_ptr<CustomBase> value);

// Destroys the value a handle holds and frees the handle; a null handle does nothing.
void DisposeCustomHandle(PF_Handle handle);

// A custom value handle, locked for the life of this object.
class LockedCustomValue {
public:
    // Throws ko::Exception when the host cannot lock the handle (4) or it holds no value (512).
    explicit LockedCustomValue(PF_Handle handle);
    ~LockedCustomValue();
    LockedCustomValue(const LockedCustomValue&) = delete;
    LockedCustomValue& operator=(const LockedCustomValue&) = delete;

    CustomBase& Get() const { return CustomValueInBlock(mBlock); }
    // Puts value in the handle and destroys the value it held.
    void Replace(std::unique_ptr<CustomBase> value);

private:
    PF_Handle mHandle;
    void* mBlock;
};

} // namespace ko
