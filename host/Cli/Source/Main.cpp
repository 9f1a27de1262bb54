#include <GlimmerholdCli/Program.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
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
    // A closed standard input is no stream: a file the program opens later could take its number.
    environment.mStandardInput = ::fcntl(STDIN_FILENO, F_GETFD) != -1 ? &std::cin : nullptr;
    return host::cli::RunProgram(arguments, std::cout, std::cerr, environment);
}
