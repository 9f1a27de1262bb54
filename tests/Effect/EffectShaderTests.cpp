/*
 * Checks the embedded effect shaders against the C++ structs without rendering anything. A Render
 * subclass built for offscreen presentation provides the shader registry, and
 * GetEmbeddedShaderData finds programs by name and define list. ReflectSpirv turns each program's
 * SPIR-V words back into bindings and block members. The expected constant-block layout comes from
 * offsetof and sizeof on the C++ structs, so a reordered or resized field on either side fails
 * ExpectMembers. The pixel and compute programs share one binding check, and only the compute one
 * adds a storage image.
 */
#include "Render/Shaders/SpirvReflection.h"

#include "DrawSourceQuadConstants.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Render.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A render without devices: only its shader registry.
class BareRender : public render::Render {
public:
    BareRender()
        : Render(render::kPresentationOffscreen)
    {
    }
};

// The embedded size is in bytes, so dividing by four gives the SPIR-V word count (a 1024-byte
// stage gives 256 words); bytes short of a whole word are dropped.
SpirvModule Reflect(const render::EmbeddedShaderStage& stage)
{
    return ReflectSpirv({static_cast<const std::uint32_t*>(stage.mData), stage.mSize / sizeof(std::uint32_t)});
}

// Builds the expected entry from the struct itself: the stringised member name, its byte offset
// and size, and no nested members, so the expectation follows the C++ layout.
#define KO_MEMBER(Struct, member) \
    BlockMember { #member, offsetof(Struct, member), sizeof(Struct::member), {} }

// Listed in declaration order, because ExpectMembers compares entries by position.
const std::vector<BlockMember> kAtlasInfo{
    KO_MEMBER(ClipAtlasInfo, mIsEmpty),           KO_MEMBER(ClipAtlasInfo, mUnused),
    KO_MEMBER(ClipAtlasInfo, mFullSize),          KO_MEMBER(ClipAtlasInfo, mPartContentOffset),
    KO_MEMBER(ClipAtlasInfo, mPartContentSize),   KO_MEMBER(ClipAtlasInfo, mPartFullSize),
    KO_MEMBER(ClipAtlasInfo, mPartsCount),
};

// An entry that is itself an atlas-info block: its expected size is 0, which the reflected entry
// must match, and its own members are compared against kAtlasInfo.
BlockMember AtlasMember(const char* name, std::size_t offset)
{
    return {name, static_cast<std::uint32_t>(offset), 0, kAtlasInfo};
}

// The uniform block in member order. The comparison is index by index, so moving a field in
// DrawSourceQuadConstants but not in the shader (or the reverse) fails at the first member that
// differs.
const std::vector<BlockMember> kConstants{
    AtlasMember("mSourceInfo", offsetof(DrawSourceQuadConstants, mSourceInfo)),
    AtlasMember("mOcclusionInfo", offsetof(DrawSourceQuadConstants, mOcclusionInfo)),
    KO_MEMBER(DrawSourceQuadConstants, mSourceCoordinates),
    KO_MEMBER(DrawSourceQuadConstants, mOcclusionCoordinates),
    KO_MEMBER(DrawSourceQuadConstants, mFieldLayout),
    KO_MEMBER(DrawSourceQuadConstants, mCascadeLayout),
    KO_MEMBER(DrawSourceQuadConstants, mSceneSize),
    KO_MEMBER(DrawSourceQuadConstants, mGridSize),
    KO_MEMBER(DrawSourceQuadConstants, mOutputSize),
    KO_MEMBER(DrawSourceQuadConstants, mOutputOffset),
    KO_MEMBER(DrawSourceQuadConstants, mFullSize),
    KO_MEMBER(DrawSourceQuadConstants, mPass),
    KO_MEMBER(DrawSourceQuadConstants, mJump),
    KO_MEMBER(DrawSourceQuadConstants, mLevel),
    KO_MEMBER(DrawSourceQuadConstants, mLastLevel),
    KO_MEMBER(DrawSourceQuadConstants, mSpacing),
    KO_MEMBER(DrawSourceQuadConstants, mIntensity),
    KO_MEMBER(DrawSourceQuadConstants, mThreshold),
    KO_MEMBER(DrawSourceQuadConstants, mAlphaThreshold),
    KO_MEMBER(DrawSourceQuadConstants, mDrawSource),
    KO_MEMBER(DrawSourceQuadConstants, mAntialias),
    KO_MEMBER(DrawSourceQuadConstants, mTransparentBackground),
    KO_MEMBER(DrawSourceQuadConstants, mBaseTiles),
    KO_MEMBER(DrawSourceQuadConstants, mMaxTraceSteps),
    KO_MEMBER(DrawSourceQuadConstants, mBaseIntervalLength),
    KO_MEMBER(DrawSourceQuadConstants, mLightingMode),
    KO_MEMBER(DrawSourceQuadConstants, mLightingThreshold),
    KO_MEMBER(DrawSourceQuadConstants, mPreviewLightingArea),
    KO_MEMBER(DrawSourceQuadConstants, mSkyEnabled),
    KO_MEMBER(DrawSourceQuadConstants, mSkyRadiance),
    KO_MEMBER(DrawSourceQuadConstants, mSunRadiance),
    KO_MEMBER(DrawSourceQuadConstants, mSunAngle),
    KO_MEMBER(DrawSourceQuadConstants, mSunSharpness),
    KO_MEMBER(DrawSourceQuadConstants, mSunNormalization),
    KO_MEMBER(DrawSourceQuadConstants, mHDRLightingCompression),
    KO_MEMBER(DrawSourceQuadConstants, mFixAlphaEdges),
    KO_MEMBER(DrawSourceQuadConstants, mEdgePadding),
};

#undef KO_MEMBER

// Recursive: the counts must match first, and the ASSERT returns from this level only, then each
// entry's name, offset and size are compared before its nested members. SCOPED_TRACE names the
// member in any failure.
void ExpectMembers(const std::vector<BlockMember>& actual, const std::vector<BlockMember>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].offset, expected[i].offset);
        EXPECT_EQ(actual[i].size, expected[i].size);
        ExpectMembers(actual[i].members, expected[i].members);
    }
}

