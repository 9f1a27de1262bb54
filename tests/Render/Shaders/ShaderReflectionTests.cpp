/*
 * Runs reflection tests over every program of the built-in shader table. Each compares what
 * ReflectSpirv reads from the embedded SPIR-V with the table's own entry point and with the
 * program's manifest stage. Each test instance gets one TableProgram as its parameter: Reflect
 * parses its code, and GetManifestStage looks up its shader and stage in the manifest. The checks
 * cover the SPIR-V version, entry point name and model, compute group size, descriptor bindings
 * and their kinds, storage-image formats, and vertex input locations.
 */
#include "Render/Shaders/BuiltInShaderManifest.h"
#include "Render/Shaders/SpirvReflection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace ko::test {
namespace {

constexpr std::uint32_t kSpirvVersion13 = 0x00010300;
// Compared with the image format operand that reflection stores for each storage image.
constexpr std::uint32_t kImageFormatUnknown = 0;

// The reflected kind, arrayed flag and read-only flag that a manifest type must produce.
struct ExpectedDescriptor {
    DescriptorKind kind;
    bool arrayed;
    bool readOnly;
};

// How glslang declares each kind of HLSL resource in SPIR-V.
const std::map<std::string, ExpectedDescriptor> kDescriptorOfType{
    {"ConstantBuffer", {DescriptorKind::UniformBuffer, false, true}},
    {"Texture2D", {DescriptorKind::SampledImage, false, true}},
    {"Texture2DArray", {DescriptorKind::SampledImage, true, true}},
    {"RWTexture2DArray", {DescriptorKind::StorageImage, true, false}},
    {"Sampler", {DescriptorKind::Sampler, false, true}},
    {"ByteAddressBuffer", {DescriptorKind::StorageBuffer, false, true}},
    {"RWByteAddressBuffer", {DescriptorKind::StorageBuffer, false, false}},
    {"StructuredBuffer", {DescriptorKind::StorageBuffer, false, true}},
    {"RWStructuredBuffer", {DescriptorKind::StorageBuffer, false, false}},
};

// Maps manifest stage names to SPIR-V execution models; "pixel" stages are fragment shaders.
const std::map<std::string, ExecutionModel> kModelOfStage{
    {"vertex", ExecutionModel::Vertex}, {"pixel", ExecutionModel::Fragment}, {"compute", ExecutionModel::GLCompute}};

class ProgramReflection : public testing::TestWithParam<TableProgram> {
protected:
    SpirvModule Reflect() const
    {
        const auto& code = *GetParam().code;
        return ReflectSpirv({code.mCode, code.mByteSize / sizeof(std::uint32_t)});
    }

    const ManifestStage& GetManifestStage() const
    {
        // at() throws if the manifest lacks this stage, which fails the test.
        return GetManifestShader(GetParam().shader).stages.at(GetParam().stage);
    }
};

TEST_P(ProgramReflection, HasTheOneEntryPointOfItsStage)
{
    SpirvModule module = Reflect();
    EXPECT_EQ(module.version, kSpirvVersion13);
    ASSERT_EQ(module.entryPoints.size(), 1u);
    EXPECT_EQ(module.entryPoints[0].name, GetParam().code->mEntryPoint);
    EXPECT_EQ(module.entryPoints[0].name, GetManifestStage().entry);
    EXPECT_EQ(module.entryPoints[0].model, kModelOfStage.at(GetParam().stage));
}

TEST_P(ProgramReflection, ComputeProgramsHaveTheManifestGroupSize)
{
    SpirvModule module = Reflect();
    if (GetParam().stage == "compute") {
        ASSERT_TRUE(module.localSize.has_value());
        EXPECT_EQ(*module.localSize, GetManifestStage().groupSize);
    } else {
        EXPECT_FALSE(module.localSize.has_value());
    }
}

TEST_P(ProgramReflection, BindsExactlyTheManifestResources)
{
    SpirvModule module = Reflect();
    auto expected = GetVariantBindings(GetManifestStage(), *GetParam().variant);
    // Both lists are sorted by binding number, so after the size check, entry i of each list
    // describes the same resource.
    ASSERT_EQ(module.bindings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].registerName);
        const auto& actual = module.bindings[i];
        // at() throws for a manifest type that is missing from kDescriptorOfType.
        const auto& descriptor = kDescriptorOfType.at(expected[i].type);
        EXPECT_EQ(actual.set, 0u);
        EXPECT_EQ(actual.binding, expected[i].binding);
        EXPECT_EQ(actual.kind, descriptor.kind);
        EXPECT_EQ(actual.arrayed, descriptor.arrayed);
        EXPECT_EQ(actual.readOnly, descriptor.readOnly);
    }
}

// Storage images are only written and are bound with RGBA16F or RGBA8 views as well; a typed
// declaration would fix them to RGBA32F.
TEST_P(ProgramReflection, StorageImagesHaveNoFormat)
{
    for (const auto& binding : Reflect().bindings) {
        if (binding.kind == DescriptorKind::StorageImage) {
            EXPECT_EQ(binding.imageFormat, kImageFormatUnknown) << "binding " << binding.binding;
        }
    }
}

TEST_P(ProgramReflection, VertexInputsTakeConsecutiveLocationsInManifestOrder)
{
    SpirvModule module = Reflect();
    if (GetParam().stage != "vertex") {
        return;
    }
    const auto& components = GetManifestStage().inputComponents;
    ASSERT_EQ(module.inputs.size(), components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        // Locations must run 0, 1, 2 and so on, with component counts in manifest order. For
        // example, inputs of 2 and then 4 components need a 2-component input at location 0 and a
        // 4-component input at location 1.
        EXPECT_EQ(module.inputs[i].location, i);
        EXPECT_EQ(module.inputs[i].components, components[i]);
    }
}

// Each instance is named by its program Id, so a failure names the shader, variant and stage.
INSTANTIATE_TEST_SUITE_P(BuiltInShaders, ProgramReflection, testing::ValuesIn(GetTablePrograms()),
                         [](const testing::TestParamInfo<TableProgram>& info) { return info.param.Id(); });

} // namespace
} // namespace ko::test
