#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace host::cli {

// What the program answers to the shell.
enum class ExitCode {
    Ok = 0,
    // The host or the effect failed: set-up, render or writing the picture.
    Failure = 1,
    // The request cannot be carried out as given: arguments, parameter names and values, input files.
    Usage = 2,
};

// Prints a warning on standard error: something the user gave that is passed over or has no effect;
// the program goes on.
using Warn = std::function<void(const std::string& text)>;

// A failure that ends the program with its exit code and its message on standard error.
class CliError : public std::runtime_error {
public:
    CliError(ExitCode code, const std::string& message)
        : std::runtime_error(message)
        , mCode(code)
    {
    }

    ExitCode Code() const { return mCode; }

private:
    ExitCode mCode;
};

// Wrong options or arguments of a command ("render", "params"; empty for the program itself); the
// program adds how to get help.
class UsageError : public CliError {
public:
    UsageError(std::string command, const std::string& message)
        : CliError(ExitCode::Usage, message)
        , mCommand(std::move(command))
    {
    }

    const std::string& Command() const { return mCommand; }

private:
    std::string mCommand;
};

// An input that cannot be used: a parameter name or value, an image, a parameters file, an output
// path.
class InputError : public CliError {
public:
    explicit InputError(const std::string& message)
        : CliError(ExitCode::Usage, message)
    {
    }
};

// The host or the effect failed; the message is the host's.
class HostError : public CliError {
public:
    explicit HostError(const std::string& message)
        : CliError(ExitCode::Failure, message)
    {
    }
};

} // namespace host::cli
