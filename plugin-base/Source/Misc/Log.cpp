/*
 * Sends the framework's log entries to one spdlog logger shared by the process. Until SetLogger
 * attaches a logger, up to 64 entries wait in a queue, with the oldest dropped first, and they are
 * replayed once one is attached. CreateLogger makes the folder, opens a new file named from
 * product, host, local time and process id, and then removes older matching logs so that five
 * remain. Error entries carry a call stack, taken either where the error is logged or when an
 * exception was thrown.
 */
#include <PluginBase/Log.h>

#include "../Platform/Process.h"
#include "ThrowTrace.h"

#include <fmt/chrono.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

namespace ko {
namespace {

constexpr std::size_t kMaxQueuedEntries = 64;
constexpr std::size_t kKeptLogs = 5;
constexpr std::size_t kMaxStackFrames = 64;
constexpr auto kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] [%n] [thread %t] %v";

struct QueuedEntry {
    spdlog::level::level_enum mLevel;
    std::string mText;
};

struct LogState {
    std::mutex mMutex;
    // Held weakly, so logging does not keep the logger alive; once its owner lets it go, entries
    // start queueing again.
    std::weak_ptr<spdlog::logger> mLogger;
    std::deque<QueuedEntry> mQueue;
};

LogState& GetLogState()
{
    // Never destroyed: exceptions may be built while static objects are torn down.
    static auto* state = new LogState;
    return *state;
}

// If this thread is already logging an error with its stack, a further call that arrives during
// that work is dropped instead of recursing.
thread_local bool tInsideErrorLogging = false;

[[gnu::noinline]] std::string StackText(bool useThrowTrace)
{
    try {
        if (useThrowTrace) {
            const auto& trace = GetRecordedThrowTrace();
            return trace ? boost::stacktrace::to_string(*trace) : std::string();
        }
        // Leaves out this routine, LogWithCallStack and its public caller.
        return boost::stacktrace::to_string(boost::stacktrace::stacktrace(3, kMaxStackFrames));
    } catch (...) {
        return "Stack trace unavailable";
    }
}

// Writes an entry to the attached logger, or queues it until one is attached.
void Write(spdlog::level::level_enum level, std::string text) noexcept
{
    try {
        LogState& state = GetLogState();
        std::lock_guard lock(state.mMutex);
        if (const auto logger = state.mLogger.lock()) {
            logger->log(level, "{}", text);
        } else {
            // When 64 entries are already waiting, the oldest is dropped so that the newest 64 are
            // kept.
            if (state.mQueue.size() >= kMaxQueuedEntries) {
                state.mQueue.pop_front();
            }
            state.mQueue.push_back({level, std::move(text)});
        }
    } catch (...) {
    }
}

[[gnu::noinline]] void LogWithCallStack(std::string_view message, bool useThrowTrace, spdlog::level::level_enum level) noexcept
{
    if (tInsideErrorLogging) {
        return;
    }
    tInsideErrorLogging = true;
    try {
        Write(level, fmt::format("{}\nCall stack:\n{}", message, StackText(useThrowTrace)));
    } catch (...) {
    }
    tInsideErrorLogging = false;
}

void RemoveOldLogs(const std::filesystem::path& folder, const std::string& prefix) noexcept
{
    try {
        std::vector<std::filesystem::path> logs;
        std::error_code error;
        // Errors while opening or stepping through the folder end the scan quietly instead of
        // throwing.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            // Only files are logs: a folder or a link that carries a log's name is left alone.
            const auto& path = it->path();
            std::error_code typeError;
            if (path.extension() == ".log" && path.stem().string().starts_with(prefix) &&
                it->is_regular_file(typeError) && !it->is_symlink(typeError)) {
                logs.push_back(path);
            }
        }
        if (logs.size() <= kKeptLogs) {
            return;
        }
        // After the shared prefix, each name holds its time as year-month-day_hour-minute-second,
        // so sorting by name sorts oldest first. With seven logs, the first two are removed.
        std::sort(logs.begin(), logs.end());
        for (std::size_t i = 0; i < logs.size() - kKeptLogs; ++i) {
            std::filesystem::remove(logs[i], error);
        }
    } catch (...) {
    }
}

std::string LogFileName(const std::string& prefix)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The process id keeps apart two processes that start in the same second.
    return fmt::format("{}{:%Y-%m-%d_%H-%M-%S}_{}.log", prefix, local, platform::GetProcessId());
}

} // namespace

std::shared_ptr<spdlog::logger> CreateLogger(const std::filesystem::path& folder, const std::string& host,
                                              const std::string& product)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw std::filesystem::filesystem_error("create_directories", folder, error);
    }
    const std::string prefix = fmt::format("{}_{}_", product, host);
    const std::filesystem::path file = folder / LogFileName(prefix);
    auto fileSink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
    auto distSink = std::make_shared<spdlog::sinks::dist_sink_mt>();
    distSink->add_sink(fileSink);
    auto logger = std::make_shared<spdlog::logger>(product, distSink);
    logger->set_pattern(kLogPattern, spdlog::pattern_time_type::local);
    // The log is flushed after every entry at info level or higher.
    logger->flush_on(spdlog::level::info);
    // This runs after the new file exists, so the new file counts among the five that are kept.
    RemoveOldLogs(folder, prefix);
    return logger;
}

void SetLogger(const std::shared_ptr<spdlog::logger>& logger) noexcept
{
    try {
        std::deque<QueuedEntry> pending;
        {
            LogState& state = GetLogState();
            std::lock_guard lock(state.mMutex);
            state.mLogger = logger;
            // Setting a null logger detaches the current one and leaves the queue in place for the
            // next logger.
            if (logger) {
                // The queue is taken while the lock is held but replayed after it is released.
                // Entries that other threads write in the meantime may therefore reach the logger
                // before the replayed ones.
                pending.swap(state.mQueue);
            }
        }
        for (const auto& entry : pending) {
            logger->log(entry.mLevel, "{}", entry.mText);
        }
    } catch (...) {
    }
}

[[gnu::noinline]] void LogErrorWithCallStack(std::string_view message) noexcept
{
    LogWithCallStack(message, false, spdlog::level::err);
}

void LogErrorWithExceptionTrace(std::string_view message) noexcept
{
    LogWithCallStack(message, true, spdlog::level::err);
}

void LogInfo(std::string_view message) noexcept
{
    try {
        Write(spdlog::level::info, std::string(message));
    } catch (...) {
    }
}

} // namespace ko
