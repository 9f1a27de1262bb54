#include <GlimmerholdCli/Program.h>

#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    // A picture read from standard input goes through the stream in large reads, not byte by byte.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    host::cli::ProgramEnvironment environment;
    environment.mDefaultModule = GLIMMERHOLD_MODULE_PATH;
    environment.mErrorIsTerminal = ::isatty(STDERR_FILENO) != 0;
    environment.mStandardInput = &std::cin;
    return host::cli::RunProgram(arguments, std::cout, std::cerr, environment);
}
