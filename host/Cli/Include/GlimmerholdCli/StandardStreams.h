#pragma once

#include <array>
#include <streambuf>

namespace host::cli {

// Which standard streams the program was started with closed.
struct ClosedStandardStreams {
    bool mInput = false;
    bool mOutput = false;
    bool mError = false;
};

// Opens /dev/null on each of the descriptors of standard input, output and error that is closed, and
// answers which were. Call it before anything opens a file: a file opened later would otherwise take
// the number of a closed stream and receive what is written to that stream (the effect's log would
// take the warnings meant for standard error).
ClosedStandardStreams OpenClosedStandardStreams();

// Output to a file descriptor that keeps the reason of the first write that failed, which an
// std::ostream over it loses: a full disk, a file grown to its size limit, a descriptor that cannot
// be written. What is written waits in the buffer until it fills or is flushed; what still waits when
// the buffer is destroyed is dropped, since no one could learn that it failed. A descriptor that is
// non-blocking (a pipe its parent set so) is waited for while it is full, as a blocking one would be.
class DescriptorOutput : public std::streambuf {
public:
    explicit DescriptorOutput(int descriptor);
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // The errno value of the first write that failed; 0 while every write succeeded.
    int Error() const { return mError; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    // Writes what is buffered; false when the descriptor refused it.
    bool Drain();

    int mDescriptor;
    int mError = 0;
    std::array<char, 64 * 1024> mBuffer;
};

} // namespace host::cli
