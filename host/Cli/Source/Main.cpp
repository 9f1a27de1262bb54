#include <GlimmerholdCli/Program.h>
#include <GlimmerholdCli/StandardStreams.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    const host::cli::ClosedStandardStreams closed = host::cli::OpenClosedStandardStreams();
    // A picture that goes past the file size limit (ulimit -f) fails to be written, as on a full
    // disk, instead of the signal ending the program and leaving the unfinished file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // A picture read from standard input goes through the stream in large reads, not byte by byte.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    host::cli::ProgramEnvironment environment;
    environment.mDefaultModule = GLIMMERHOLD_MODULE_PATH;
    environment.mErrorIsTerminal = ::isatty(STDERR_FILENO) != 0;
    environment.mInputIsTerminal = ::isatty(STDIN_FILENO) != 0;
    environment.mOutputIsTerminal = ::isatty(STDOUT_FILENO) != 0;
    environment.mStandardInput = closed.mInput ? nullptr : &std::cin;
    environment.mOutputClosed = closed.mOutput;
    host::cli::DescriptorOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    // Not std::cerr, which drops what a non-blocking descriptor refuses while its reader lags.
    host::cli::DescriptorOutput errorOutput(STDERR_FILENO);
    std::ostream err(&errorOutput);
    // Each message reaches standard error at once, as through std::cerr.
    err << std::unitbuf;
    return host::cli::RunProgram(arguments, out, err, environment);
}
