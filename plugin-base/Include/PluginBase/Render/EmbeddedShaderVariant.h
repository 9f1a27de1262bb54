#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ko::render {

// One stage of a compiled shader variant; a stage the variant lacks has an empty entry point,
// size 0 and no data.
struct EmbeddedShaderStage {
    std::string mEntryPoint;
    uint64_t mSize = 0;          // bytes
    const void* mData = nullptr; // constant data of the library, not owned
};

// One compiled variant of a shader name, compiled with exactly these defines.
struct EmbeddedShaderVariant {
    std::map<std::string, std::string> mDefines;
    EmbeddedShaderStage mVertex;
    EmbeddedShaderStage mPixel;
    EmbeddedShaderStage mCompute;
};

} // namespace ko::render
