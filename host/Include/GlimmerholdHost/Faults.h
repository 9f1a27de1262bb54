#pragma once

#include <Host/Suites.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// Failure injection: any host function the plug-in calls can be made to fail on its n-th call, and
// any suite can be missing. Functions are named "<suite name>.<function>" or "inter.<callback>".
// Calls may come from several render threads at once.
class Faults {
public:
    // The n-th call (from 1) of function answers code; functions that answer a pointer give null.
    void FailCall(std::string function, int n, int32_t code);
    // The next call of function answers code.
    void FailNextCall(const std::string& function, int32_t code);
    void RemoveSuite(const SuiteId& suite);
    bool IsRemoved(std::string_view name, int32_t version) const;
    // The suite's acquisition answers success but hands out no table (and still counts as acquired).
    void EmptySuite(const SuiteId& suite);
    bool IsEmptied(std::string_view name, int32_t version) const;
    // Serves a removed or emptied suite again.
    void RestoreSuite(const SuiteId& suite);

    // Counts one call of function and answers the code to fail it with, or 0.
    int32_t Call(const std::string& function);

    // Every function called so far with its number of calls.
    const std::map<std::string, int>& Calls() const { return mCalls; }

private:
    mutable std::mutex mMutex;
    std::map<std::string, int> mCalls;
    std::map<std::pair<std::string, int>, int32_t> mFailures;
    std::set<std::pair<std::string, int32_t>> mRemovedSuites;
    std::set<std::pair<std::string, int32_t>> mEmptiedSuites;
};

} // namespace host
