/*
 * Owns a copy of a host stream value and gives it back to the host on destruction, but only when
 * it is marked owned and has a stream handle.
 */
#include <PluginBase/AE/AEGP/StreamValue.h>

#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

StreamValue::StreamValue(Suites& suites, bool owned, const AEGP_StreamValue2& value)
    : mSuites(suites)
    , mOwnership(owned ? 1 : 0)
    , mValue(value)
{
}

StreamValue::StreamValue(StreamValue&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mValue(other.mValue)
{
    // Clearing the source's ownership leaves only the new object to dispose, because both objects
    // hold the same host value.
    other.mOwnership = 0;
}

StreamValue::~StreamValue()
{
    if (mOwnership == 1 && mValue.streamH) {
        detail::ReleaseFromDestructor(
            [this] { mSuites.GetSuites().StreamSuite5()->AEGP_DisposeStreamValue(&mValue); });
    }
}

} // namespace ko::AEGP
