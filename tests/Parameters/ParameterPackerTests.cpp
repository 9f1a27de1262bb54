/*
 * Tests the parameter packer end to end: a harness writes a description with packs and one pack
 * script, packs a getter's values into a plug-in state part, and reads the blob back by hand or
 * through UnpackStructs and PackedToJSON. The blob starts with a little-endian 64-bit struct
 * count, then one 32-byte directory entry per struct (name offset, name length, data offset, data
 * size), then the names and the struct blocks. Further tests cover how member values convert,
 * errors for bad members, structs and description keys, script load and call failures, fatal
 * engine errors, per-thread script contexts and bounds checks while unpacking.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Script/JSContext.h>
#include <PluginBase/Script/ScriptException.h>

#include "Parameters/ParameterFakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;
using Blob = std::vector<unsigned char>;

// Registered as maybeFail when failure is requested; duk_fatal does not return, so the return only
// satisfies the signature.
duk_ret_t FailFatally(duk_context* context)
{
    duk_fatal(context, "deliberate");
    return 0;
}

// The harmless maybeFail, so the same script runs whether or not failure is requested.
duk_ret_t DoNothing(duk_context* /*context*/)
{
    return 0;
}

// A plug-in whose pack-script hook defines maybeFail(), which fails the engine fatally on request.
class HookPlugin : public FakePlugin {
public:
    using FakePlugin::FakePlugin;

    // The fatal-error test expects three calls for three packs, and the flag is read here, so
    // flipping mFailFatally takes effect on the next pack.
    void SetupPackScript(JSContext& script, const ParameterCurrentValueGetter& /*getter*/) override
    {
        ++mSetups;
        script.RegisterGlobalFunction("maybeFail", mFailFatally ? &FailFatally : &DoNothing, 0);
    }

    // Counts setup calls; the fatal-error test expects one per pack, the failing pack included.
    int mSetups = 0;
    bool mFailFatally = false;
};

// A manager with packs and one pack script, inside a host call of a plug-in that serves the script.
class PackHarness {
public:
    // Members are built in declaration order, so mManager exists before the plug-in and getter
    // bind to it, and mPlugin exists before the host call takes its address; reordering the member
    // declarations would hand them unbuilt objects.
    PackHarness()
        : mPlugin(mManager)
        , mGetter(mManager)
        , mHostCall(&mPlugin)
    {
    }

    // Registers the script under the one name listed in packJSFilenames, writes the description
    // with the given parameters and packs, then initializes the manager, which is where
    // description errors throw.
    void Init(const std::vector<json>& parameters, const std::vector<json>& packs, const std::string& script)
    {
        SetScript(script);
        mManager.mDescription =
            json{{"parameters", parameters}, {"packs", packs}, {"packJSFilenames", {"Script/Pack.js"}}}.dump();
        mManager.InitFor(HostApplication::AfterEffects);
    }

    // Each text is owned through a unique_ptr, so its address stays fixed as the vector grows and
    // it lives as long as the harness; adding the same file name again makes later packs run the
    // new script, which the retry test relies on.
    void SetScript(const std::string& script)
    {
        mTexts.push_back(std::make_unique<std::string>(script));
        mPlugin.mTextFiles.AddFile("Script/Pack.js", *mTexts.back());
    }

    // Packs into a fresh plug-in state and copies out only the packed-parameters part.
    Blob Pack(const ParameterCurrentValueGetter& getter)
    {
        PluginState state;
        {
            // The inner block closes the part's scope before GetPart reads the part back.
            const auto scope = state.BeginPart(PluginState::Part::PackedParameters);
            mManager.GetPacker().PackFromGetter(state, getter);
        }
        const auto part = state.GetPart(PluginState::Part::PackedParameters).Bytes();
        return Blob(part.begin(), part.end());
    }

    // Packs with the harness's own getter, whose values tests set beforehand.
    Blob Pack() { return Pack(mGetter); }

    // Round-trips a pack into JSON keyed by struct name, then by member name.
    json PackToJSON()
    {
        const Blob blob = Pack();
        return mManager.GetPacker().PackedToJSON(ParameterPacker::UnpackStructs(blob.data(), blob.size()));
    }

