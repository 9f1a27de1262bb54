#pragma once

#include <GlimmerholdHost/Worlds.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::cli {

// The name that stands for standard input as the input image and for standard output as the output.
inline constexpr std::string_view kStandardStream = "-";

// glimmerhold render IN.png -o OUT.png [options]
struct RenderArguments {
    std::filesystem::path mInput;  // kStandardStream: standard input
    std::filesystem::path mOutput; // kStandardStream: standard output; any other name ends in .png
    std::optional<std::filesystem::path> mOcclusion;
    // "Name=value" texts in the order given; they apply after the parameters file.
    std::vector<std::string> mSettings;
    std::optional<std::filesystem::path> mParamsFile;
    // None: the input's depth, 16 for a 16-bit PNG and 8 for any other.
    std::optional<WorldDepth> mDepth;
    int mDownsample = 1;
    bool mProgress = false;
    // Reads from and writes to standard streams that are terminals.
    bool mForce = false;
};

// glimmerhold params [--json]
struct ParamsArguments {
    bool mJson = false;
};

// --help, --version or help of the program or of one command: the text to print.
struct HelpRequest {
    std::string mText;
};

struct Arguments {
    std::variant<HelpRequest, RenderArguments, ParamsArguments> mCommand;
    // The plug-in module to load; empty for the one built with the program.
    std::filesystem::path mModule;
};

// Reads the arguments after the program's name. Throws UsageError naming what is wrong.
Arguments ParseCommandLine(std::span<const std::string> arguments);

// The usage texts that --help prints.
extern const char* const kProgramUsage;
extern const char* const kRenderUsage;
extern const char* const kParamsUsage;
// What --version prints.
extern const char* const kVersionText;

} // namespace host::cli
