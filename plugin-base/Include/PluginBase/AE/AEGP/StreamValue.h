#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Suites;

// A stream's value at one time as the host hands it out; owned, disposed of by the destructor.
class StreamValue {
public:
    StreamValue(Suites& suites, bool owned, const AEGP_StreamValue2& value);
    ~StreamValue();
    StreamValue(StreamValue&& other) noexcept;
    StreamValue(const StreamValue&) = delete;
    StreamValue& operator=(const StreamValue&) = delete;
    StreamValue& operator=(StreamValue&&) = delete;

    AEGP_StreamValue2& GetValue() { return mValue; }
    const AEGP_StreamValue2& GetValue() const { return mValue; }

private:
    Suites& mSuites;
    A_long mOwnership;
    AEGP_StreamValue2 mValue;
};

} // namespace ko::AEGP
