/*
 * Checks the built-in shader table against a hand-written list of expected shaders. The checks
 * cover names in registration order, total variants and programs, each name's exact define sets,
 * stage entry points and code presence, and agreement of the JSON manifest with the list. The last
 * test compares every embedded program byte for byte with the SPIR-V file the build validated.
 * GetExpectedShaders builds the list in table order, so most tests pair the table and the list by
 * position. Combinations expands define axes into the set of define maps each shader must have.
 */
#include "Render/Shaders/BuiltInShaderManifest.h"

#include <PluginBase/Render/BuiltInShaderTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace ko::test {
namespace {

using DefineMap = std::map<std::string, std::string>;
using DefineSets = std::set<DefineMap>;

// The registered interface of one shader name, written down independently of the manifest.
struct ExpectedShader {
    std::string name;
    std::string computeEntry; // empty for graphics shaders
    std::string vertexEntry;
    std::string pixelEntry;
    // Only compute shaders set a group size; graphics shaders leave it all zero.
    std::array<std::uint32_t, 3> groupSize{};
    // Each map holds one variant's defines by name; a set is used so the order in which variants
    // are registered does not matter.
    DefineSets defineSets;
};

// Every combination that takes one option from each axis; "" leaves the axis out.
DefineSets Combinations(const std::vector<std::vector<std::string>>& axes)
{
    // Starts from one empty map so the first axis multiplies from a single set; with no axes the
    // result is just that empty map.
    DefineSets sets{DefineMap{}};
    for (const auto& axis : axes) {
        DefineSets next;
        for (const auto& set : sets) {
            for (const auto& option : axis) {
                DefineMap extended = set;
                if (!option.empty()) {
                    auto equals = option.find('=');
                    // An option "NAME=VALUE" sets NAME to VALUE, and a bare "NAME" sets it to "1".
                    // For example, axes {{"", "KO_SRGB"}, {"KO_TYPE=F16"}} give {KO_TYPE=F16} and
                    // {KO_SRGB=1, KO_TYPE=F16}.
                    extended[option.substr(0, equals)] = equals == std::string::npos ? "1" : option.substr(equals + 1);
                }
                // Because next is a set, options that produce the same map are merged rather than
                // counted twice.
                next.insert(extended);
            }
        }
        sets = next;
    }
    return sets;
}

DefineSets Optional(const std::string& define)
{
    // Gives two define sets: one without the define, and one with it set to "1".
    return Combinations({{"", define}});
}

const DefineSets kNoDefines{DefineMap{}};

ExpectedShader Compute(std::string name, std::string entry, std::array<std::uint32_t, 3> groupSize,
                       DefineSets defineSets = kNoDefines)
{
    return {std::move(name), std::move(entry), {}, {}, groupSize, std::move(defineSets)};
}

ExpectedShader Graphics(std::string name, std::string pixelEntry)
{
    // Every graphics shader in the list uses VSMain as its vertex entry and has a single variant
    // with no defines.
    return {std::move(name), {}, "VSMain", std::move(pixelEntry), {}, kNoDefines};
}

std::vector<ExpectedShader> GetExpectedShaders()
{
    // This axis has no empty option, so every variant of the 16-bit shaders has a KO_TYPE; for
    // example, CopyTo16RGBTexture gets 3 × 2 = 6 variants.
    const std::vector<std::string> types{"KO_TYPE=F16", "KO_TYPE=U16", "KO_TYPE=I16"};
    std::vector<ExpectedShader> shaders{
        Compute("CopyNativeTexture", "CSCopy", {8, 8, 1}, Optional("KO_SOURCE_ARRAY")),
        Graphics("TextDrawing", "PSMain"),
        Graphics("OSC", "PSMain"),
        Graphics("ImGuiDrawing", "PSMain"),
        Graphics("ConvertNone", "PSConvertNone"),
        Graphics("ConvertUnmultiply", "PSConvertUnmultiply"),
        Compute("CopyToU8RGBATexture", "CSCopyRGBA", {8, 8, 1},
                Combinations({{"", "KO_SRGB"}, {"", "KO_ARGB"}, {"", "KO_BGRA"}, {"", "KO_ALPHA_PLEMULTIPLY"}})),
        Compute("CopyToU8RGBTexture", "CSCopyRGB", {8, 8, 1}, Optional("KO_SRGB")),
        Compute("CopyToU8AlphaTexture", "CSCopyAlpha", {8, 8, 1}),
        Compute("CopyTo16RGBATexture", "CSCopyRGBA", {8, 8, 1},
                Combinations({{"", "KO_SRGB"}, {"", "KO_ARGB"}, types, {"", "KO_ALPHA_PLEMULTIPLY"}})),
        Compute("CopyTo16RGBTexture", "CSCopyRGB", {8, 8, 1}, Combinations({types, {"", "KO_SRGB"}})),
        Compute("CopyTo16AlphaTexture", "CSCopyAlpha", {8, 8, 1}, Combinations({types})),
        Compute("CopyToF32RGBATexture", "CSCopyRGBA", {8, 8, 1},
                Combinations({{"", "KO_SRGB"}, {"", "KO_ARGB"}, {"", "KO_ALPHA_PLEMULTIPLY"}})),
        Compute("CopyToF32RGBTexture", "CSCopyRGB", {8, 8, 1}, Optional("KO_SRGB")),
        Compute("CopyToF32AlphaTexture", "CSCopyAlpha", {8, 8, 1}),
    };
    // Each format shares one group width across all seven channel layouts. For example, F16 with
    // SRGBA gives shader "CopyF16SRGBA" with entry "CSCopySRGBA" and group {4, 8, 1}, in two
    // variants, with and without KO_MSAA.
    const std::vector<std::pair<std::string, std::uint32_t>> formats{{"U8", 2}, {"U16", 4}, {"I16", 4}, {"F16", 4}, {"F32", 8}};
    for (const auto& [format, groupWidth] : formats) {
        for (const char* channels : {"RGBA", "SRGBA", "RGB", "SRGB", "Alpha", "ARGB", "SARGB"}) {
            shaders.push_back(Compute("Copy" + format + channels, std::string("CSCopy") + channels, {groupWidth, 8, 1},
                                      Optional("KO_MSAA")));
        }
    }
    shaders.push_back(Compute("WaveGetLaneCount", "WaveGetLaneCountKernel", {1, 1, 1}));
    shaders.push_back(Compute("SetIndexes", "CSSetIndexes", {256, 1, 1}));
    shaders.push_back(Compute("SetIndexesWrapped", "CSSetIndexesWrapped", {256, 1, 1}, Optional("KO_INDIRECT")));
    shaders.push_back(Compute("TransformPosition", "CSTransformPosition", {256, 1, 1}, Optional("KO_MODIFY_POSITION")));
    for (const char* name : {"ComputeTriangleCentroids", "ComputeTriangleAABB", "ComputePointAABB", "ReduceAABB",
                             "ComputeMortonCodes", "ComputeLBVHInitNodes", "ComputeLBVHHierarchy"}) {
        shaders.push_back(Compute(name, std::string("CS") + name, {256, 1, 1}));
    }
    for (const auto& [name, groupWidth] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"ComputeLBVHBoundsResetMaxDepth", 1}, {"ComputeLBVHBoundsNodeLevels", 256},
             {"ComputeLBVHBoundsFindMaxDepth", 256}, {"ComputeLBVHBoundsResetRootCount", 1},
             {"ComputeLBVHBoundsCollectRoots", 256}, {"ComputeLBVHBoundsBuildDispatchArgs", 1},
             {"ComputeLBVHBoundsRangeInGroup", 256}}) {
        shaders.push_back(Compute(name, "CS" + name, {groupWidth, 1, 1}));
    }
    for (const char* name : {"CalcConstants", "CopyConstants", "CalcIndirectArgs"}) {
        shaders.push_back(Compute(std::string("FfxParallelSort") + name, std::string("FfxParallelSort") + name, {1, 1, 1}));
    }
    for (const char* name : {"Reduce", "ScanAdd", "Scan", "Scatter", "Count"}) {
        shaders.push_back(Compute(std::string("FfxParallelSort") + name, std::string("FfxParallelSort") + name,
                                  {128, 1, 1}, Optional("SHADER_AVAILABLE_WAVEBASIC")));
    }
    for (const auto& [name, entry, groupWidth] : std::vector<std::tuple<std::string, std::string, std::uint32_t>>{
             {"LBVH2DSceneBounds", "CSSceneBounds", 256}, {"LBVH2DMorton", "CSMorton", 64},
             {"LBVH2DInit", "CSInit", 64}, {"LBVH2DHierarchy", "CSHierarchy", 256},
             {"LBVH2DBounds", "CSBounds", 64}, {"LBVH2DTraversal", "CSTraversal", 64}}) {
        shaders.push_back(Compute(name, entry, {groupWidth, 1, 1}));
    }
    return shaders;
}

