/*
 * Turns Direct3D 12 and DXGI failure codes into text for error messages. HResultToString looks a
 * code up in a fixed name table and falls back to its signed decimal value. For a removed device,
 * GetDX12ErrorText adds the removal reason and, where the device offers extended removal data, one
 * line per breadcrumb list and the page fault address. FormatDX12CallError wraps such text
 * together with the text of the failing call.
 */
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <PluginBase/Misc/TextConversion.h>

#include <fmt/format.h>

#include <cstdint>
#include <utility>

namespace ko::render {
namespace {

using Microsoft::WRL::ComPtr;

// HResultToString looks codes up here by exact match; a code not listed falls back to its decimal
// value.
constexpr std::pair<uint32_t, const char*> kResultNames[] = {
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004005, "E_FAIL"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x887A0001, "DXGI_ERROR_INVALID_CALL"},
    {0x887A0002, "DXGI_ERROR_NOT_FOUND"},
    {0x887A0003, "DXGI_ERROR_MORE_DATA"},
    {0x887A0004, "DXGI_ERROR_UNSUPPORTED"},
    {0x887A0005, "DXGI_ERROR_DEVICE_REMOVED"},
    {0x887A0006, "DXGI_ERROR_DEVICE_HUNG"},
    {0x887A0007, "DXGI_ERROR_DEVICE_RESET"},
    {0x887A000A, "DXGI_ERROR_WAS_STILL_DRAWING"},
    {0x887A000B, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
    {0x887A000C, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
    {0x887A0020, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
    {0x887A0021, "DXGI_ERROR_NONEXCLUSIVE"},
    {0x887A0022, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
    {0x887A0023, "DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED"},
    {0x887A0024, "DXGI_ERROR_REMOTE_OUTOFMEMORY"},
    {0x887A0026, "DXGI_ERROR_ACCESS_LOST"},
    {0x887A0027, "DXGI_ERROR_WAIT_TIMEOUT"},
    {0x887A0028, "DXGI_ERROR_SESSION_DISCONNECTED"},
    {0x887A0029, "DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE"},
    {0x887A002A, "DXGI_ERROR_CANNOT_PROTECT_CONTENT"},
    {0x887A002B, "DXGI_ERROR_ACCESS_DENIED"},
    {0x887A002C, "DXGI_ERROR_NAME_ALREADY_EXISTS"},
    {0x887A002D, "DXGI_ERROR_SDK_COMPONENT_MISSING"},
    {0x887A0036, "DXGI_ERROR_ALREADY_EXISTS"},
    {0x887E0001, "D3D12_ERROR_ADAPTER_NOT_FOUND"},
    {0x887E0002, "D3D12_ERROR_DRIVER_VERSION_MISMATCH"},
};

// Caps the breadcrumb walk at 128 lists, so the error text stays bounded however long the chain
// is.
constexpr int kMaxBreadcrumbLists = 128;

// The ANSI name is preferred, then the wide name converted to UTF-8.
std::string GetBreadcrumbListName(const D3D12_AUTO_BREADCRUMB_NODE1& node)
{
    if (node.pCommandListDebugNameA) {
        return node.pCommandListDebugNameA;
    }
    if (node.pCommandListDebugNameW) {
        return WideToUtf8(node.pCommandListDebugNameW);
    }
    return "(unnamed)";
}

// The removal details where the device offers extended data; nothing otherwise.
std::string GetDeviceRemovedDetails(ID3D12Device* device)
{
    ComPtr<ID3D12DeviceRemovedExtendedData1> dred;
    // A device without the interface adds nothing, which leaves only the removal reason.
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&dred)))) {
        return {};
    }
    D3D12_DRED_AUTO_BREADCRUMBS_OUTPUT1 breadcrumbs{};
    // A failed query counts as no data: a null head gives no list lines, and address 0 gives no
    // fault line.
    const D3D12_AUTO_BREADCRUMB_NODE1* head =
        SUCCEEDED(dred->GetAutoBreadcrumbsOutput1(&breadcrumbs)) ? breadcrumbs.pHeadAutoBreadcrumbNode : nullptr;
    D3D12_DRED_PAGE_FAULT_OUTPUT1 pageFault{};
    const uint64_t pageFaultAddress =
        SUCCEEDED(dred->GetPageFaultAllocationOutput1(&pageFault)) ? pageFault.PageFaultVA : 0;
    return FormatDeviceRemovedDetails(head, pageFaultAddress);
}

} // namespace

std::string HResultToString(HRESULT result)
{
    for (const auto& [code, name] : kResultNames) {
        // Cast to unsigned so that failure codes, which are negative as HRESULT, compare equal to
        // the table's values.
        if (static_cast<uint32_t>(result) == code) {
            return name;
        }
    }
    return fmt::format("code {}", static_cast<int32_t>(result));
}

std::string FormatDX12CallError(std::string_view errorText, std::string_view callText)
{
    return fmt::format("Failed to call DX12 function ({}): {}", errorText, callText);
}

std::string FormatDeviceRemovedDetails(const D3D12_AUTO_BREADCRUMB_NODE1* head, uint64_t pageFaultAddress)
{
    std::string details;
    int count = 0;
    for (const D3D12_AUTO_BREADCRUMB_NODE1* node = head; node && count < kMaxBreadcrumbLists;
         node = node->pNext, ++count) {
        // The number of completed operations in this list; a missing counter is taken as 0.
        const uint32_t last = node->pLastBreadcrumbValue ? *node->pLastBreadcrumbValue : 0;
        details += fmt::format("\nDRED list {}: {}/{} completed", GetBreadcrumbListName(*node), last,
                               node->BreadcrumbCount);
        // The first operation not completed is printed only when it lies within the history: with
        // 3 of 5 completed, entry 3 is the next one.
        if (node->pCommandHistory && last < node->BreadcrumbCount) {
            details += fmt::format("; next operation {}", static_cast<int32_t>(node->pCommandHistory[last]));
        }
    }
    if (pageFaultAddress != 0) {
        details += fmt::format("\nDRED page fault address: {:#x}", pageFaultAddress);
    }
    return details;
}

std::string GetDX12ErrorText(ID3D12Device* device, HRESULT result)
{
    // Only a device-removed result with a device gets the extra detail; any other result gives
    // just the code's name.
    if (result != DXGI_ERROR_DEVICE_REMOVED || !device) {
        return HResultToString(result);
    }
    // Each detail line starts with a newline, so the details follow the reason on separate lines.
    return "Device removed " + HResultToString(device->GetDeviceRemovedReason()) + GetDeviceRemovedDetails(device);
}

} // namespace ko::render
