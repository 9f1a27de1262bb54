/*
 * Declares queries for the calling process's and thread's ids; neither throws.
 */
#pragma once

#include <cstdint>

namespace ko::platform {

uint32_t GetProcessId() noexcept;
uint32_t GetThreadId() noexcept;

} // namespace ko::platform
