#pragma once

#include <Host/Suites.h>

#include <string>

namespace ko::AEGP {

class StreamValue;
class Suites;

// A parameter stream of an effect; owned, disposed of by the destructor.
class Stream {
public:
    Stream(Suites& suites, bool owned, AEGP_StreamRefH handle);
    ~Stream();
    Stream(Stream&& other) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Stream& operator=(Stream&&) = delete;

    AEGP_StreamRefH GetHandle() const { return mStreamHandle; }

    // Acquires the suite the destructor disposes of a stream through; called before a stream is
    // made, as Effect::AcquireDisposal.
    static void AcquireDisposal(Suites& suites);

    StreamValue GetNewStreamValue(AEGP_LTimeMode timeMode, const A_Time& time, bool preExpression);
    void SetStreamValue(StreamValue& value);
    // UTF-8.
    std::string GetStreamName();
    void SetStreamName(const std::string& name);
    AEGP_DynStreamFlags GetDynamicStreamFlags();
    void SetDynamicStreamFlag(AEGP_DynStreamFlags oneFlag, bool undoable, bool set);

private:
    Suites& mSuites;
    A_long mOwnership;
    AEGP_StreamRefH mStreamHandle;
};

} // namespace ko::AEGP