    TestManager mManager;
    HookPlugin mPlugin;
    RecordingGetter mGetter;
    TestHostCall mHostCall;

private:
    std::vector<std::unique_ptr<std::string>> mTexts;
};

// Reads eight bytes as a little-endian unsigned integer; at() throws std::out_of_range if the blob
// is shorter than offset plus 8. For example, a first byte of 02 followed by seven zeros gives 2,
// the struct count of a two-pack blob.
uint64_t U64At(const Blob& blob, std::size_t offset)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= static_cast<uint64_t>(blob.at(offset + i)) << (8 * i);
    }
    return value;
}

// Copies sizeof(T) raw bytes in host byte order; the caller must keep offset plus sizeof(T) within
// the blob, because nothing here checks it.
template <typename T> T ValueAt(const Blob& blob, std::size_t offset)
{
    T value{};
    std::memcpy(&value, blob.data() + offset, sizeof(T));
    return value;
}

// scriptFunction is written only when a name is given, so an empty name yields a pack that calls
// no function.
json Pack(const std::string& name, int32_t size, const std::vector<json>& members, const std::string& function = {})
{
    json pack = {{"name", name}, {"sizeInBytes", size}, {"members", members}};
    if (!function.empty()) {
        pack["scriptFunction"] = function;
    }
    return pack;
}

// The extra keys are merged last, so they can override name, type or offset; the description-key
// test uses this to make the offset a string.
json Member(const std::string& name, const std::string& type, int32_t offset, const json& more = json::object())
{
    json member = {{"name", name}, {"type", type}, {"offset", offset}};
    member.update(more);
    return member;
}

// With no packs the part is only the eight-byte count, and that count is zero.
TEST(ParameterPackerTest, NoPacksGiveACountOfZero)
{
    PackHarness harness;
    harness.Init({Param("SourceClip", 1)}, {}, "");
    EXPECT_EQ(harness.Pack(), Blob(8, 0));
}

// 394 = 8 for the count + 2 × 32 for the directory + 13 + 13 for the names + 256 + 40 for the
// blocks. So the names start at 72 and 85, and the blocks start at 98 and 354. There are no
// members, so every byte from 98 on is zero.
TEST(ParameterPackerTest, TheEffectsTwoPacksMakeThe394ByteBlob)
{
    PackHarness harness;
    harness.Init({Param("SourceClip", 1)},
                 {Pack("AllParameters", 256, {}), Pack("CppParameters", 40, {})},
                 "var AllParameters = {}; var CppParameters = {};");
    const Blob blob = harness.Pack();
    ASSERT_EQ(blob.size(), 394u);
    EXPECT_EQ(U64At(blob, 0), 2u);
    const std::vector<uint64_t> directory{U64At(blob, 8), U64At(blob, 16), U64At(blob, 24), U64At(blob, 32),
                                          U64At(blob, 40), U64At(blob, 48), U64At(blob, 56), U64At(blob, 64)};
    EXPECT_THAT(directory, ElementsAre(72, 13, 98, 256, 85, 13, 354, 40));
    EXPECT_EQ(std::string(blob.begin() + 72, blob.begin() + 98), "AllParametersCppParameters");
    EXPECT_TRUE(std::all_of(blob.begin() + 98, blob.end(), [](unsigned char byte) { return byte == 0; }));

    const auto unpacked = ParameterPacker::UnpackStructs(blob.data(), blob.size());
    EXPECT_THAT(unpacked.names, ElementsAre("AllParameters", "CppParameters"));
    EXPECT_EQ(unpacked.blocks.at("AllParameters").size(), 256u);
    // The unpacked block points into the given bytes rather than into a copy of them.
    EXPECT_EQ(unpacked.blocks.at("AllParameters").data(), blob.data() + 98);
    EXPECT_EQ(unpacked.blocks.at("CppParameters").size(), 40u);
}

