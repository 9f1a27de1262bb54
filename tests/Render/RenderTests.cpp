/*
 * Tests the base Render class without a back end: its embedded-shader registry, its default
 * values, and the static factory that maps a render type to a registered creator. The registry
 * keeps, for each shader name, a list of variants tagged with define maps. A lookup parses a set
 * of define strings (NAME or NAME=VALUE, a bare NAME meaning value 1) and returns the variant
 * whose defines match the parsed ones. The factory throws for unknown types and reports known back
 * ends as unavailable when no creator is registered. It uses a RenderCreatorRegistration only
 * while that object lives.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace ko::render {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// A render without a back end: the registry and the factory need none.
class BareRender : public Render {
public:
    using Render::Render;
};

// Byte arrays stored by address in variants, so the tests can compare pointers as well as sizes;
// only their sizes and addresses are checked.
constexpr std::array<uint8_t, 4> kVertexBytes{1, 2, 3, 4};
constexpr std::array<uint8_t, 2> kComputeBytes{5, 6};

// Builds a compute-only variant. The tests read its entry point name back to tell which variant a
// lookup chose.
EmbeddedShaderVariant MakeVariant(std::map<std::string, std::string> defines, const char* entryPoint)
{
    EmbeddedShaderVariant variant;
    variant.mDefines = std::move(defines);
    variant.mCompute = {entryPoint, kComputeBytes.size(), kComputeBytes.data()};
    return variant;
}

class EmbeddedShaderRegistryTest : public ::testing::Test {
protected:
    // Registers two shaders for each fixture instance. TestUpload's four variants differ in define
    // values as well as define names, and include an empty value and the text 01.
    EmbeddedShaderRegistryTest()
    {
        render.SetEmbeddedShaderData("TestCopyF32Alpha",
                                     {MakeVariant({}, "Plain"), MakeVariant({{"KO_MSAA", "1"}}, "Msaa")});
        render.SetEmbeddedShaderData("TestUpload", {MakeVariant({{"KO_SRGB", "1"}, {"KO_TYPE", "F16"}}, "SrgbF16"),
                                                    MakeVariant({{"KO_TYPE", "F16"}}, "F16"),
                                                    MakeVariant({{"KO_TYPE", ""}}, "EmptyType"),
                                                    MakeVariant({{"KO_LEVEL", "01"}}, "Level01")});
    }

    std::string EntryOf(const std::string& name, const std::set<std::string>& defines)
    {
        return render.GetEmbeddedShaderData(name, defines).mCompute.mEntryPoint;
    }

    // The shader names here must differ from the built-in shaders that every render registers,
    // because registering an existing name throws.
    BareRender render{kPresentationOffscreen};
};

TEST_F(EmbeddedShaderRegistryTest, DefinesWithoutValueMeanOne)
{
    EXPECT_EQ(EntryOf("TestCopyF32Alpha", {}), "Plain");
    EXPECT_EQ(EntryOf("TestCopyF32Alpha", {"KO_MSAA"}), "Msaa");
    // KO_MSAA and KO_MSAA=1 parse to the same define, while KO_MSAA=0 matches neither variant and
    // fails.
    EXPECT_EQ(EntryOf("TestCopyF32Alpha", {"KO_MSAA=1"}), "Msaa");
    EXPECT_THAT([&] { EntryOf("TestCopyF32Alpha", {"KO_MSAA=0"}); },
                ThrowsMessage<Exception>(HasSubstr("\"No shader variant found for 'TestCopyF32Alpha' with defines\"")));
}

TEST_F(EmbeddedShaderRegistryTest, DefineSetsMatchWhateverTheirOrder)
{
    EXPECT_EQ(EntryOf("TestUpload", {"KO_TYPE=F16", "KO_SRGB"}), "SrgbF16");
    EXPECT_EQ(EntryOf("TestUpload", {"KO_SRGB=1", "KO_TYPE=F16"}), "SrgbF16");
    EXPECT_EQ(EntryOf("TestUpload", {"KO_TYPE=F16"}), "F16");
    // An explicit empty value after = stays an empty string, distinct from the bare-name default
    // of 1.
    EXPECT_EQ(EntryOf("TestUpload", {"KO_TYPE="}), "EmptyType");
    // Values compare as text, and the set must match every define of the variant.
    EXPECT_EQ(EntryOf("TestUpload", {"KO_LEVEL=01"}), "Level01");
    EXPECT_THROW(EntryOf("TestUpload", {"KO_LEVEL=1"}), Exception);
    EXPECT_THROW(EntryOf("TestUpload", {"KO_SRGB"}), Exception);
    EXPECT_THROW(EntryOf("TestUpload", {}), Exception);
}

TEST_F(EmbeddedShaderRegistryTest, TheLaterTextForOneNameWins)
{
    // Sorted, "KO_TYPE" comes before "KO_TYPE=F16", which therefore decides the value.
    EXPECT_EQ(EntryOf("TestUpload", {"KO_TYPE", "KO_TYPE=F16"}), "F16");
    // The same rule with values: in sorted order KO_MSAA=1 follows KO_MSAA=0, so the parsed value
    // is 1 and the MSAA variant is chosen.
    EXPECT_EQ(EntryOf("TestCopyF32Alpha", {"KO_MSAA=0", "KO_MSAA=1"}), "Msaa");
}

TEST_F(EmbeddedShaderRegistryTest, UnknownNameIsNotAVariantFailure)
{
    // A name with no registration fails with a different message than a registered name whose
    // variants do not match.
    EXPECT_THAT([&] { EntryOf("TestMissing", {}); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to get embedded shader \"TestMissing\"\"")));
}

TEST_F(EmbeddedShaderRegistryTest, DuplicateNameFailsAndKeepsTheFirstRegistration)
{
    EXPECT_THAT([&] { render.SetEmbeddedShaderData("TestCopyF32Alpha", {MakeVariant({}, "Other")}); },
                ThrowsMessage<Exception>(HasSubstr("\"Embedded shader \"TestCopyF32Alpha\" already registered\"")));
    // The failed second registration leaves the original variants in place.
    EXPECT_EQ(EntryOf("TestCopyF32Alpha", {}), "Plain");
}

TEST_F(EmbeddedShaderRegistryTest, VariantsKeepTheirStagesAndBytes)
{
    EmbeddedShaderVariant graphics;
    graphics.mVertex = {"VSMain", kVertexBytes.size(), kVertexBytes.data()};
    // A zero-size stage with a null pointer is stored as given.
    graphics.mPixel = {"PSMain", 0, nullptr};
    render.SetEmbeddedShaderData("TestQuad", {graphics});

    const EmbeddedShaderVariant& found = render.GetEmbeddedShaderData("TestQuad", {});
    EXPECT_EQ(found.mVertex.mEntryPoint, "VSMain");
    EXPECT_EQ(found.mVertex.mSize, 4u);
    EXPECT_EQ(found.mVertex.mData, kVertexBytes.data());
    // The compute stage was never set, so it keeps an empty entry point and null data.
    EXPECT_TRUE(found.mCompute.mEntryPoint.empty());
    EXPECT_EQ(found.mCompute.mData, nullptr);
}

TEST(RenderTest, BaseValues)
{
    BareRender render(kPresentationWindows);
    EXPECT_EQ(render.GetPresentationMode(), kPresentationWindows);
    // A bare render reports KO_API_AE as its only shader define and fixed default descriptor heap
    // sizes.
    EXPECT_THAT(render.GetShaderDefines(), ElementsAre("KO_API_AE"));
    EXPECT_EQ(render.GetDescriptorHeapSizes().cbvSrvUav, 1024);
    EXPECT_EQ(render.GetDescriptorHeapSizes().renderTarget, 32);
    EXPECT_EQ(render.GetDescriptorHeapSizes().depthStencil, 32);
    EXPECT_EQ(render.GetDescriptorHeapSizes().sampler, 128);
    EXPECT_TRUE(render.GetShaderIncludePaths().empty());
}

TEST(RenderTest, WithoutDevices)
{
    BareRender render(kPresentationOffscreen);
    // With no devices, the description is a fixed message, and GetAnyDevice throws rather than
    // returning null.
    EXPECT_EQ(render.GetDescription(), "No suitable render device was found.");
    EXPECT_THAT([&] { render.GetAnyDevice(); }, ThrowsMessage<Exception>(HasSubstr("\"Failed to get a render\"")));
}

TEST(RenderTest, CompilingFromSourceIsUnavailable)
{
    BareRender render(kPresentationOffscreen);
    EXPECT_THAT(
        [&] {
            // The base shader compiler rejects compiling from source.
            render.GetShaderCompiler().CompileFromSource("void main() {}", "CSMain", "cs_6_0", {}, {}, true, false);
        },
        ThrowsMessage<Exception>(HasSubstr("\"Shader compiling unavailable\"")));
}

TEST(RenderFactoryTest, UnknownTypesFail)
{
    // Types outside the known ones, here 3, -1 and 100, fail at creation. Registering a creator
    // for an unknown type fails at registration.
    for (const int32_t type : {3, -1, 100}) {
        EXPECT_THAT([&] { Render::Create(type, 0, kPresentationOffscreen); },
                    ThrowsMessage<Exception>(HasSubstr(fmt::format("\"Failed to create a render of type {}\"", type))));
    }
    EXPECT_THAT([] { RenderCreatorRegistration registration(3, nullptr); },
                ThrowsMessage<Exception>(HasSubstr("\"Failed to register a render of type 3\"")));
}

TEST(RenderFactoryTest, BackEndsWithoutCreatorAreNotAvailable)
{
    // By their messages, types 0 and 1 are Direct3D 12 kinds and type 2 is Vulkan. Without a
    // registered creator they are reported as unavailable, a different message from the one for
    // unknown types.
    EXPECT_THAT(
        [] { Render::Create(kRenderTypeDirect3D12, 0, kPresentationOffscreen); },
        ThrowsMessage<Exception>(HasSubstr("\"The Direct3D 12 render (type 0) is not available in this build\"")));
    EXPECT_THAT([] { Render::Create(kRenderTypeDirect3D12Alternative, 0, kPresentationOffscreen); },
                ThrowsMessage<Exception>(HasSubstr("(type 1) is not available in this build")));
}

TEST(RenderFactoryTest, RegisteredCreatorMakesTheRenderUntilTheRegistrationEnds)
{
    uint32_t seenSetting = 0;
    {
        // The creator receives the setting and presentation mode passed to Render::Create, here 7
        // and windows, and returns the render it makes.
        const RenderCreatorRegistration registration(kRenderTypeVulkan,
                                                     [&](uint32_t setting, int32_t presentationMode) {
                                                         seenSetting = setting;
                                                         return MakeOwningAs<Render, BareRender>(presentationMode);
                                                     });
        const OwningPtr<Render> render = Render::Create(kRenderTypeVulkan, 7, kPresentationWindows);
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->GetPresentationMode(), kPresentationWindows);
        EXPECT_EQ(seenSetting, 7u);
    }
    // Once the registration object is destroyed at the end of the block, Vulkan is unavailable
    // again, so a registration must outlive every Create call that relies on it.
    EXPECT_THAT([] { Render::Create(kRenderTypeVulkan, 0, kPresentationOffscreen); },
                ThrowsMessage<Exception>(HasSubstr("\"The Vulkan render (type 2) is not available in this build\"")));
}

TEST(BuiltInShaderRegistrationTest, EveryRenderResolvesTheFrameworkShaders)
{
    // No registration is made here: the built-in shaders are present even on a bare render.
    const BareRender render(kPresentationOffscreen);
    // A lookup with several defines returns real bytecode, with a non-zero size and non-null data.
    const auto& upload =
        render.GetEmbeddedShaderData("CopyToU8RGBATexture", {"KO_ALPHA_PLEMULTIPLY", "KO_BGRA", "KO_SRGB"});
    EXPECT_EQ(upload.mCompute.mEntryPoint, "CSCopyRGBA");
    EXPECT_GT(upload.mCompute.mSize, 0u);
    EXPECT_NE(upload.mCompute.mData, nullptr);

    EXPECT_THROW(render.GetEmbeddedShaderData("CopyTo16RGBATexture", {}), Exception) << "every variant sets KO_TYPE";

    const auto& msaa = render.GetEmbeddedShaderData("CopyF32Alpha", {"KO_MSAA"});
    // Lookups return references into the registry, so equal parsed defines give the same address
    // and different defines give another variant.
    EXPECT_EQ(&msaa, &render.GetEmbeddedShaderData("CopyF32Alpha", {"KO_MSAA=1"}));
    EXPECT_NE(&msaa, &render.GetEmbeddedShaderData("CopyF32Alpha", {}));

    // A graphics shader has vertex and pixel entry points and no compute data.
    const auto& convert = render.GetEmbeddedShaderData("ConvertUnmultiply", {});
    EXPECT_EQ(convert.mVertex.mEntryPoint, "VSMain");
    EXPECT_EQ(convert.mPixel.mEntryPoint, "PSConvertUnmultiply");
    EXPECT_EQ(convert.mCompute.mData, nullptr);

    // No variant of this shader has KO_ARGB among its defines, so the lookup fails with the
    // variant message.
    EXPECT_THAT([&] { render.GetEmbeddedShaderData("CopyToU8RGBTexture", {"KO_ARGB"}); },
                ThrowsMessage<Exception>(HasSubstr("No shader variant found for 'CopyToU8RGBTexture' with defines")));
}

} // namespace
} // namespace ko::render
