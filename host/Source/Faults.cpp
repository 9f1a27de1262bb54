/*
 * Keeps a call counter for each function and a table of planned failures keyed by function name
 * and call number, plus sets of suites to hide or to hand back empty. Each host function calls
 * Call once per invocation; Call counts the call and returns the planned code, or 0 when none is
 * planned. Every member locks the same mutex.
 */
#include <GlimmerholdHost/Faults.h>

namespace host {

void Faults::FailCall(std::string function, int n, int32_t code)
{
    std::lock_guard lock(mMutex);
    mFailures[{std::move(function), n}] = code;
}

// Targets the call after those already counted. For example, with 3 calls made, the failure is
// planned for call 4; with none made, it is planned for call 1.
void Faults::FailNextCall(const std::string& function, int32_t code)
{
    std::lock_guard lock(mMutex);
    const auto calls = mCalls.find(function);
    mFailures[{function, (calls == mCalls.end() ? 0 : calls->second) + 1}] = code;
}

void Faults::RemoveSuite(const SuiteId& suite)
{
    std::lock_guard lock(mMutex);
    mRemovedSuites.emplace(suite.mName, suite.mVersion);
}

bool Faults::IsRemoved(std::string_view name, int32_t version) const
{
    std::lock_guard lock(mMutex);
    return mRemovedSuites.contains({std::string(name), version});
}

void Faults::EmptySuite(const SuiteId& suite)
{
    std::lock_guard lock(mMutex);
    mEmptiedSuites.emplace(suite.mName, suite.mVersion);
}

bool Faults::IsEmptied(std::string_view name, int32_t version) const
{
    std::lock_guard lock(mMutex);
    return mEmptiedSuites.contains({std::string(name), version});
}

void Faults::RestoreSuite(const SuiteId& suite)
{
    std::lock_guard lock(mMutex);
    mRemovedSuites.erase({suite.mName, suite.mVersion});
    mEmptiedSuites.erase({suite.mName, suite.mVersion});
}

// Counting starts at 1. A planned failure stays in the table but matches only its own call number,
// so it fires once.
int32_t Faults::Call(const std::string& function)
{
    std::lock_guard lock(mMutex);
    const int n = ++mCalls[function];
    const auto failure = mFailures.find({function, n});
    return failure == mFailures.end() ? 0 : failure->second;
}

} // namespace host
