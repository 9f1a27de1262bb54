/*
 * Counts names handed out and not yet returned: Out adds one, In removes one or returns false for
 * a name with none out, and a count reaching zero erases its entry.
 */
#include <GlimmerholdHost/Ledger.h>

namespace host {

void Ledger::Out(const std::string& what)
{
    ++mOut[what];
    ++mTotal;
}

bool Ledger::In(const std::string& what)
{
    const auto found = mOut.find(what);
    if (found == mOut.end()) {
        return false;
    }
    if (--found->second == 0) {
        mOut.erase(found);
    }
    --mTotal;
    return true;
}

int Ledger::Count(const std::string& what) const
{
    const auto found = mOut.find(what);
    return found == mOut.end() ? 0 : found->second;
}

int Ledger::Total() const
{
    return mTotal;
}

std::vector<std::string> Ledger::Outstanding() const
{
    std::vector<std::string> result;
    for (const auto& [what, count] : mOut) {
        // A name out twice appears twice.
        result.insert(result.end(), count, what);
    }
    return result;
}

} // namespace host
