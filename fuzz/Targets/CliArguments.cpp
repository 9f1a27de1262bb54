// glimmerhold's command line: the arguments are the input split at its NUL bytes. Wrong usage, and
// an output that is a folder or a device, end with exit 2 and nothing else.
#include "../Support/FuzzCheck.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/CommandLine.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    std::string_view rest = fuzz::AsText(data, size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        arguments.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    try {
        host::cli::ParseCommandLine(arguments);
    } catch (const host::cli::CliError& error) {
        fuzz::Check(error.Code() == host::cli::ExitCode::Usage, "wrong arguments do not exit with 2");
    }
    return 0;
}