DefineMap ToMap(const render::BuiltInShaderVariant& variant)
{
    DefineMap defines;
    for (const auto& define : variant.mDefines) {
        // emplace keeps the first value if a name repeats within a variant.
        defines.emplace(define.mName, define.mValue);
    }
    return defines;
}

TEST(BuiltInShaderTable, HoldsEveryNameInRegistrationOrderWithAllVariantsAndPrograms)
{
    auto table = render::GetBuiltInShaderTable();
    auto expected = GetExpectedShaders();
    // 82 is the 15 shaders listed first, plus the 35 format-and-channel copies, plus 4, 7, 7, 3, 5
    // and 6 further compute shaders.
    ASSERT_EQ(table.size(), 82u);
    ASSERT_EQ(expected.size(), 82u);
    std::size_t variants = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].mName, expected[i].name) << "at position " << i;
        variants += table[i].mVariants.size();
    }
    EXPECT_EQ(variants, 179u);
    // 184 programs are the 179 variants plus one more for each of the five single-variant graphics
    // shaders, which have both a vertex and a pixel program.
    EXPECT_EQ(GetTablePrograms().size(), 184u);
}

TEST(BuiltInShaderTable, EachNameHasExactlyItsDefineSetsOnce)
{
    auto table = render::GetBuiltInShaderTable();
    auto expected = GetExpectedShaders();
    // min keeps the index in range if the first test's size assertion fails; this test still
    // checks the common prefix.
    for (std::size_t i = 0; i < std::min(table.size(), expected.size()); ++i) {
        SCOPED_TRACE(expected[i].name);
        DefineSets registered;
        for (const auto& variant : table[i].mVariants) {
            // Defines within a variant must be sorted by name.
            EXPECT_TRUE(std::is_sorted(variant.mDefines.begin(), variant.mDefines.end(),
                                       [](const auto& a, const auto& b) { return a.mName < b.mName; }));
            // insert returns false for a map already seen, which would mean two variants have the
            // same defines.
            EXPECT_TRUE(registered.insert(ToMap(variant)).second) << "a define set occurs twice";
        }
        EXPECT_EQ(registered, expected[i].defineSets);
    }
}