// The fixture packs one 80-byte struct once; each test then reads members out of that block.
class PackedValuesTest : public ::testing::Test {
protected:
    PackedValuesTest()
    {
        // sourceParameter counts positions in the parameter list, not unique IDs: source 1 is the
        // checkbox with ID 2, source 3 is the point with ID 4, and source 6 is the checkbox with
        // ID 7, which skipAPI hides from After Effects. derive deliberately writes values of the
        // wrong kind to show how each one converts.
        mHarness.Init(
            {
                Param("SourceClip", 1),
                Param("Checkbox", 2),
                Param("Popup", 3, {{"enum", Value({"a", "b", "c"})}}),
                Param("Point2", 4),
                Param("Color", 5),
                Param("FloatSlider", 6, {{"displayMin", Value(0)}, {"displayMax", Value(10)}}),
                Param("Checkbox", 7, {{"skipAPI", {"AE"}}, {"default", Value(true)}}),
            },
            {Pack("P", 80,
                  {Member("flag", "Bool", 0, {{"sourceParameter", 1}}), Member("item", "Int32", 4, {{"sourceParameter", 2}}),
                   Member("where", "Vec2", 8, {{"sourceParameter", 3}}), Member("amount", "Float32", 16, {{"sourceParameter", 5}}),
                   Member("skipped", "Bool", 20, {{"sourceParameter", 6}}), Member("derived", "Bool", 24),
                   Member("truthy", "Bool", 28), Member("big", "Int32", 32), Member("nan", "Int32", 36),
                   Member("fraction", "Int32", 40), Member("tint", "Vec3", 48, {{"sourceParameter", 4}}),
                   Member("text", "Int32", 64), Member("word", "Float32", 68), Member("literal", "Bool", 72)},
                  "derive")},
            "var P = {flag: false, item: 0, where: new vec2(9, 9), amount: 0, skipped: true, derived: false,"
            "         truthy: 0, big: 0, nan: 0, fraction: 0, tint: new vec3(9, 9, 9), text: 0, word: 0,"
            "         literal: false};"
            "function derive(g) { P.derived = P.skipped === false; P.truthy = 2; P.big = 3e10; P.nan = NaN;"
            "                     P.fraction = -2.7; P.text = 'seven'; P.word = 'seven'; P.literal = true; }");
        // Values are keyed by unique ID: the popup answers item 2, and nothing is given for ID 7,
        // which must not be read.
        RecordingGetter& getter = mHarness.mGetter;
        getter.mBools = {{2, true}};
        getter.mPopups = {{3, 2}};
        getter.mVec2s = {{4, {0.25f, 0.5f}}};
        getter.mVec3s = {{5, {1.0f, 2.0f, 3.0f}}};
        getter.mDoubles = {{6, 1.5}};
        const Blob blob = mHarness.Pack();
        // With one struct named P, the header is 8 + 32 + 1 = 41 bytes, so the block is the last
        // 80 bytes.
        mBlock.assign(blob.end() - 80, blob.end());
    }

    PackHarness mHarness;
    Blob mBlock;
};

TEST_F(PackedValuesTest, SourcesFillTheirMembers)
{
    // A Bool packs as a 32-bit integer, so the checkbox's true reads as 1 at offset 0; item holds
    // the popup's item 2.
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 0), 1);
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 4), 2);
    EXPECT_EQ(ValueAt<float>(mBlock, 8), 0.25f);
    EXPECT_EQ(ValueAt<float>(mBlock, 12), 0.5f);
    EXPECT_EQ(ValueAt<float>(mBlock, 16), 1.5f);
}

TEST_F(PackedValuesTest, Vec3IsFollowedByAZero)
{
    // This member comes from source 4, the color with ID 5; a Vec3 takes 16 bytes, and its fourth
    // float is written as zero.
    EXPECT_EQ(ValueAt<float>(mBlock, 48), 1.0f);
    EXPECT_EQ(ValueAt<float>(mBlock, 52), 2.0f);
    EXPECT_EQ(ValueAt<float>(mBlock, 56), 3.0f);
    EXPECT_EQ(ValueAt<float>(mBlock, 60), 0.0f);
}

