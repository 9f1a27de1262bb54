/*
 * Declares the DXGI types, constants, COM interfaces and factory entry points used by the Direct3D
 * 12 back end, on top of the COM basics from winadapter.h. The interfaces inherit as their Windows
 * counterparts do (adapter 1 to 3, swap chain 1 to 3, factory 4 to 6), so an object implementing
 * the latest one also serves each earlier one. The declaration order of the virtual methods fixes
 * the vtable layout that callers and implementations share. __CRT_UUID_DECL ties each interface to
 * its identifier, so calls that take a REFIID can name it.
 */
#pragma once

// The part of DXGI that the Direct3D 12 back end uses, for Linux, where DXGI does not exist. The
// names, values and interface identifiers are those of the Windows headers; the objects behind
// them are the stand-in of DXGIStandIn.h. Include through Direct3D12.h only.

#include <wsl/winadapter.h>

// Bit flags combined in DXGI_ADAPTER_DESC1::Flags; NONE means neither bit is set.
inline constexpr UINT DXGI_ADAPTER_FLAG_NONE = 0;
inline constexpr UINT DXGI_ADAPTER_FLAG_REMOTE = 1;
inline constexpr UINT DXGI_ADAPTER_FLAG_SOFTWARE = 2;


// The adapter order that EnumAdapterByGpuPreference follows; UNSPECIFIED leaves the order to the
// factory.
typedef enum DXGI_GPU_PREFERENCE {
    DXGI_GPU_PREFERENCE_UNSPECIFIED = 0,
    DXGI_GPU_PREFERENCE_MINIMUM_POWER = 1,
    DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE = 2,
} DXGI_GPU_PREFERENCE;

// Selects which memory QueryVideoMemoryInfo reports on: LOCAL is the adapter's own memory, and
// NON_LOCAL is system memory the adapter can reach.
typedef enum DXGI_MEMORY_SEGMENT_GROUP {
    DXGI_MEMORY_SEGMENT_GROUP_LOCAL = 0,
    DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL = 1,
} DXGI_MEMORY_SEGMENT_GROUP;

// Description is a null-terminated wide string inside its 128 WCHARs, and Flags holds the
// DXGI_ADAPTER_FLAG_ bits.
typedef struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
} DXGI_ADAPTER_DESC1;

// Byte counts for one node and segment group: Budget is what the process should stay within, and
// CurrentUsage is what it uses now.
typedef struct DXGI_QUERY_VIDEO_MEMORY_INFO {
    UINT64 Budget;
    UINT64 CurrentUsage;
    UINT64 AvailableForReservation;
    UINT64 CurrentReservation;
} DXGI_QUERY_VIDEO_MEMORY_INFO;

struct IDXGIAdapter1 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

struct IDXGIAdapter3 : public IDXGIAdapter1 {
    virtual HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT nodeIndex, DXGI_MEMORY_SEGMENT_GROUP segmentGroup,
                                                           DXGI_QUERY_VIDEO_MEMORY_INFO* info) = 0;
};

// Swap chains: the values of the Windows headers for what the back end asks of them.
typedef UINT DXGI_USAGE;
// BufferUsage value for back buffers that are rendered to.
inline constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
// Present with this flag shows nothing and only reports the status, such as DXGI_STATUS_OCCLUDED.
inline constexpr UINT DXGI_PRESENT_TEST = 0x1;
// The top bit of this value is clear, so SUCCEEDED() is true for it; a caller must compare against
// it explicitly to notice an occluded window.
inline constexpr HRESULT DXGI_STATUS_OCCLUDED = 0x087A0001;

typedef enum DXGI_SCALING {
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
    DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
} DXGI_SCALING;

// There is no value 2, so the two flip models are 3 and 4.
typedef enum DXGI_SWAP_EFFECT {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
} DXGI_SWAP_EFFECT;

typedef enum DXGI_ALPHA_MODE {
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
    DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
    DXGI_ALPHA_MODE_STRAIGHT = 2,
    DXGI_ALPHA_MODE_IGNORE = 3,
} DXGI_ALPHA_MODE;

// The swap chain flag for a frame latency waitable object, which GetFrameLatencyWaitableObject
// returns.
typedef enum DXGI_SWAP_CHAIN_FLAG {
    DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 64,
} DXGI_SWAP_CHAIN_FLAG;

typedef struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
} DXGI_SWAP_CHAIN_DESC1;

// Only ever passed as null.
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
struct IDXGIOutput;

struct IDXGISwapChain1 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) = 0;
    // Like QueryInterface, this writes into surface the buffer at the given index, as the
    // interface that iid names.
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID iid, void** surface) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                                    UINT flags) = 0;
};

struct IDXGISwapChain2 : public IDXGISwapChain1 {
    virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) = 0;
    virtual HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() = 0;
};

struct IDXGISwapChain3 : public IDXGISwapChain2 {
    // Index of the back buffer that the next frame renders into, returned directly rather than
    // through an HRESULT.
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
};

struct IDXGIFactory4 : public IUnknown {
    // The device is the command queue that presents.
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window,
                                                             const DXGI_SWAP_CHAIN_DESC1* desc,
                                                             const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreenDesc,
                                                             IDXGIOutput* restrictToOutput,
                                                             IDXGISwapChain1** swapChain) = 0;
};

// adapterIndex counts from 0 in the order that preference gives; the adapter is returned as the
// interface named by iid.
struct IDXGIFactory6 : public IDXGIFactory4 {
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT adapterIndex, DXGI_GPU_PREFERENCE preference,
                                                                 REFIID iid, void** adapter) = 0;
};

// Each declaration binds an interface type to its identifier, so the identifier can be looked up
// from the type when a REFIID is needed.
__CRT_UUID_DECL(IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05)
__CRT_UUID_DECL(IDXGIAdapter3, 0x645967a4, 0x1392, 0x4310, 0xa7, 0x98, 0x80, 0x53, 0xce, 0x3e, 0x93, 0xfd)
__CRT_UUID_DECL(IDXGIFactory4, 0x1bc6ea02, 0xef36, 0x464f, 0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a)
__CRT_UUID_DECL(IDXGISwapChain1, 0x790a45f7, 0x0d42, 0x4876, 0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa)
__CRT_UUID_DECL(IDXGISwapChain2, 0xa8be2ac4, 0x199f, 0x4946, 0xb3, 0x31, 0x79, 0x59, 0x9f, 0xb9, 0x8d, 0xe7)
__CRT_UUID_DECL(IDXGISwapChain3, 0x94d99bdb, 0xf1f8, 0x4ab0, 0xb2, 0x36, 0x7d, 0xa0, 0x17, 0x0e, 0xda, 0xb1)
__CRT_UUID_DECL(IDXGIFactory6, 0xc1b6694f, 0xff09, 0x44a9, 0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17)

// Makes a factory over the stand-in's adapter list; flags must be 0.
EXTERN_C HRESULT WINAPI CreateDXGIFactory2(UINT flags, REFIID iid, void** factory);
// The same as CreateDXGIFactory2 but without a flags parameter.
EXTERN_C HRESULT WINAPI CreateDXGIFactory1(REFIID iid, void** factory);
