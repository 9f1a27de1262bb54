#pragma once

// What tests set on Linux's DXGI stand-in and on the vkd3d instance behind D3D12CreateDevice. The
// back end never includes this header.

#include <Platform/DX12/Direct3D12.h>

#include <functional>
#include <string>
#include <vector>

namespace ko::platform {

// One adapter of the stand-in's list, as GetDesc1 and QueryVideoMemoryInfo report it.
struct DXGIAdapterStandIn {
    std::wstring description; // UTF-16 code units; longer texts fill the 128-unit field without terminator
    UINT flags = DXGI_ADAPTER_FLAG_NONE;
    LUID luid{};
    SIZE_T dedicatedVideoMemory = 0;
    bool offersAdapter3 = true;
    HRESULT videoMemoryResult = S_OK;
    DXGI_QUERY_VIDEO_MEMORY_INFO videoMemory{};
    // The highest feature level D3D12CreateDevice reaches on it; vkd3d limits it further.
    D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_12_1;
};

// The machine's only adapter: the Vulkan device under vkd3d, reported as hardware.
std::vector<DXGIAdapterStandIn> GetDefaultDXGIAdapters();
// Replaces the list that factories made from now on enumerate; returns the list it replaced.
std::vector<DXGIAdapterStandIn> SetDXGIAdapters(std::vector<DXGIAdapterStandIn> adapters);

// What the stand-in's swap chains answer and what they were asked, for all swap chains at once.
struct DXGISwapChainStandInState {
    // Present, and a test presentation, answer DXGI_STATUS_OCCLUDED while set.
    bool occluded = false;
    // Recorded by every ResizeBuffers.
    DXGI_FORMAT lastResizeFormat = DXGI_FORMAT_UNKNOWN;
    UINT presentCount = 0;
    // Swap chains made while set have no frame-latency waitable object, as if made without its flag:
    // waiting on it fails.
    bool withoutFrameLatencyObject = false;
};
// Returns the state it replaced.
DXGISwapChainStandInState SetDXGISwapChainState(DXGISwapChainStandInState state);
DXGISwapChainStandInState GetDXGISwapChainState();

// The Vulkan instance of the devices made from now on: the loader entry point (null: the system
// loader) and instance extensions to enable.
struct Vkd3dInstanceOptions {
    void* getInstanceProcAddr = nullptr;
    std::vector<std::string> extensions;
};
// Returns the options it replaced.
Vkd3dInstanceOptions SetVkd3dInstanceOptions(Vkd3dInstanceOptions options);

// Called on the waiting thread as every wait on an event of the Linux layer begins, before it can
// block, so that a test acts exactly while a wait is under way. Returns the observer it replaced.
using EventWaitObserver = std::function<void(HANDLE event)>;
EventWaitObserver SetEventWaitObserver(EventWaitObserver observer);

} // namespace ko::platform