TEST_F(PackedValuesTest, MembersAreResetBeforeTheScriptFunctionAndSkippedSourcesAreNotRead)
{
    // The script starts skipped at true, but its source is skipped for After Effects, so the
    // member is reset to false before derive runs; derive sees that and sets derived to 1.
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 20), 0);
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 24), 1);
    // The getter records "<operation> <uniqueID>", so no call may mention ID 7.
    EXPECT_THAT(mHarness.mGetter.mCalls, Not(::testing::Contains(HasSubstr(" 7"))));
}

TEST_F(PackedValuesTest, ScriptNumbersPackByTheirRules)
{
    // Only the boolean true packs a "Bool" as 1; a truthy number does not.
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 28), 0);
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 72), 1);
    // 3e10 is beyond the int32 range, so it saturates at the maximum. NaN gives 0, -2.7 truncates
    // toward zero to -2, and text gives 0 for an int but NaN for a float.
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 32), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 36), 0);
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 40), -2);
    EXPECT_EQ(ValueAt<int32_t>(mBlock, 64), 0);
    EXPECT_TRUE(std::isnan(ValueAt<float>(mBlock, 68))) << "a float set to text";
}

TEST(ParameterPackerTest, RampsAndGradientsFillArraysAndEqualValuesCollapseInJSON)
{
    PackHarness harness;
    // The 152-byte layout: ramp is 5 floats at 0, colors is 2 Vec4s from 20 to 52, halves is 3
    // floats up to 64, count is 4 bytes, spot is a 16-byte Vec3 at 68, on is at 84, and the
    // 64-byte matrix is at 88.
    harness.Init(
        {
            Param("SourceClip", 1),
            Param("Custom", 2, {{"valueType", "Ramp"}, {"showControlIndex", -1}, {"default", json::object()}}),
            Param("Custom", 3,
                  {{"valueType", "Gradient"}, {"colorIndex", -1}, {"showControlIndex", -1},
                   {"default", json::object()}}),
        },
        {Pack("S", 152,
              {Member("ramp", "Float32", 0, {{"sourceParameter", 1}, {"arraySize", 5}}),
               Member("colors", "Vec4", 20, {{"sourceParameter", 2}, {"arraySize", 2}}),
               Member("halves", "Float32", 52, {{"arraySize", 3}}), Member("count", "Int32", 64),
               Member("spot", "Vec3", 68), Member("on", "Bool", 84), Member("m", "Mat4x4", 88)},
              "derive")},
        "var S = {ramp: new Float32Array(5), colors: new Float32Array(8), halves: new Float32Array(3), count: 0,"
        "         spot: new vec3(0, 0, 0), on: false, m: new mat4x4()};"
        "function derive(g) { S.halves[0] = S.halves[1] = S.halves[2] = 0.5; S.count = 7; S.spot.y = 2; }");
    // The linear ramp from 0 to 1 is sampled at five even points, giving 0, 0.25, 0.5, 0.75 and 1.
    // The black-to-white gradient fills two RGBA colors with alpha 1. Sources 1 and 2 are list
    // positions, so they pick the ramp with ID 2 and the gradient with ID 3.
    harness.mGetter.mCustoms = {{2, R"({"type":1,"interpolation":1,"keys":[[0,0],[1,1]]})"},
                                {3, R"({"keys":[[0,{"color":[0,0,0],"type":0}],[1,{"color":[1,1,1],"type":0}]]})"}};
    const json values = harness.PackToJSON().at("S");
    EXPECT_EQ(values.at("ramp"), json::parse("[0, 0.25, 0.5, 0.75, 1]"));
    EXPECT_EQ(values.at("colors"), json::parse("[0, 0, 0, 1, 1, 1, 1, 1]"));
    // An array whose elements are all equal comes out of PackedToJSON as that single value.
    EXPECT_EQ(values.at("halves"), 0.5);
    EXPECT_EQ(values.at("count"), 7);
    EXPECT_EQ(values.at("spot"), json::parse("[0, 2, 0]"));
    EXPECT_EQ(values.at("on"), 0);
    EXPECT_EQ(values.at("m").size(), 16u);
}

