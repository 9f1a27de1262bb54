/*
 * Checks that the uniform block at binding 0 of the copy and conversion programs has the same
 * member names, offsets and sizes as the host-side constant structs. Each struct's expected layout
 * is a BlockMember list built with offsetof and sizeof. ExpectFamilyMatches picks one family's
 * programs from GetTablePrograms by shader name, reflects each with ReflectSpirv, and compares the
 * first binding against the list. Each family also has a fixed program count and struct size, so a
 * renamed shader or a grown struct fails.
 */
#include "Render/Shaders/BuiltInShaderManifest.h"
#include "Render/Shaders/SpirvReflection.h"

#include <PluginBase/RenderUtils/CopyConstants.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ko::test {
namespace {

// Stringizes the member name so it can be compared with the name the shader declares; list entries
// must follow the shader's member order.
#define KO_MEMBER(Struct, member) \
    BlockMember { #member, offsetof(Struct, member), sizeof(Struct::member) }

const std::vector<BlockMember> kTextureToBuffer{
    KO_MEMBER(CopyFromTextureToBufferConstants, size),
    KO_MEMBER(CopyFromTextureToBufferConstants, srcOffset),
    KO_MEMBER(CopyFromTextureToBufferConstants, dstOffsetPixels),
    KO_MEMBER(CopyFromTextureToBufferConstants, dstRowPitchBytes),
};

const std::vector<BlockMember> kBufferToTexture{
    KO_MEMBER(CopyFromBufferToTextureConstants, srcOffset),
    KO_MEMBER(CopyFromBufferToTextureConstants, srcFullSize),
    KO_MEMBER(CopyFromBufferToTextureConstants, borderLeftSrcX),
    KO_MEMBER(CopyFromBufferToTextureConstants, borderTopSrcY),
    KO_MEMBER(CopyFromBufferToTextureConstants, borderRightSrcX),
    KO_MEMBER(CopyFromBufferToTextureConstants, borderBottomSrcY),
    KO_MEMBER(CopyFromBufferToTextureConstants, srcRowPitchBytes),
    KO_MEMBER(CopyFromBufferToTextureConstants, dstArrayInd),
    KO_MEMBER(CopyFromBufferToTextureConstants, padding0),
    KO_MEMBER(CopyFromBufferToTextureConstants, dstOffset),
    KO_MEMBER(CopyFromBufferToTextureConstants, dstSize),
};

const std::vector<BlockMember> kTextureToTexture{
    KO_MEMBER(CopyFromTextureToTextureConstants, srcOffset),
    KO_MEMBER(CopyFromTextureToTextureConstants, outputSize),
    KO_MEMBER(CopyFromTextureToTextureConstants, dstOffset),
    KO_MEMBER(CopyFromTextureToTextureConstants, dstSize),
    KO_MEMBER(CopyFromTextureToTextureConstants, srcSize),
    KO_MEMBER(CopyFromTextureToTextureConstants, chromaSize),
    KO_MEMBER(CopyFromTextureToTextureConstants, chromaOffset),
    KO_MEMBER(CopyFromTextureToTextureConstants, subsample),
    KO_MEMBER(CopyFromTextureToTextureConstants, matrixR),
    KO_MEMBER(CopyFromTextureToTextureConstants, matrixG),
    KO_MEMBER(CopyFromTextureToTextureConstants, matrixB),
    KO_MEMBER(CopyFromTextureToTextureConstants, dstSlice),
    KO_MEMBER(CopyFromTextureToTextureConstants, isYuv),
    KO_MEMBER(CopyFromTextureToTextureConstants, channels),
    KO_MEMBER(CopyFromTextureToTextureConstants, colorSpace),
    KO_MEMBER(CopyFromTextureToTextureConstants, premultiplication),
    KO_MEMBER(CopyFromTextureToTextureConstants, wrapEdges),
    KO_MEMBER(CopyFromTextureToTextureConstants, padding),
};

const std::vector<BlockMember> kConvert{
    KO_MEMBER(ConvertConstants, targetSize),
};

#undef KO_MEMBER

// Matches the CopyTo...Texture names: 63 programs across the variants of the nine upload shaders.
bool IsUploadKernel(const std::string& name)
{
    return name.starts_with("CopyTo") && name.ends_with("Texture");
}

bool IsReadBackKernel(const std::string& name)
{
    // Every other Copy name except CopyNativeTexture, which is the 35 Copy<format><channels>
    // shaders with two variants each, 70 programs in all.
    return name.starts_with("Copy") && !IsUploadKernel(name) && name != "CopyNativeTexture";
}

void ExpectBlockMatches(const TableProgram& program, const std::vector<BlockMember>& expected, std::size_t structSize)
{
    SCOPED_TRACE(program.Id());
    const auto& code = *program.code;
    SpirvModule module = ReflectSpirv({code.mCode, code.mByteSize / sizeof(std::uint32_t)});
    // Bindings come sorted by set and then binding, so front() is the lowest; it must be binding 0
    // and a uniform buffer.
    ASSERT_FALSE(module.bindings.empty());
    const auto& block = module.bindings.front();
    ASSERT_EQ(block.binding, 0u);
    ASSERT_EQ(block.kind, DescriptorKind::UniformBuffer);
    ASSERT_EQ(block.members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(block.members[i].name, expected[i].name);
        EXPECT_EQ(block.members[i].offset, expected[i].offset) << expected[i].name;
        EXPECT_EQ(block.members[i].size, expected[i].size) << expected[i].name;
    }
    // The last member must end exactly at the struct's size, so no host padding trails outside the
    // block. For example, the 28-byte texture-to-buffer struct needs dstRowPitchBytes to end at
    // byte 28.
    EXPECT_EQ(block.members.back().offset + block.members.back().size, structSize);
}

// Every program of a family must read its constants exactly where the host's struct puts them.
void ExpectFamilyMatches(bool (*inFamily)(const TableProgram&), const std::vector<BlockMember>& expected,
                         std::size_t structSize, std::size_t programCount)
{
    std::size_t checked = 0;
    for (const auto& program : GetTablePrograms()) {
        if (inFamily(program)) {
            ExpectBlockMatches(program, expected, structSize);
            ++checked;
        }
    }
    // The count check keeps a predicate that matches too few programs, or none, from passing
    // silently.
    EXPECT_EQ(checked, programCount);
}

TEST(CopyConstants, ReadBackKernelsMatchTheTextureToBufferStruct)
{
    // Capture-less lambdas convert to the function pointer that ExpectFamilyMatches takes.
    ExpectFamilyMatches([](const TableProgram& p) { return IsReadBackKernel(p.shader); }, kTextureToBuffer,
                        sizeof(CopyFromTextureToBufferConstants), 70);
    EXPECT_EQ(sizeof(CopyFromTextureToBufferConstants), 28u);
}

TEST(CopyConstants, UploadKernelsMatchTheBufferToTextureStruct)
{
    ExpectFamilyMatches([](const TableProgram& p) { return IsUploadKernel(p.shader); }, kBufferToTexture,
                        sizeof(CopyFromBufferToTextureConstants), 63);
    EXPECT_EQ(sizeof(CopyFromBufferToTextureConstants), 64u);
}

TEST(CopyConstants, NativeTextureKernelMatchesTheTextureToTextureStruct)
{
    ExpectFamilyMatches([](const TableProgram& p) { return p.shader == "CopyNativeTexture"; }, kTextureToTexture,
                        sizeof(CopyFromTextureToTextureConstants), 2);
    EXPECT_EQ(sizeof(CopyFromTextureToTextureConstants), 144u);
}

TEST(CopyConstants, ConversionVertexShadersMatchTheConvertStruct)
{
    // Only the vertex program of ConvertNone and of ConvertUnmultiply is checked, one program
    // each.
    ExpectFamilyMatches([](const TableProgram& p) { return p.shader.starts_with("Convert") && p.stage == "vertex"; },
                        kConvert, sizeof(ConvertConstants), 2);
    EXPECT_EQ(sizeof(ConvertConstants), 8u);
}

} // namespace
} // namespace ko::test
