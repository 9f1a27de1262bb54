/*
 * Wraps one host stream handle and reads or writes its value, name and dynamic flags through the
 * shared Suites object, checking every host result with KO_AEGP_CHECK and the text of the call.
 * Only a stream made with owned set is disposed, and only when its handle is non-null. Moving a
 * stream nulls the source's handle, so one stream handle is disposed at most once. Values come
 * back as owning StreamValue objects. Names arrive as UTF-16 in a host memory handle and leave as
 * UTF-8.
 */
#include <PluginBase/AE/AEGP/Stream.h>

#include <PluginBase/AE/AEGP/MemHandle.h>
#include <PluginBase/AE/AEGP/StreamValue.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"
#include "AE/AEGP/TextResults.h"

namespace ko::AEGP {

// Ownership is kept as 1 or 0, and only 1 lets the destructor dispose the handle.
Stream::Stream(Suites& suites, bool owned, AEGP_StreamRefH handle)
    : mSuites(suites)
    , mOwnership(owned ? 1 : 0)
    , mStreamHandle(handle)
{
}

Stream::Stream(Stream&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mStreamHandle(other.mStreamHandle)
{
    // The moved-from stream keeps its ownership flag, but the null handle makes its destructor
    // skip disposal.
    other.mStreamHandle = nullptr;
}

Stream::~Stream()
{
    if (mOwnership == 1 && mStreamHandle) {
        // The dispose call goes through detail::ReleaseFromDestructor rather than straight to the
        // host, and it uses the suite meant for disposal, not StreamSuite5.
        detail::ReleaseFromDestructor(
            [this] { mSuites.GetSuites().StreamSuiteForDisposal()->AEGP_DisposeStream(mStreamHandle); });
    }
}

void Stream::AcquireDisposal(Suites& suites)
{
    // Fetches the disposal suite once and drops the result, so that suite is obtained here, before
    // any owned stream has to be disposed.
    suites.GetSuites().StreamSuiteForDisposal();
}

StreamValue Stream::GetNewStreamValue(AEGP_LTimeMode timeMode, const A_Time& timeT, bool preExpression)
{
    AEGP_StreamValue2 value{};
    KO_AEGP_CHECK(mSuites.GetSuites().StreamSuite5()->AEGP_GetNewStreamValue(
                      mSuites.GetPluginId(), mStreamHandle, timeMode, &timeT,
                      preExpression ? detail::kTrue : detail::kFalse, &value),
                  "Failed to call GetSuites().StreamSuite5()->AEGP_GetNewStreamValue( GetPluginId(), mStreamHandle, "
                  "timeMode, &timeT, preExpressionB, &value)");
    // The returned value is marked owned, so its destructor hands the host value back; the caller
    // keeps no separate copy to free.
    return StreamValue(mSuites, true, value);
}

void Stream::SetStreamValue(StreamValue& value)
{
    // Passes the wrapped AEGP_StreamValue2 by address; the StreamValue keeps its ownership, and
    // this call does not dispose it.
    KO_AEGP_CHECK(mSuites.GetSuites().StreamSuite5()->AEGP_SetStreamValue(mSuites.GetPluginId(), mStreamHandle,
                                                                           &value.GetValue()),
                  "Failed to call GetSuites().StreamSuite5()->AEGP_SetStreamValue( GetPluginId(), mStreamHandle, "
                  "&value.GetValue())");
}

std::string Stream::GetStreamName()
{
    // Prepares the memory-handle release path before the host creates a handle, in the same way
    // AcquireDisposal does for streams.
    MemHandle::AcquireRelease(mSuites);
    AEGP_MemHandle handle = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().StreamSuite5()->AEGP_GetStreamName(mSuites.GetPluginId(), mStreamHandle,
                                                                          detail::kFalse, &handle),
                  "Failed to call GetSuites().StreamSuite5()->AEGP_GetStreamName( GetPluginId(), mStreamHandle, "
                  "FALSE, &handle)");
    // Wrapping the handle as owned frees it when this function returns, including when the text
    // conversion throws.
    MemHandle name(mSuites, true, handle);
    return detail::Utf16ToUtf8(detail::ReadUtf16Text(name));
}

void Stream::SetStreamName(const std::string& name)
{
    // Invalid UTF-8 throws from utfcpp before the host is called; u16Str outlives the call, so the
    // host reads a NUL-terminated buffer.
    const std::u16string u16Str = detail::Utf8ToUtf16(name);
    KO_AEGP_CHECK(mSuites.GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName(
                      mStreamHandle, reinterpret_cast<const A_UTF16Char*>(u16Str.c_str())),
                  "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_SetStreamName( mStreamHandle, "
                  "reinterpret_cast<const A_UTF16Char*>(u16Str.c_str()))");
}

AEGP_DynStreamFlags Stream::GetDynamicStreamFlags()
{
    // Starts at zero so the variable never holds an indeterminate value.
    AEGP_DynStreamFlags flags = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags(mStreamHandle, &flags),
                  "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_GetDynamicStreamFlags( mStreamHandle, "
                  "&flags)");
    return flags;
}

void Stream::SetDynamicStreamFlag(AEGP_DynStreamFlags one_flag, bool undoable, bool set)
{
    // Sets or clears exactly one flag per call; undoable and set become host booleans.
    KO_AEGP_CHECK(mSuites.GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag(
                      mStreamHandle, one_flag, undoable ? detail::kTrue : detail::kFalse,
                      set ? detail::kTrue : detail::kFalse),
                  "Failed to call GetSuites().DynamicStreamSuite4()->AEGP_SetDynamicStreamFlag( mStreamHandle, "
                  "one_flag, undoableB, setB)");
}

} // namespace ko::AEGP
