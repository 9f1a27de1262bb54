/*
 * Tests how the effect's parameters pack into byte blocks and how its script declares them, with
 * the effect's tables (EffectPacks, EffectParameters) driving most expectations. EffectPacker sets
 * up a manager, plug-in and host call for one host. Pack writes the PackedParameters part of a
 * PluginState from a value getter, and Blocks splits the result into named blocks. One test packs
 * host-reported defaults and compares each block byte for byte per host. Another gives every
 * source parameter a distinct value and checks each pack member's offset. A third evaluates the
 * script and compares its declared objects with the tables.
 */
#include "Effect/EffectParameterTables.h"
#include "Parameters/ParameterFakes.h"

#include "ParametersDescription.h"

#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Script/JSContext.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <variant>

namespace glimmerhold::test {
namespace {

using ko::HostApplication;
using ko::ParameterDescription;
using ko::test::TestHostCall;
using ko::test::FakePlugin;
using ko::test::RecordingGetter;
using ko::test::TestManager;
using ::testing::ElementsAre;
using Bytes = std::vector<unsigned char>;

// The value the host reports for an 8-bit colour channel.
float Channel(int byte)
{
    // For example, 127 reports as 127 / 255, about 0.498.
    return static_cast<float>(byte) / 255.0f;
}

// Reads every parameter as the host reports its default once the parameter is defined. Colours pass
// through the host's 8-bit channels: each channel is scaled to 0..255 and truncated when the colour
// is defined, and read back divided by 255. Angles read in radians.
class HostReportedDefaults : public ko::ParameterCurrentValueGetter {
public:
    // mDefaults refers to the manager's own default getter, so the manager must outlive this
    // getter.
    explicit HostReportedDefaults(const ko::ParametersManagerBase& manager)
        : ParameterCurrentValueGetter(manager, {})
        , mDefaults(manager.GetDefaultValueGetter())
    {
    }

    int32_t DoGetInt(const ParameterDescription& description) const override { return mDefaults.DoGetInt(description); }
    double DoGetDouble(const ParameterDescription& description) const override
    {
        // The default is converted to value units before it is reported; the sun angle's default
        // thus packs as -0.42920367 radians (-24.591559 degrees) in kDefaultAllParameters.
        return ko::ParameterDefaultValueGetter::ToValueUnits(description, mDefaults.DoGetDouble(description));
    }
    glm::vec2 DoGetVec2(const ParameterDescription& description) const override
    {
        return mDefaults.DoGetVec2(description);
    }
    glm::vec3 DoGetVec3(const ParameterDescription& description) const override
    {
        const glm::vec3 value = mDefaults.DoGetVec3(description);
        if (description.controlType != ParameterControlType::Color) {
            return value;
        }
        // Truncation, not rounding: 0.7 * 255 = 178.5 reads back as Channel(178), 0.5 gives 127
        // and 0.1 gives 25, which are the sun and sky words of kDefaultAllParameters.
        const auto channel = [](float component) {
            return Channel(static_cast<int>(std::clamp(static_cast<double>(component) * 255.0, 0.0, 255.0)));
        };
        return {channel(value.x), channel(value.y), channel(value.z)};
    }
    bool DoGetBool(const ParameterDescription& description) const override { return mDefaults.DoGetBool(description); }
    // File and clip parameters have no default to report here: every path reads as empty and no
    // clip is present.
    std::filesystem::path DoGetFilePath(const ParameterDescription&, bool) const override { return {}; }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription&) const override { return {}; }
    bool DoHasClip(const ParameterDescription&) const override { return false; }
    int32_t DoGetPopup(const ParameterDescription& description) const override
    {
        return mDefaults.DoGetPopup(description);
    }
    std::string DoGetCustom(const ParameterDescription& description) const override
    {
        return mDefaults.DoGetCustom(description);
    }

private:
    const ko::ParameterDefaultValueGetter& mDefaults;
};

// A 32-bit value at an offset of a packed block.
struct Word {
    int32_t offset;
    std::variant<int32_t, float> value;
};

// Starts from size zero bytes and copies each word's four bytes at its offset in native byte
// order. Each offset must leave four bytes inside the block, and a later word at the same offset
// overwrites an earlier one.
Bytes Block(int32_t size, const std::vector<Word>& words)
{
    Bytes block(static_cast<std::size_t>(size), 0);
    for (const Word& word : words) {
        std::visit(
            [&](auto value) {
                // Both alternatives of the variant are four bytes, so sizeof(value) is 4 whichever
                // one is held.
                std::memcpy(block.data() + word.offset, &value, sizeof(value));
            },
            word.value);
    }
    return block;
}

// The packs of the effect's description and script, inside a host call of a plug-in whose embedded
// text files are the library's.
class EffectPacker {
public:
    // Members are built in declaration order: the manager from the effect's description first,
    // then the plug-in and host call that are given it. InitFor runs only once all three exist.
    explicit EffectPacker(HostApplication host)
        : mManager(GetParametersDescription())
        , mPlugin(mManager)
        , mHostCall(&mPlugin)
    {
        mManager.InitFor(host);
    }

