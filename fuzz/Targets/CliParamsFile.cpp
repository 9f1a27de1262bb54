// glimmerhold's --params file: a file it cannot use is an InputError (exit 2) and nothing else.
#include "../Support/CliParameters.h"
#include "../Support/FuzzCheck.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParamsFile.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The path is built once per process, and the process ID in its name keeps parallel fuzzing
    // processes apart.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ko-fuzz-params-" + std::to_string(getpid()) + ".json");
    // Each run truncates the file and writes the whole input, so no bytes of an earlier input
    // remain.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    try {
        host::cli::ReadParamsFile(fuzz::CliParameters(), file);
    } catch (const host::cli::CliError& error) {
        // Only a usage exit passes; exceptions that are not CliError are not caught here.
        fuzz::Check(error.Code() == host::cli::ExitCode::Usage, "an unusable parameters file does not exit with 2");
    }
    // Removed each run, after the read has finished with it.
    std::filesystem::remove(file);
    return 0;
}
