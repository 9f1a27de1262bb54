#include <PluginBase/Render/DX12/EventDX12.h>

#include <PluginBase/Exception.h>

namespace ko::render {

EventDX12 EventDX12::Create()
{
    HANDLE handle = CreateEventExA(nullptr, nullptr, 0, SYNCHRONIZE | EVENT_MODIFY_STATE);
    if (!handle) {
        KO_FAIL("Failed to create an event for waiting on the GPU: system error {}", GetLastError());
    }
    return EventDX12(handle);
}

} // namespace ko::render
