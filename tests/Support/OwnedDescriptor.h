/*
 * Holds one file descriptor and closes it on destruction; a negative value, the default, means
 * none and is never closed.
 */
#pragma once

#include <utility>

#include <unistd.h>

namespace ko::test {

// A file descriptor closed with its owner.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int descriptor = -1)
        : mDescriptor(descriptor)
    {
    }
    ~OwnedDescriptor()
    {
        if (mDescriptor >= 0) {
            ::close(mDescriptor);
        }
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    // Swaps rather than closes, so the descriptor replaced here is closed later with other.
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        std::swap(mDescriptor, other.mDescriptor);
        return *this;
    }

    int Get() const { return mDescriptor; }

private:
    int mDescriptor;
};

} // namespace ko::test
