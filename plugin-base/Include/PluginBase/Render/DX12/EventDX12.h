#pragma once

#include <Platform/DX12/Direct3D12.h>

#include <utility>

namespace ko::render {

// S_OK for a wait that ended signalled, else the HRESULT of the thread's last error, or E_FAIL when
// the system recorded none: a wait that did not end signalled fails.
HRESULT GetWaitResultDX12(DWORD result);

// An owned Win32 event, closed with the object.
class EventDX12 {
public:
    // A new auto-reset event, not signalled; throws when the system cannot make one.
    static EventDX12 Create();

    EventDX12() = default;
    explicit EventDX12(HANDLE handle)
        : mHandle(handle)
    {
    }
    ~EventDX12() { Close(); }
    EventDX12(EventDX12&& other) noexcept
        : mHandle(std::exchange(other.mHandle, nullptr))
    {
    }
    EventDX12& operator=(EventDX12&& other) noexcept
    {
        if (this != &other) {
            Close();
            mHandle = std::exchange(other.mHandle, nullptr);
        }
        return *this;
    }
    EventDX12(const EventDX12&) = delete;
    EventDX12& operator=(const EventDX12&) = delete;

    HANDLE Get() const { return mHandle; }

private:
    void Close() noexcept
    {
        if (mHandle) {
            CloseHandle(mHandle);
            mHandle = nullptr;
        }
    }

    HANDLE mHandle = nullptr;
};

} // namespace ko::render
