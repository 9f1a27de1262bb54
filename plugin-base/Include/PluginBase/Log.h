#pragma once

#include <spdlog/logger.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ko {

// Creates the per-process plug-in log in folder (created if missing) and keeps the five newest
// logs of this product and host there. Throws std::filesystem::filesystem_error when the folder
// cannot be created, and spdlog::spdlog_ex, naming the file and the system's reason, when the log
// file cannot be opened in it.
std::shared_ptr<spdlog::logger> CreateLogger(const std::filesystem::path& folder, const std::string& host,
                                              const std::string& product);

// Attaches logger for error entries (the caller keeps it alive) and writes out the entries that
// waited for one. An empty logger detaches. Never throws.
void SetLogger(const std::shared_ptr<spdlog::logger>& logger) noexcept;

// Error entry with the call stack of the caller. Never throws.
void LogErrorWithCallStack(std::string_view message) noexcept;

// Error entry with the call stack recorded when the exception being handled was thrown inside a
// ThrowTraceScope. Never throws.
void LogErrorWithExceptionTrace(std::string_view message) noexcept;

// Information entry, queued like the others while no logger is attached. Never throws.
void LogInfo(std::string_view message) noexcept;

} // namespace ko
