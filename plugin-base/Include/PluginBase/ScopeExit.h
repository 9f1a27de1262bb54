#pragma once

#include <utility>

namespace ko {

// Runs a function when the scope ends, on every path, unless dismissed.
template <typename Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function)
        : mFunction(std::move(function))
    {
    }
    ~ScopeExit()
    {
        if (mActive) {
            mFunction();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    void Dismiss() noexcept { mActive = false; }

private:
    Function mFunction;
    bool mActive = true;
};

} // namespace ko
