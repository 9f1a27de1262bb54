#pragma once

#include <map>
#include <string>
#include <vector>

namespace host {

// Counts what the host hands out by name (suites, check-outs, host objects) and what comes back.
class Ledger {
public:
    void Out(const std::string& what);
    // False, changing nothing, when none of what is out.
    bool In(const std::string& what);
    int Count(const std::string& what) const;
    int Total() const;
    // "what" for each name still out, repeated per count, in name order.
    std::vector<std::string> Outstanding() const;

private:
    std::map<std::string, int> mOut;
    int mTotal = 0;
};

} // namespace host