    // The packing runs inside the scope of the PackedParameters part; the inner block closes that
    // scope before the part's bytes are read and copied out.
    Bytes Pack(const ko::ParameterCurrentValueGetter& getter)
    {
        ko::PluginState state;
        {
            const auto scope = state.BeginPart(ko::PluginState::Part::PackedParameters);
            mManager.GetPacker().PackFromGetter(state, getter);
        }
        const auto part = state.GetPart(ko::PluginState::Part::PackedParameters).Bytes();
        return Bytes(part.begin(), part.end());
    }

    // The blocks of blob by name, copied.
    static std::map<std::string, Bytes> Blocks(const Bytes& blob)
    {
        // The map orders blocks by name, while unpacked.names keeps the blob's own order, which
        // DefaultsPackByteForByte checks separately.
        const auto unpacked = ko::ParameterPacker::UnpackStructs(blob.data(), blob.size());
        std::map<std::string, Bytes> blocks;
        for (const std::string_view name : unpacked.names) {
            const auto block = unpacked.blocks.at(name);
            blocks.emplace(name, Bytes(block.begin(), block.end()));
        }
        return blocks;
    }

    TestManager mManager;
    FakePlugin mPlugin;
    TestHostCall mHostCall;
};

// 256 bytes in which every offset not listed stays zero; the floats hold percentages as fractions
// (100 % as 1.0, 1000 % as 10.0).
const Bytes kDefaultAllParameters = Block(256, {
    {0, 1.0f},                // intensity 100 %
    {4, 0.0f},                // emissionThreshold
    {8, 0},                   // lightingMode Alpha
    {12, 0.1f},               // lightingThreshold 10 %
    {16, 0.75f},              // alphaThreshold 75 %
    {20, 0},                  // fixAlphaEdges
    {24, 1},                  // drawSource
    {28, 0},                  // transparentBackground
    {32, 0},                  // sky_Sun_enabled
    {48, Channel(51)},        // sky colour (0.2, 0.5, 1) in the host's channels
    {52, Channel(127)},
    {56, Channel(255)},
    {64, 1.0f},               // sky_Sun_skyIntensity 100 %
    {80, Channel(255)},       // sun colour (1, 0.7, 0.1) in the host's channels
    {84, Channel(178)},
    {88, Channel(25)},
    {96, 10.0f},              // sky_Sun_sunIntensity 1000 %
    {100, -0.42920367f},      // sky_Sun_sunAngle -24.591559 degrees
    {104, 15.0f},             // sky_Sun_sunSize
});

struct DefaultPacksCase {
    HostApplication host;
    Bytes cppParameters;
};

void PrintTo(const DefaultPacksCase& packsCase, std::ostream* stream)
{
    *stream << "host " << static_cast<int32_t>(packsCase.host);
}

class DefaultPacksTest : public ::testing::TestWithParam<DefaultPacksCase> {};

TEST_P(DefaultPacksTest, DefaultsPackByteForByte)
{
    EffectPacker packer(GetParam().host);
    const Bytes blob = packer.Pack(HostReportedDefaults(packer.mManager));
    // The whole blob, whose two named blocks are 256 and 40 bytes of it.
    EXPECT_EQ(blob.size(), 394u);
    const auto unpacked = ko::ParameterPacker::UnpackStructs(blob.data(), blob.size());
    EXPECT_THAT(unpacked.names, ElementsAre("AllParameters", "CppParameters"));

    const std::map<std::string, Bytes> blocks = EffectPacker::Blocks(blob);
    EXPECT_EQ(blocks.at("AllParameters"), kDefaultAllParameters);
    EXPECT_EQ(blocks.at("CppParameters"), GetParam().cppParameters);
}

// The colour-space popups exist only in Nuke; elsewhere they pack as 0.
const Bytes kDefaultCppParameters = Block(40, {{12, 1}, {16, 1.0f}, {24, 1}, {28, 1}});
// Nuke's block holds the same words as the other hosts' plus a 1 at offsets 4 and 36.
const Bytes kNukeDefaultCppParameters = Block(40, {{4, 1}, {12, 1}, {16, 1.0f}, {24, 1}, {28, 1}, {36, 1}});

INSTANTIATE_TEST_SUITE_P(Hosts, DefaultPacksTest,
                         ::testing::Values(DefaultPacksCase{HostApplication::AfterEffects, kDefaultCppParameters},
                                           DefaultPacksCase{HostApplication::Premiere, kDefaultCppParameters},
                                           DefaultPacksCase{HostApplication::Nuke, kNukeDefaultCppParameters}),
                         [](const auto& info) {
                             // Any host that is neither Nuke nor Premiere is named AfterEffects.
                             return info.param.host == HostApplication::Nuke ? std::string("Nuke")
                                 : info.param.host == HostApplication::Premiere ? std::string("Premiere")
                                                                                : std::string("AfterEffects");
                         });

const ParameterRow& RowAt(int32_t position)
{
    // at() throws std::out_of_range for a position past the end of the table.
    return EffectParameters().at(static_cast<std::size_t>(position));
}

// Nuke defines every source parameter, so every member reads its own: each source gets a value no
// other member's source has, and each member must show its source's value at its own offset.
TEST(PackedParametersTest, EveryMemberPacksItsSourceAtItsOffset)
{
    EffectPacker packer(HostApplication::Nuke);
    RecordingGetter getter(packer.mManager);
    std::map<std::string_view, std::vector<Word>> expected;
    for (const PackRow& pack : EffectPacks()) {
        for (const MemberRow& member : pack.members) {
            const ParameterRow& source = RowAt(member.sourcePosition);
            const int32_t position = source.position;
            // The pack's expected words are gathered under its name before the member's type
            // decides what goes in.
            std::vector<Word>& words = expected[pack.name];
            switch (member.type) {
            case MemberType::Float32:
                // A position such as 3 gives 103.25, which a float holds exactly, so the packed
                // float compares equal bit for bit.
                getter.mDoubles[source.uniqueID] = position + 100.25;
                words.push_back({member.offset, static_cast<float>(position + 100.25)});
                break;
            case MemberType::Int32:
                (source.control == ParameterControlType::Popup ? getter.mPopups : getter.mInts)[source.uniqueID] =
                    position + 50;
                words.push_back({member.offset, position + 50});
                break;
            case MemberType::Bool:
                // Even positions pack as true and odd ones as false, written to the block as the
                // int32 1 or 0.
                getter.mBools[source.uniqueID] = position % 2 == 0;
                words.push_back({member.offset, position % 2 == 0 ? 1 : 0});
                break;
            case MemberType::Vec3: {
                // Position 2 gives (2, 2.5, 2.25), whose three floats go at the member's offset
                // and the next two four-byte steps.
                const glm::vec3 colour(position, position + 0.5f, position + 0.25f);
                getter.mVec3s[source.uniqueID] = colour;
                words.insert(words.end(), {{member.offset, colour.x},
                                           {member.offset + 4, colour.y},
                                           {member.offset + 8, colour.z}});
                break;
            }
            default:
                // A member type with no case here ends the test at once.
                FAIL() << "no source values for " << member.name;
            }
        }
    }

    const std::map<std::string, Bytes> blocks = EffectPacker::Blocks(packer.Pack(getter));
    for (const PackRow& pack : EffectPacks()) {
        SCOPED_TRACE(pack.name);
        // A pack with no members has no gathered words, so expected[pack.name] yields an empty
        // list and an all-zero block of the pack's size.
        EXPECT_EQ(blocks.at(std::string(pack.name)), Block(pack.sizeInBytes, expected[pack.name]));
    }
}

// Leaves the value of the evaluated code on the stack as its JSON text; returning 1 hands that one
// value back to the caller.
duk_ret_t EvaluateToJSON(duk_context* context, void* code)
{
    duk_eval_string(context, static_cast<const char*>(code));
    duk_json_encode(context, -1);
    return 1;
}

// The JSON text of the value of expression in script, or "throws: " and the script error.
std::string Evaluate(ko::JSContext& script, const std::string& expression)
{
    // The callback takes a void pointer, hence the const_cast; EvaluateToJSON only reads the
    // expression text.
    if (!script.SafeCall(&EvaluateToJSON, const_cast<char*>(expression.c_str()), 0, 1)) {
        return "throws: " + script.PopErrorStack();
    }
    // The text is copied into a std::string before the value is popped, since the string the
    // context returns belongs to the value on its stack.
    std::string text = duk_get_string(script.GetContext(), -1);
    script.SetTop(script.GetTop() - 1);
    return text;
}

// The value each pack member starts with in the script's pack objects: false for a Bool, [0, 0, 0]
// for a Vec3, and 0 otherwise.
nlohmann::ordered_json ZeroValue(MemberType type)
{
    switch (type) {
    case MemberType::Bool:
        return false;
    case MemberType::Vec3:
        return {0, 0, 0};
    default:
        return 0;
    }
}

TEST(PackedParametersTest, TheScriptDeclaresThePackObjectsPositionsAndPopupItems)
{
    EffectPacker packer(HostApplication::AfterEffects);
    ko::JSContext& script = packer.mManager.GetPacker().GetScript();

    nlohmann::ordered_json expected;
    for (const PackRow& pack : EffectPacks()) {
        // ordered_json keeps members in insertion order and compares objects in that order, so the
        // script's members must follow the tables' order.
        nlohmann::ordered_json& object = expected[std::string(pack.name)] = nlohmann::ordered_json::object();
        for (const MemberRow& member : pack.members) {
            object[std::string(member.name)] = ZeroValue(member.type);
        }
    }
    nlohmann::ordered_json& positions = expected["ParamInd"] = nlohmann::ordered_json::object();
    for (const ParameterRow& row : EffectParameters()) {
        // Placeholder rows have no position of their own and are left out of ParamInd.
        if (row.position != kPlaceholderPosition) {
            positions[std::string(row.id)] = row.position;
        }
    }
    expected["RenderGAPI"] = {{"Default", 0}, {"Vulkan", 1}};
    expected["ColorSpace"] = {{"Linear", 0}, {"SRGB", 1}};
    expected["WorkingResolution"] = {{"Full", 0}, {"_1_2", 1}, {"_1_4", 2}};
    expected["LightingMode"] = {{"Alpha", 0}, {"Brightness", 1}};
    expected["AngularQuality"] = {{"Low", 0}, {"Medium", 1}, {"High", 2}};

    const std::string actual = Evaluate(script, "({AllParameters: AllParameters, CppParameters: CppParameters,"
                                                "  ParamInd: ParamInd, RenderGAPI: RenderGAPI, ColorSpace: ColorSpace,"
                                                "  WorkingResolution: WorkingResolution, LightingMode: LightingMode,"
                                                "  AngularQuality: AngularQuality})");
    // Stops the test on a script error, whose "throws: " text would not parse as JSON.
    ASSERT_FALSE(actual.starts_with("throws")) << actual;
    EXPECT_EQ(nlohmann::ordered_json::parse(actual), expected);
}

} // namespace
} // namespace glimmerhold::test
