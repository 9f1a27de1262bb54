#pragma once

// The only way into Direct3D 12 and DXGI for the back end, on every platform.
//
// On Linux the Direct3D 12 implementation is vkd3d, whose interfaces follow the Windows calling
// convention and return structs through a hidden result pointer, as the MinGW branches of the
// Direct3D headers declare them. The headers' own Linux branch uses the System V convention and
// returns structs by value, which garbles every call into vkd3d. So the calling-convention macros
// become ms_abi before the first interface is declared, and _WIN32 is defined only while the
// Direct3D headers are read, to select their MinGW branches.

#if defined(_WIN32)

#if !defined(_MSC_VER)
// DirectX-Headers ask for a newer RPC header than MinGW's, which serves them all the same.
#define __REQUIRED_RPCNDR_H_VERSION__ 475
#endif
#include <directx/d3d12.h>
#include <directx/d3dx12.h>
#include <dxgi1_6.h>
#include <dxguids/dxguids.h>
#include <wrl/client.h>

#else

// The stubs define the calling-convention macros as nothing; read them first so that the
// definitions below replace theirs before any interface is declared.
#include <basetsd.h>

#undef __stdcall
#undef STDMETHODCALLTYPE
#undef STDAPICALLTYPE
#undef WINAPI
#define __stdcall __attribute__((ms_abi))
#define STDMETHODCALLTYPE __attribute__((ms_abi))
#define STDAPICALLTYPE __attribute__((ms_abi))
#define WINAPI __attribute__((ms_abi))

#include <wsl/winadapter.h>

#define _WIN32 1
#include <directx/d3d12.h>
#include <directx/d3dx12.h>
#undef _WIN32
#include <dxguids/dxguids.h>

#include <wsl/wrladapter.h>

// The stubs redefine these as 32-bit values, which is what LONG is there but not what long is.
#undef LONG_MAX
#define LONG_MAX __LONG_MAX__
#undef ULONG_MAX
#define ULONG_MAX (__LONG_MAX__ * 2UL + 1UL)

#include <Platform/DX12/DXGI.h>
#include <Platform/DX12/Events.h>

#endif

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace ko::platform {

// The native window of a swap-chain description: a window handle on Windows, an X11 window id on Linux.
inline HWND ToWindowHandle(void* window)
{
#if defined(_WIN32)
    return static_cast<HWND>(window);
#else
    return static_cast<HWND>(reinterpret_cast<intptr_t>(window));
#endif
}

// Names a Direct3D object for debuggers and for GetPrivateData with WKPDID_D3DDebugObjectNameW, which
// Windows answers for every named object. vkd3d hands the name to Vulkan only, so on Linux the name
// is also kept as that private data.
inline void SetDebugName(ID3D12Object* object, const wchar_t* name)
{
    object->SetName(name);
#if !defined(_WIN32)
    std::size_t length = 0;
    while (name[length] != L'\0') {
        ++length;
    }
    object->SetPrivateData(WKPDID_D3DDebugObjectNameW, static_cast<UINT>((length + 1) * sizeof(wchar_t)), name);
#endif
}

// Calls a Direct3D method that returns a struct. The MSVC declarations return it by value; the
// MinGW ones, which Linux uses too, take a pointer to the result and return that pointer.
template <typename Result, typename Object, typename Method, typename... Args>
Result CallReturningStruct(Object* object, Method method, Args&&... args)
{
#if defined(_MSC_VER)
    return (object->*method)(std::forward<Args>(args)...);
#else
    Result result{};
    (object->*method)(&result, std::forward<Args>(args)...);
    return result;
#endif
}

} // namespace ko::platform
