#pragma once

// The Win32 event calls that fences signal, for Linux: auto-reset or manual-reset events with
// timed waits, behind the Windows names and values. Include through Direct3D12.h only.

#include <wsl/winadapter.h>

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;

// Names are not supported and must be null; the attributes are ignored. Null when out of memory.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0 once the event is signalled (an auto-reset event is reset again), WAIT_TIMEOUT
// after the time in milliseconds, WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
BOOL CloseHandle(HANDLE event);
// The error of the calling thread's last failed event call.
DWORD GetLastError();
