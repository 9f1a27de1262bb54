#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ko::render {

// The framework's compiled shaders as built into the library: the SPIR-V program of every
// built-in shader name, define set and stage, in registration order. The data is static and
// complete before start-up; nothing here owns or allocates.

// One compiled stage. A stage the variant does not have has an empty entry point, no code and size 0.
struct BuiltInShaderStage {
    std::string_view mEntryPoint;
    const std::uint32_t* mCode = nullptr;
    std::size_t mByteSize = 0;
};

// A define the variant was compiled with; one given without a value has the value "1".
struct BuiltInShaderDefine {
    std::string_view mName;
    std::string_view mValue;
};

// One compiled variant of a shader name: its defines, sorted by name, and its stages.
struct BuiltInShaderVariant {
    std::span<const BuiltInShaderDefine> mDefines;
    BuiltInShaderStage mVertex;
    BuiltInShaderStage mPixel;
    BuiltInShaderStage mCompute;
};

struct BuiltInShader {
    std::string_view mName;
    std::span<const BuiltInShaderVariant> mVariants;
};

// Every built-in shader name with its variants, in registration order.
std::span<const BuiltInShader> GetBuiltInShaderTable();

} // namespace ko::render
