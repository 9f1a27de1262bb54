/*
 * Gives tests an X11 display and windows. If DISPLAY opens, its server is used; otherwise an Xvfb
 * server is spawned and the display number it writes to a pipe is connected to. Windows are handed
 * out as opaque pointers that carry the X11 Window id in their bits. The destructor closes the
 * connection and, for a spawned server, terminates it and waits for it to exit.
 */
#include "Render/Vulkan/X11TestDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// The test's environment is passed through to the spawned server.
extern char** environ;

namespace ko::test {
namespace {

Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

Window AsWindow(void* window)
{
    // Window is an integer id, so it is stored in the pointer's bits rather than pointed to.
    return static_cast<Window>(reinterpret_cast<std::uintptr_t>(window));
}

// The display number the server writes to the pipe once it accepts connections, or -1.
int ReadDisplayNumber(int fd)
{
    // Reads until a newline, since the number may arrive in pieces; "1\n" gives 1.
    std::string text;
    pollfd ready{fd, POLLIN, 0};
    char buffer[16];
    // Each wait allows up to 10 seconds, and a timeout or the end of the pipe stops the loop,
    // which then returns -1.
    while (text.find('\n') == std::string::npos && poll(&ready, 1, 10000) > 0) {
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.find('\n') == std::string::npos ? -1 : std::atoi(text.c_str());
}

} // namespace

// If DISPLAY is unset or fails to open, the constructor falls back to starting a server.
X11TestDisplay::X11TestDisplay()
{
    if (std::getenv("DISPLAY")) {
        mDisplay = XOpenDisplay(nullptr);
    }
    if (!mDisplay) {
        StartServer();
    }
}

X11TestDisplay::~X11TestDisplay()
{
    if (mDisplay) {
        XCloseDisplay(AsDisplay(mDisplay));
    }
    // mServer is 0 when no server was spawned or spawning failed, so no process is killed by
    // mistake.
    if (mServer > 0) {
        kill(mServer, SIGTERM);
        int status = 0;
        waitpid(mServer, &status, 0);
    }
}

bool X11TestDisplay::StartServer()
{
    int fds[2];
    if (pipe(fds) != 0) {
        mProblem = "pipe failed";
        return false;
    }
    // The write end's descriptor number is passed on the command line so the server can write its
    // display number to it.
    const std::string fdText = std::to_string(fds[1]);
    // The server ends with its last client, so it does not outlive a test that crashes, and it keeps
    // none of the test's standard streams, which a test runner waits on.
    const char* arguments[] = {"Xvfb",       "-displayfd", fdText.c_str(), "-screen",    "0",
                               "640x480x24", "-nolisten",  "tcp",          "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child closes the read end, and its standard streams go to /dev/null.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&mServer, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that the read sees end of file if the server exits
    // without writing.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        mServer = 0;
        // ENOENT means that Xvfb is not installed, which is reported apart from other spawn
        // failures.
        mServerMissing = spawned == ENOENT;
        mProblem = mServerMissing ? "no X11 display and no Xvfb server" : "Xvfb could not be started";
        return false;
    }
    const int number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number >= 0) {
        mDisplay = XOpenDisplay((":" + std::to_string(number)).c_str());
    }
    if (!mDisplay) {
        mProblem = "Xvfb did not accept a connection";
    }
    return mDisplay != nullptr;
}

void* X11TestDisplay::CreateWindow(uint32_t width, uint32_t height)
{
    Display* display = AsDisplay(mDisplay);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display, window);
    // XSync makes the window exist on the server before the caller creates a surface for it.
    XSync(display, False);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

void X11TestDisplay::ResizeWindow(void* window, uint32_t width, uint32_t height)
{
    XResizeWindow(AsDisplay(mDisplay), AsWindow(window), width, height);
    // XSync makes the server apply the resize before the caller queries the surface again.
    XSync(AsDisplay(mDisplay), False);
}

} // namespace ko::test
