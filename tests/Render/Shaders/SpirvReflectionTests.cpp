/*
 * Tests ReflectSpirv on a module built word by word, holding just one entry point and its group
 * size. Each rejection case takes a copy of that module and breaks it in the header, in an
 * instruction's length or in a string.
 */
#include "Render/Shaders/SpirvReflection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ko::test {
namespace {

constexpr std::uint32_t kMagic = 0x07230203;

// Builds the first word of an instruction: the word count goes in the high 16 bits and the opcode
// in the low 16, so Instruction(15, 5) begins an instruction of five words.
std::uint32_t Instruction(std::uint32_t opcode, std::uint32_t wordCount)
{
    return (wordCount << 16) | opcode;
}

// OpEntryPoint GLCompute %1 "main" and OpExecutionMode %1 LocalSize 4 2 1.
const std::vector<std::uint32_t> kMinimalModule{
    kMagic, 0x00010300, 0, 2, 0,
    Instruction(15, 5), 5, 1, 0x6E69616D, 0,
    Instruction(16, 6), 1, 17, 4, 2, 1,
};

TEST(SpirvReflection, ReadsEntryPointAndGroupSize)
{
    SpirvModule module = ReflectSpirv(kMinimalModule);
    ASSERT_EQ(module.entryPoints.size(), 1u);
    EXPECT_EQ(module.entryPoints[0].name, "main");
    EXPECT_EQ(module.entryPoints[0].model, ExecutionModel::GLCompute);
    ASSERT_TRUE(module.localSize.has_value());
    EXPECT_EQ(*module.localSize, (std::array<std::uint32_t, 3>{4, 2, 1}));
}

TEST(SpirvReflection, RejectsMalformedModules)
{
    std::vector<std::uint32_t> wrongMagic = kMinimalModule;
    // The magic word with its bytes reversed.
    wrongMagic[0] = 0x03022307;
    // Drops the last two words, so the OpExecutionMode, which declares six words, runs past the
    // end of the module.
    std::vector<std::uint32_t> truncated(kMinimalModule.begin(), kMinimalModule.end() - 2);
    // Keeps the five header words and the first four words of the entry point.
    std::vector<std::uint32_t> unterminatedName(kMinimalModule.begin(), kMinimalModule.begin() + 9);
    // With a count of 4, the instruction ends on the single name word, and that word holds no zero
    // byte to end the string.
    unterminatedName[5] = Instruction(15, 4);
    unterminatedName.back() = 0x6E69616D;
    // A lone magic word is shorter than the five-word header.
    for (const auto& words : {wrongMagic, truncated, unterminatedName, std::vector<std::uint32_t>{kMagic}}) {
        EXPECT_THROW(ReflectSpirv(words), std::runtime_error);
    }
}

} // namespace
} // namespace ko::test
