#pragma once

#include <PluginBase/Exception.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ko::render {

// The Windows name of the HRESULT for the values the back end expects, otherwise "code " and the
// signed value. Keyed by number: not every platform's headers name them all.
std::string HResultToString(HRESULT result);

// "Failed to call DX12 function (<error text>): <call text>".
std::string FormatDX12CallError(std::string_view errorText, std::string_view callText);

// What the device-removed extended data recorded, as appended to a device-removed text: one line
// per breadcrumb list (at most 128, from the head) and the page-fault address when there is one.
// A null head or a zero address adds nothing of its kind.
std::string FormatDeviceRemovedDetails(const D3D12_AUTO_BREADCRUMB_NODE1* head, uint64_t pageFaultAddress);

// HResultToString, except for DXGI_ERROR_DEVICE_REMOVED: "Device removed " with the device's
// removal reason and the details its extended data offers.
std::string GetDX12ErrorText(ID3D12Device* device, HRESULT result);

} // namespace ko::render

// Throws ko::RenderException (512) from the calling function when result failed; callText quotes the
// failed call. The error text comes from GetDX12ErrorText on device, or from the HRESULT alone when
// device is null (before a device exists).
#define KO_CHECK_DX12(device, result, callText)                                                                \
    do {                                                                                                       \
        const HRESULT koDX12Result = (result);                                                                 \
        if (FAILED(koDX12Result)) {                                                                            \
            KO_THROW_AS(::ko::RenderException, ::ko::kErrInternalStructDamaged, "{}",                          \
                        ::ko::render::FormatDX12CallError(::ko::render::GetDX12ErrorText((device), koDX12Result), \
                                                          callText));                                          \
        }                                                                                                      \
    } while (false)
