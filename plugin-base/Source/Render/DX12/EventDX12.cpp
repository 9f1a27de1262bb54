/*
 * Creates the Win32 event used to wait on the GPU and turns a wait result into an HRESULT.
 */
#include <PluginBase/Render/DX12/EventDX12.h>

#include <PluginBase/Exception.h>

namespace ko::render {

HRESULT GetWaitResultDX12(DWORD result)
{
    if (result == WAIT_OBJECT_0) {
        return S_OK;
    }
    // A non-signalled result takes the last error; if that does not encode a failure, for example
    // a timeout with no error set, E_FAIL is returned.
    const HRESULT error = HRESULT_FROM_WIN32(GetLastError());
    return FAILED(error) ? error : E_FAIL;
}

EventDX12 EventDX12::Create()
{
    // With no flags the event is auto-reset and starts unsignalled.
    HANDLE handle = CreateEventExA(nullptr, nullptr, 0, SYNCHRONIZE | EVENT_MODIFY_STATE);
    if (!handle) {
        KO_FAIL("Failed to create an event for waiting on the GPU: system error {}", GetLastError());
    }
    return EventDX12(handle);
}

} // namespace ko::render