// One bad-member case: a label printed on failure, the members of struct S, the script, and a
// substring of the expected message.
struct ErrorCase {
    const char* what;
    std::vector<json> members;
    std::string script;
    std::string expected;
};

TEST(ParameterPackerTest, MemberErrorsNameTheMemberAndStruct)
{
    const std::string object = "var S = {m: ";
    // Every case runs against a source clip, a checkbox and a float slider, with a 64-byte struct.
    // A Vec2 array counts floats, so four Vec2s expect length 8. A 16-byte Vec3 at 56, or 17
    // floats (68 bytes), overruns 64 bytes. Source 2 is the float slider, and source 9 lies past
    // the three-entry list.
    const ErrorCase cases[] = {
        {"bool array", {Member("m", "Bool", 0, {{"arraySize", 2}})}, object + "new Int32Array(2)};",
         "Array of bools is not supported. Member m of struct S."},
        {"matrix array", {Member("m", "Mat4x4", 0, {{"arraySize", 1}})}, object + "new Float32Array(16)};",
         "Array of mat4x4 is not supported. Member m of struct S."},
        {"int array with a source", {Member("m", "Int32", 0, {{"arraySize", 2}, {"sourceParameter", 1}})},
         object + "new Int32Array(2)};", "Member m of struct S can't be loaded from a source parameter."},
        {"vec4 with a source", {Member("m", "Vec4", 0, {{"sourceParameter", 1}})}, object + "new vec4(0, 0, 0, 0)};",
         "Member m of struct S can't be loaded from a source parameter."},
        {"int array of a number", {Member("m", "Int32", 0, {{"arraySize", 2}})}, object + "5};",
         "Member m of struct S must be of type Int32Array."},
        {"float array of a plain array", {Member("m", "Float32", 0, {{"arraySize", 2}})}, object + "[0, 0]};",
         "Member m of struct S must be of type Float32Array."},
        {"8-byte elements", {Member("m", "Vec2", 0, {{"arraySize", 4}})}, object + "new Float64Array(8)};",
         "Member m of struct S must be of type Int32Array or Float32Array (current element size of 8)."},
        {"short array", {Member("m", "Vec2", 0, {{"arraySize", 4}})}, object + "new Float32Array(7)};",
         "Member m of struct S expected to be of length 8 but has 7."},
        {"empty array", {Member("m", "Vec2", 0, {{"arraySize", 4}})}, object + "new Float32Array(0)};",
         "Member m of struct S expected to be of length 8 but has 0."},
        {"array replaced by the function", {Member("m", "Float32", 0, {{"arraySize", 2}})},
         object + "new Float32Array(2)}; function f(g) { S.m = 5; }", "Member m of struct S must be an array."},
        {"vector that is no instance", {Member("m", "Vec2", 0)}, object + "{x: 0, y: 0}};",
         "Member m of struct S must be an instance of vec2."},
        {"matrix that is a vector", {Member("m", "Mat4x4", 0)}, object + "new vec4(0, 0, 0, 0)};",
         "Member m of struct S must be an instance of mat4x4."},
        {"int from a float slider", {Member("m", "Int32", 0, {{"sourceParameter", 2}})}, object + "0};",
         "Source parameter 2 for member m of struct S must be of type int."},
        {"source outside the parameters", {Member("m", "Bool", 0, {{"sourceParameter", 9}})}, object + "false};",
         "invalid vector subscript"},
        {"no struct object", {Member("m", "Bool", 0)}, "var T = {};", "The pack scripts define no object for struct S"},
        {"unknown type", {Member("m", "Vec5", 0)}, object + "0};", "Unknown member type of Vec5"},
        {"member past the end", {Member("m", "Vec3", 56)}, object + "new vec3(0, 0, 0)};",
         "Member m of struct S lies outside the struct: 16 bytes at offset 56 of 64"},
        {"negative offset", {Member("m", "Int32", -4)}, object + "0};", "Member m of struct S lies outside the struct"},
        {"array past the end", {Member("m", "Float32", 0, {{"arraySize", 17}})}, object + "new Float32Array(17)};",
         "Member m of struct S lies outside the struct: 68 bytes at offset 0 of 64"},
    };
    // Each case builds a fresh harness, so no case sees another's description or script.
    for (const ErrorCase& error : cases) {
        PackHarness harness;
        // The script function is named only when the script defines f, so the other cases pack
        // without calling any function.
        const std::string function = error.script.find("function f") != std::string::npos ? "f" : "";
        // Gives the checkbox (ID 2) a value for the cases that read it as a source.
        harness.mGetter.mBools = {{2, true}};
        EXPECT_THAT(
            [&] {
                // Init runs inside the checked lambda, so a case passes whether its error throws
                // while the description is read or while packing.
                harness.Init({Param("SourceClip", 1), Param("Checkbox", 2),
                              Param("FloatSlider", 3, {{"displayMin", Value(0)}, {"displayMax", Value(1)}})},
                             {Pack("S", 64, error.members, function)}, error.script);
                harness.Pack();
            },
            ThrowsMessage<std::exception>(HasSubstr(error.expected)))
            << error.what;
    }
}