struct ExpectedBinding {
    std::uint32_t binding;
    DescriptorKind kind;
};

// Both programs read the constants, the sampler and the four textures at the bindings the passes'
// root signatures give them; the compute program also writes the destination.
void ExpectBindings(const SpirvModule& module, bool withDestination)
{
    // Compared by position, so the module must list its bindings in this order: the buffer at 0,
    // the four images at 1 to 4 and the sampler at 5.
    std::vector<ExpectedBinding> expected{
        {0, DescriptorKind::UniformBuffer}, {1, DescriptorKind::SampledImage}, {2, DescriptorKind::SampledImage},
        {3, DescriptorKind::SampledImage},  {4, DescriptorKind::SampledImage}, {5, DescriptorKind::Sampler}};
    if (withDestination) {
        expected.push_back({6, DescriptorKind::StorageImage});
    }
    ASSERT_EQ(module.bindings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].binding);
        const DescriptorBinding& binding = module.bindings[i];
        EXPECT_EQ(binding.set, 0u);
        EXPECT_EQ(binding.binding, expected[i].binding);
        EXPECT_EQ(binding.kind, expected[i].kind);
        // Both image kinds must be arrayed and must carry a format of 0.
        if (binding.kind == DescriptorKind::SampledImage || binding.kind == DescriptorKind::StorageImage) {
            EXPECT_TRUE(binding.arrayed);
            EXPECT_EQ(binding.imageFormat, 0u) << "declared without a format";
        }
    }
    // The first binding is the uniform buffer, so its members are the constant block. The last
    // member's end must equal the struct's size, so no trailing bytes on the C++ side go
    // undeclared in the shader.
    ExpectMembers(module.bindings.front().members, kConstants);
    const BlockMember& last = module.bindings.front().members.back();
    EXPECT_EQ(last.offset + last.size, sizeof(DrawSourceQuadConstants));
}

// An empty define list selects the base variant. A draw program has vertex and pixel stages but no
// compute data, and a pass program is the reverse. An unknown define set throws and does not fall
// back to the base variant.
TEST(EffectShaders, AreRegisteredUnderTheirNamesWithoutDefines)
{
    const BareRender render;
    const auto& quad = render.GetEmbeddedShaderData("DrawSourceQuad", {});
    EXPECT_EQ(quad.mVertex.mEntryPoint, "VSMain");
    EXPECT_EQ(quad.mPixel.mEntryPoint, "PSMain");
    EXPECT_EQ(quad.mCompute.mData, nullptr);
    const auto& radiance = render.GetEmbeddedShaderData("RadiancePass", {});
    EXPECT_EQ(radiance.mCompute.mEntryPoint, "CSMain");
    EXPECT_EQ(radiance.mVertex.mData, nullptr);
    EXPECT_THAT([&] { render.GetEmbeddedShaderData("RadiancePass", {"KO_API_AE"}); },
                ThrowsMessage<Exception>(HasSubstr("No shader variant found for 'RadiancePass' with defines")));
}

TEST(EffectShaders, PixelProgramReadsTheConstantBlockWhereTheStructPutsIt)
{
    const BareRender render;
    const auto& quad = render.GetEmbeddedShaderData("DrawSourceQuad", {});
    // The pixel stage writes no storage image, so only the six read bindings are expected.
    ExpectBindings(Reflect(quad.mPixel), false);
    // The vertex program makes its triangle from the vertex index alone.
    const SpirvModule vertex = Reflect(quad.mVertex);
    EXPECT_TRUE(vertex.bindings.empty());
    EXPECT_TRUE(vertex.inputs.empty());
}

TEST(EffectShaders, ComputeProgramReadsTheConstantBlockWhereTheStructPutsIt)
{
    const BareRender render;
    const SpirvModule module = Reflect(render.GetEmbeddedShaderData("RadiancePass", {}).mCompute);
    // ASSERT because localSize is dereferenced next; the workgroup must be 8 by 8 by 1.
    ASSERT_TRUE(module.localSize.has_value());
    EXPECT_EQ(*module.localSize, (std::array<std::uint32_t, 3>{8, 8, 1}));
    ExpectBindings(module, true);
}

} // namespace
} // namespace ko::test
