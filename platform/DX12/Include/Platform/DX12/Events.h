#pragma once

// The Win32 event calls that fences signal, for Linux: auto-reset or manual-reset events with
// timed waits, behind the Windows names and values. Include through Direct3D12.h only.

#include <wsl/winadapter.h>

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD CREATE_EVENT_MANUAL_RESET = 0x1;
inline constexpr DWORD CREATE_EVENT_INITIAL_SET = 0x2;

// The HRESULT that carries a Win32 error code; 0 stays S_OK.
inline HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                            : static_cast<HRESULT>((error & 0x0000FFFF) | 0x80070000);
}

// Names are not supported and must be null; the attributes are ignored. Null when out of memory.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
// The flags choose manual reset and the initial state; the access rights are ignored.
HANDLE CreateEventExA(SECURITY_ATTRIBUTES* attributes, LPCSTR name, DWORD flags, DWORD desiredAccess);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0 once the event is signalled (an auto-reset event is reset again), WAIT_TIMEOUT
// after the time in milliseconds, WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
// No waits are alertable here.
DWORD WaitForSingleObjectEx(HANDLE event, DWORD milliseconds, BOOL alertable);
// Waits for one event, or with waitAll for every one; the index of the first signalled one after
// WAIT_OBJECT_0.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE event);
// The error of the calling thread's last failed event call.
DWORD GetLastError();