TEST(ParameterPackerTest, MemberFailuresNameThePackingStepTheyBelongTo)
{
    const std::string object = "var S = {m: ";
    // Each failure must name the packer step that threw. Shape and source checks fail in
    // SetJSStructValuesFromGetter, before the function runs. An array that the function replaced
    // with a number is caught afterwards, in PackStructFromJSValues.
    const struct {
        json member;
        std::string script;
        std::string step;
    } cases[] = {
        {Member("m", "Bool", 0, {{"arraySize", 2}}), object + "new Int32Array(2)};", "SetJSStructValuesFromGetter"},
        {Member("m", "Int32", 0, {{"arraySize", 2}}), object + "5};", "SetJSStructValuesFromGetter"},
        {Member("m", "Int32", 0, {{"sourceParameter", 2}}), object + "0};", "SetJSStructValuesFromGetter"},
        {Member("m", "Vec2", 0), object + "{x: 0, y: 0}};", "SetJSStructValuesFromGetter"},
        {Member("m", "Float32", 0, {{"arraySize", 2}}), object + "new Float32Array(2)}; function f(g) { S.m = 5; }",
         "PackStructFromJSValues"},
    };
    for (const auto& failure : cases) {
        PackHarness harness;
        const std::string function = failure.script.find("function f") != std::string::npos ? "f" : "";
        EXPECT_THAT(
            [&] {
                harness.Init({Param("SourceClip", 1), Param("Checkbox", 2),
                              Param("FloatSlider", 3, {{"displayMin", Value(0)}, {"displayMax", Value(1)}})},
                             {Pack("S", 64, {failure.member}, function)}, failure.script);
                harness.Pack();
            },
            ThrowsMessage<Exception>(HasSubstr("Throw in function ko::ParameterPacker::" + failure.step + "()")))
            << failure.script;
    }
}

TEST(ParameterPackerTest, StructErrorsAreFoundWhenTheDescriptionIsRead)
{
    // A negative size, a repeated struct name and an array size beyond 32 bits are each rejected
    // by InitFor, before any pack.
    const std::pair<std::vector<json>, std::string> cases[] = {
        {{Pack("S", -4, {})}, "Struct S has the negative size -4"},
        {{Pack("S", 4, {}), Pack("S", 8, {})}, "Struct S is declared more than once"},
        {{Pack("S", 4, {Member("m", "Int32", 0, {{"arraySize", 1e12}})})}, "outside the 32-bit range"},
    };
    for (const auto& [packs, expected] : cases) {
        PackHarness harness;
        EXPECT_THAT([&] { harness.Init({Param("SourceClip", 1)}, packs, ""); },
                    ThrowsMessage<Exception>(HasSubstr(expected)))
            << expected;
    }
    // A default member whose type is cast from 9 makes GetArrayElementValuesCount throw, with that
    // number in the message.
    ParameterPacker::Member member;
    member.type = static_cast<ParameterPacker::MemberType>(9);
    EXPECT_THAT([&] { member.GetArrayElementValuesCount(); },
                ThrowsMessage<Exception>(HasSubstr("Inexpected member type of 9")));
}

