#pragma once

#include <PluginBase/Log.h>

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>

namespace ko::test {

// Attaches a logger that writes into memory for its lifetime. The entries that waited for a
// logger are replayed into it and dropped unless keepReplayed is set.
class LogCapture {
public:
    explicit LogCapture(bool keepReplayed = false)
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(mStream);
        sink->set_pattern("[%l] %v");
        mLogger = std::make_shared<spdlog::logger>("test", sink);
        SetLogger(mLogger);
        if (!keepReplayed) {
            mStream.str({});
        }
    }
    ~LogCapture() { SetLogger(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return mStream.str(); }
    void Clear() { mStream.str({}); }

private:
    std::ostringstream mStream;
    std::shared_ptr<spdlog::logger> mLogger;
};

// Drops every entry waiting for a logger.
inline void DrainLogQueue()
{
    LogCapture capture;
}

} // namespace ko::test
