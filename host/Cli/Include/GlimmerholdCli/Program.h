#pragma once

#include <chrono>
#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace host::cli {

// What the program takes from where it runs.
struct ProgramEnvironment {
    // The module loaded when no --module is given.
    std::filesystem::path mDefaultModule;
    // Whether standard error is a terminal: progress is then one line rewritten in place, shown
    // without --progress too; otherwise --progress writes it as whole lines.
    bool mErrorIsTerminal = false;
    // What "-" as a picture reads; none when standard input is closed.
    std::istream* mStandardInput = nullptr;
    // Whether standard input and standard output are terminals, from which no picture is read and to
    // which none is written unless the user forces it.
    bool mInputIsTerminal = false;
    bool mOutputIsTerminal = false;
    // Whether standard output was closed when the program started: what is meant for it cannot be
    // written, though the descriptor now leads to /dev/null.
    bool mOutputClosed = false;
    // How long a render goes on before its progress shows.
    std::chrono::milliseconds mProgressDelay = std::chrono::seconds(1);
};

// The glimmerhold program: runs the command in arguments (those after the program's name), writes
// results to out (the picture of "-o -" included) and messages and warnings to err, and answers the
// exit code. What is written to out is flushed and checked: a write that fails fails the command,
// with the reason when out's buffer is a DescriptorOutput.
int RunProgram(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
               const ProgramEnvironment& environment);

} // namespace host::cli
