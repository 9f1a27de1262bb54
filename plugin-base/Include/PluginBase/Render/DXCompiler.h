#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ko::render {

// The run-time shader compiler front of the from-source shader libraries. Run-time compilation is
// unavailable in this build, so it always throws.
class DXCompiler {
public:
    std::vector<uint8_t> CompileFromSource(const std::string& source, const std::string& entryPoint,
                                           const std::string& target, const std::vector<std::string>& defines,
                                           const std::vector<std::filesystem::path>& includePaths, bool spirv,
                                           bool compilerFlag) const;
};

} // namespace ko::render
