#pragma once

// The part of DXGI that the Direct3D 12 back end uses, for Linux, where DXGI does not exist. The
// names, values and interface identifiers are those of the Windows headers; the objects behind
// them are the stand-in of DXGIStandIn.h. Include through Direct3D12.h only.

#include <wsl/winadapter.h>

inline constexpr UINT DXGI_ADAPTER_FLAG_NONE = 0;
inline constexpr UINT DXGI_ADAPTER_FLAG_REMOTE = 1;
inline constexpr UINT DXGI_ADAPTER_FLAG_SOFTWARE = 2;


typedef enum DXGI_GPU_PREFERENCE {
    DXGI_GPU_PREFERENCE_UNSPECIFIED = 0,
    DXGI_GPU_PREFERENCE_MINIMUM_POWER = 1,
    DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE = 2,
} DXGI_GPU_PREFERENCE;

typedef enum DXGI_MEMORY_SEGMENT_GROUP {
    DXGI_MEMORY_SEGMENT_GROUP_LOCAL = 0,
    DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL = 1,
} DXGI_MEMORY_SEGMENT_GROUP;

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

struct IDXGIFactory4 : public IUnknown {};

struct IDXGIFactory6 : public IDXGIFactory4 {
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT adapterIndex, DXGI_GPU_PREFERENCE preference,
                                                                 REFIID iid, void** adapter) = 0;
};

__CRT_UUID_DECL(IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05)
__CRT_UUID_DECL(IDXGIAdapter3, 0x645967a4, 0x1392, 0x4310, 0xa7, 0x98, 0x80, 0x53, 0xce, 0x3e, 0x93, 0xfd)
__CRT_UUID_DECL(IDXGIFactory4, 0x1bc6ea02, 0xef36, 0x464f, 0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a)
__CRT_UUID_DECL(IDXGIFactory6, 0xc1b6694f, 0xff09, 0x44a9, 0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17)

// Makes a factory over the stand-in's adapter list; flags must be 0.
EXTERN_C HRESULT WINAPI CreateDXGIFactory2(UINT flags, REFIID iid, void** factory);