TEST(BuiltInShaderTable, VariantsHaveTheStagesAndEntryPointsOfTheirName)
{
    auto table = render::GetBuiltInShaderTable();
    auto expected = GetExpectedShaders();
    for (std::size_t i = 0; i < std::min(table.size(), expected.size()); ++i) {
        SCOPED_TRACE(expected[i].name);
        for (const auto& variant : table[i].mVariants) {
            EXPECT_EQ(variant.mCompute.mEntryPoint, expected[i].computeEntry);
            EXPECT_EQ(variant.mVertex.mEntryPoint, expected[i].vertexEntry);
            EXPECT_EQ(variant.mPixel.mEntryPoint, expected[i].pixelEntry);
            // A stage without an entry point must carry no code; a stage with one must carry code
            // of whole words.
            for (const auto* stage : {&variant.mVertex, &variant.mPixel, &variant.mCompute}) {
                if (stage->mEntryPoint.empty()) {
                    EXPECT_EQ(stage->mCode, nullptr);
                    EXPECT_EQ(stage->mByteSize, 0u);
                } else {
                    EXPECT_NE(stage->mCode, nullptr);
                    // More than 20 bytes means more than the five-word SPIR-V header.
                    EXPECT_GT(stage->mByteSize, 20u);
                    EXPECT_EQ(stage->mByteSize % sizeof(std::uint32_t), 0u);
                }
            }
        }
    }
}

TEST(BuiltInShaderTable, ManifestGivesTheRegisteredEntryPointsAndGroupSizes)
{
    for (const auto& expected : GetExpectedShaders()) {
        SCOPED_TRACE(expected.name);
        const auto& stages = GetManifestShader(expected.name).stages;
        if (expected.computeEntry.empty()) {
            // Graphics names must have exactly the vertex and pixel stages in the manifest, and
            // compute names only compute. The ASSERT stops the test before at() could throw on a
            // missing key.
            ASSERT_EQ(stages.size(), 2u);
            EXPECT_EQ(stages.at("vertex").entry, expected.vertexEntry);
            EXPECT_EQ(stages.at("pixel").entry, expected.pixelEntry);
        } else {
            ASSERT_EQ(stages.size(), 1u);
            EXPECT_EQ(stages.at("compute").entry, expected.computeEntry);
            EXPECT_EQ(stages.at("compute").groupSize, expected.groupSize);
        }
    }
}

// The build validates each program file with spirv-val before embedding it; the embedded words
// must be exactly those files.
TEST(BuiltInShaderTable, EmbeddedProgramsAreTheValidatedFiles)
{
    for (const auto& program : GetTablePrograms()) {
        SCOPED_TRACE(program.Id());
        auto words = ReadValidatedProgram(program);
        // Sizes must match before memcmp, which reads mByteSize bytes from both buffers.
        ASSERT_EQ(words.size() * sizeof(std::uint32_t), program.code->mByteSize);
        EXPECT_EQ(std::memcmp(words.data(), program.code->mCode, program.code->mByteSize), 0);
    }
}

} // namespace
} // namespace ko::test