TEST(ParameterPackerTest, DescriptionKeysOfTheWrongKindFailWithTheJSONErrors)
{
    // An object where the packs array belongs, an offset given as a string, a non-string file name
    // and a pack without members each surface as nlohmann::json exceptions of their own type.
    const std::pair<json, std::string> cases[] = {
        {{{"packs", {{"name", "S"}}}}, "cannot use operator[] with a numeric argument with object"},
        {{{"packs", json::array({Pack("S", 4, {Member("m", "Int32", 0, {{"offset", "0"}})})})}},
         "type must be number, but is string"},
        {{{"packs", json::array({Pack("S", 4, {})})}, {"packJSFilenames", json::array({1})}},
         "type must be string, but is number"},
        {{{"packs", json::array({{{"name", "S"}, {"sizeInBytes", 4}}})}}, "key 'members' not found"},
    };
    for (const auto& [document, expected] : cases) {
        // These cases need only a manager, because they fail in InitFor.
        TestManager manager;
        json full = document;
        // Valid parameters are added to every case, so that only the keys under test are wrong.
        full["parameters"] = json::array({Param("SourceClip", 1)});
        manager.mDescription = full.dump();
        EXPECT_THAT([&] { manager.InitFor(HostApplication::AfterEffects); },
                    ThrowsMessage<nlohmann::json::exception>(HasSubstr(expected)))
            << expected;
    }
}

TEST(ParameterPackerTest, AScriptThatFailsToLoadIsRetriedOnTheNextPack)
{
    PackHarness harness;
    // The script throws on its second line while it is being loaded.
    harness.Init({Param("SourceClip", 1)}, {Pack("S", 4, {Member("m", "Int32", 0)}, "derive")},
                 "var S = {m: 0};\nthrow new Error('not ready');");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            harness.Pack();
            FAIL() << "packed";
        } catch (const ScriptException& e) {
            EXPECT_THAT(e.what(), HasSubstr("Failed to call duk_pcall(*context, 0): Error: not ready"));
            EXPECT_THAT(e.mStack, HasSubstr("Script/Pack.js:2"));
        }
    }
    // After the file is replaced, the next pack loads the new script; with one struct named S the
    // header is 8 + 32 + 1 = 41 bytes, so m is at offset 41.
    harness.SetScript("var S = {m: 0}; function derive(g) { S.m = 3; }");
    EXPECT_EQ(ValueAt<int32_t>(harness.Pack(), 8 + 32 + 1), 3);
}

TEST(ParameterPackerTest, AFailingScriptFunctionGivesItsStack)
{
    PackHarness harness;
    harness.Init({Param("SourceClip", 1)}, {Pack("S", 4, {Member("m", "Int32", 0)}, "derive")},
                 "var S = {m: 0};\nfunction derive(g) {\n  g.nothing();\n}");
    try {
        harness.Pack();
        FAIL() << "packed";
    } catch (const ScriptException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Failed to call duk_pcall(script, 1): TypeError"));
        EXPECT_THAT(e.mStack, HasSubstr("Script/Pack.js:3"));
    }
}

TEST(ParameterPackerTest, AFatalEngineErrorDropsTheContextAndTheNextPackStartsAnew)
{
    PackHarness harness;
    // loads survives in a context's globals, so it reads 1 only the first time a context runs the
    // script; reading 1 again after the failure shows that a new context was made.
    harness.Init({Param("SourceClip", 1)}, {Pack("S", 4, {Member("loads", "Int32", 0)}, "derive")},
                 "var loads = (typeof loads === 'number' ? loads : 0) + 1; var S = {loads: 0};"
                 "function derive(g) { maybeFail(); S.loads = loads; }");
    EXPECT_EQ(ValueAt<int32_t>(harness.Pack(), 41), 1);
    harness.mPlugin.mFailFatally = true;
    // The fatal engine error surfaces as an Exception that the test can catch.
    EXPECT_THAT([&] { harness.Pack(); }, ThrowsMessage<Exception>(HasSubstr("The script engine failed fatally")));
    harness.mPlugin.mFailFatally = false;
    EXPECT_EQ(ValueAt<int32_t>(harness.Pack(), 41), 1);
    // Three packs, the failing one included, ran the setup hook three times, and the packer's
    // script is no longer marked broken.
    EXPECT_EQ(harness.mPlugin.mSetups, 3);
    EXPECT_FALSE(harness.mManager.GetPacker().GetScript().IsBroken());
}

