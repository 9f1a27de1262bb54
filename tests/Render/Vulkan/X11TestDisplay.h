#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ko::test {

// An X11 display for presentation tests: the one $DISPLAY names, else an Xvfb server started for the
// test on a free display number. Xlib's types stay in the source file: its macros clash with the
// render vocabulary.
class X11TestDisplay {
public:
    X11TestDisplay();
    // Closes the connection and stops the server it started.
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool IsOpen() const { return mDisplay != nullptr; }
    // True when the machine has neither a display nor Xvfb; a server that is there but fails is a
    // fault of the test machine, not a reason to skip.
    bool IsUnavailable() const { return mServerMissing; }
    // Why no display could be had.
    const std::string& GetProblem() const { return mProblem; }
    // The Display*.
    void* GetDisplay() const { return mDisplay; }

    // A mapped window of the size, as the Window id in a pointer, the way swap-chain descriptions carry it.
    void* CreateWindow(uint32_t width, uint32_t height);
    void ResizeWindow(void* window, uint32_t width, uint32_t height);

private:
    bool StartServer();

    void* mDisplay = nullptr;
    pid_t mServer = 0;
    bool mServerMissing = false;
    std::string mProblem;
};

} // namespace ko::test