TEST(ParameterPackerTest, EachThreadPacksInItsOwnContextLoadedOnce)
{
    PackHarness harness;
    harness.Init({Param("SourceClip", 1)},
                 {Pack("S", 8, {Member("loads", "Int32", 0), Member("packs", "Int32", 4)}, "derive")},
                 "var loads = (typeof loads === 'number' ? loads : 0) + 1; var S = {loads: 0, packs: 0};"
                 "var packs = 0; function derive(g) { S.loads = loads; S.packs = ++packs; }");
    constexpr int kPacks = 25;
    std::array<std::vector<std::pair<int32_t, int32_t>>, 2> results;
    std::array<const JSContext*, 2> contexts{};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // Each thread has its own host call and getter, and writes only its own slots of results
        // and contexts, which are read after join.
        threads.emplace_back([&, t] {
            TestHostCall call(&harness.mPlugin);
            RecordingGetter getter(harness.mManager);
            for (int i = 0; i < kPacks; ++i) {
                const Blob blob = harness.Pack(getter);
                // Offsets 41 and 45 are loads and packs, the two members of the one 8-byte struct.
                results[t].emplace_back(ValueAt<int32_t>(blob, 41), ValueAt<int32_t>(blob, 45));
            }
            contexts[t] = &harness.mManager.GetPacker().GetScript();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_NE(contexts[0], contexts[1]);
    for (const auto& packs : results) {
        ASSERT_EQ(packs.size(), static_cast<std::size_t>(kPacks));
        for (int i = 0; i < kPacks; ++i) {
            // loads stays 1 while packs counts up, so each thread kept one context that loaded the
            // script once, and the two threads' contexts differ.
            EXPECT_EQ(packs[i], std::make_pair(1, i + 1));
        }
    }
}

TEST(ParameterPackerTest, UnpackingNeverReadsPastTheBlob)
{
    // A 41-byte blob with one entry: name offset 40, name length 1, data offset 41, data size 0.
    // The name is the zero byte at 40, and the empty block ends exactly at the blob's end, which
    // is accepted.
    Blob blob(8 + 32 + 1, 0);
    blob[0] = 1;
    blob[8] = 40;
    blob[16] = 1;
    blob[24] = 41;
    blob[32] = 0;
    EXPECT_THAT(ParameterPacker::UnpackStructs(blob.data(), blob.size()).names, ElementsAre(std::string_view("\0", 1)));
    // Four bytes cannot hold the count, and 39 cannot hold the 8 + 32 bytes of a one-entry
    // directory; the size passed in, not the buffer, bounds the reads.
    const std::pair<std::size_t, std::string> cases[] = {
        {4, "too few for their count"},
        {39, "directory of 1 entries does not fit in 39 bytes"},
    };
    for (const auto& [size, expected] : cases) {
        EXPECT_THAT([&] { ParameterPacker::UnpackStructs(blob.data(), size); },
                    ThrowsMessage<Exception>(HasSubstr(expected)));
    }
    // A 2-byte block at offset 41 would run past the 41 bytes.
    blob[32] = 2;
    EXPECT_THAT([&] { ParameterPacker::UnpackStructs(blob.data(), blob.size()); },
                ThrowsMessage<Exception>(HasSubstr("Entry 0 of the packed parameters points outside their 41 bytes")));
    blob[32] = 0;
    // Setting the lowest and highest bytes makes the name offset enormous, and that too must be
    // reported as pointing outside.
    blob[8] = 0xFF;
    blob[15] = 0xFF;
    EXPECT_THAT([&] { ParameterPacker::UnpackStructs(blob.data(), blob.size()); },
                ThrowsMessage<Exception>(HasSubstr("points outside")));
}

} // namespace
} // namespace ko::test
