/*
 * Checks the byte layout of a plugin state blob, which is a 280-byte header followed by parts
 * written one after another. Each part is found through an offset-and-size slot in the header.
 * Writes go through SetCommonData, SetCamera, SetLights, AppendJSONPart or a BeginPart scope, and
 * reads go through getters that check a slot against the blob before using it. Expected offsets
 * are written out by hand here. Several tests build raw blobs by copying a default header and
 * patching slots with Put, so they can drive the refusal paths.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/PluginState.h>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace ko {
namespace {

using ::testing::HasSubstr;
using Part = PluginState::Part;
using Bytes = std::vector<unsigned char>;

// The layout below is written out from the blob's table, not taken from the code under test.
constexpr std::size_t kHeaderBytes = 280;

// Reads a T from any byte offset through memcpy, which works at unaligned offsets and never treats
// the buffer as a T; the caller must keep offset + sizeof(T) within the buffer.
template <typename T>
T At(const Bytes& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Mirror of one header slot: the part's byte offset from the start of the blob, and its length. An
// unwritten part reads as offset 0, and a written part never starts inside the header.
struct Slot {
    uint64_t offset;
    uint64_t size;
};

// Slot of part type 2..6 at header offset 200 + 16 * (type - 2).
Slot SlotOf(const PluginState& state, int type)
{
    // Worked example: Draw, type 5, gives 200 + 16 * 3 = 248, the offset the out-of-range test
    // patches. The five slots end at 200 + 16 * 5 = 280, the header size.
    const std::size_t at = 200 + 16 * static_cast<std::size_t>(type - 2);
    return {At<uint64_t>(state.GetData(), at), At<uint64_t>(state.GetData(), at + 8)};
}

// Inverse of At: memcpy keeps the write valid at unaligned offsets; offset + sizeof(T) must lie
// within the buffer.
template <typename T>
void Put(Bytes& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Runs body and returns the what() text of the ko Exception it throws, also checking that its code
// is 512. An exception of any other type propagates and fails the test. If nothing is thrown, it
// records a failure and returns an empty string, so any HasSubstr match on it fails too.
std::string ThrownMessage(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.mCode, 512);
        return exception.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// Derives every checked field from one seed so records stay distinguishable: seed 1 gives colour
// 1..4, intensity 2 and quadratic attenuation 3, while seed 5 gives quadratic attenuation 15.
Light MakeLight(float seed)
{
    Light light;
    light.mColor = {seed, seed + 1, seed + 2, seed + 3};
    light.mType = LightType::Spot;
    light.mIntensity = seed * 2;
    light.mFalloffType = FalloffType::Smooth;
    light.mQuadraticAttenuation = seed * 3;
    return light;
}

TEST(PluginStateTest, NewStateHoldsTheDefaultHeader)
{
    const PluginState state;
    const Bytes& bytes = state.GetData();
    ASSERT_EQ(bytes.size(), kHeaderBytes);
    Bytes expected(kHeaderBytes, 0);
    // Offsets 0, 20, 40 and 60 are elements 0, 5, 10 and 15 of the transform at the start of the
    // header.
    for (std::size_t i = 0; i < 4; ++i) {
        Put(expected, 4 * (i * 4 + i), 1.0f); // identity diagonal
    }
    Put(expected, 160, 1.0f); // camera zoom
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(state.GetGlobalTransform(), glm::mat4(1.0f));
    EXPECT_FALSE(state.IsMSAA());
    EXPECT_FALSE(state.NeedsCamera());
    EXPECT_EQ(state.GetCamera().mZoom, 1.0f);
    // The default view matrix is all zeros, unlike the identity global transform.
    EXPECT_EQ(state.GetCamera().mView, glm::mat4(0.0f));
    // A fresh state has no parts, so every slot is offset 0 and size 0.
    for (int type = 2; type <= 6; ++type) {
        EXPECT_EQ(SlotOf(state, type).offset, 0u) << type;
        EXPECT_EQ(SlotOf(state, type).size, 0u) << type;
    }
    EXPECT_TRUE(state.GetLights().empty());
    EXPECT_TRUE(state.GetPreDraw().is_null());
    EXPECT_TRUE(state.GetDraw().is_null());
    EXPECT_TRUE(state.UnpackParameters().names.empty());
}

TEST(PluginStateTest, HeaderFieldsLieAtTheirOffsets)
{
    PluginState state;
    glm::mat4 transform(0.0f);
    // Fills the matrix with 1..16 in glm's column-major order, so the float at byte 4 * i must
    // equal i + 1 if the transform is stored as glm lays it out.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            transform[column][row] = static_cast<float>(column * 4 + row + 1);
        }
    }
    state.SetCommonData(transform, true, 0.25f);

    CameraInfo camera;
    camera.mView = transform * 2.0f;
    camera.mCameraType = CameraType::Orthographic;
    camera.mFocalLength = 50.0f;
    camera.mNear = 0.5f;
    camera.mFar = 900.0f;
    camera.mZoom = 3.0f;
    camera.mIsMSAA = 1;
    camera.mDOFEnabled = 1;
    camera.mDOFFocusDistance = 7.0f;
    camera.mDOFAperture = 8.0f;
    camera.mDOFBlurLevel = 9.0f;
    camera.mUseAperture = 1;
    camera.mAperture = {10.0f, 11.0f};
    state.SetCamera(true, camera);

    const Bytes& bytes = state.GetData();
    // The view, scaled by 2, starts at 80, right after the transform (bytes 0..63) and the four
    // common fields (bytes 64..79).
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(At<float>(bytes, 4 * static_cast<std::size_t>(i)), static_cast<float>(i + 1)) << i;
        EXPECT_EQ(At<float>(bytes, 80 + 4 * static_cast<std::size_t>(i)), static_cast<float>(2 * (i + 1))) << i;
    }
    // 64 holds the MSAA flag, 68 stays zero, 72 holds the transition completion, and 76 becomes 1
    // after SetCamera(true, ...).
    EXPECT_EQ(At<int32_t>(bytes, 64), 1);
    EXPECT_EQ(At<int32_t>(bytes, 68), 0);
    EXPECT_EQ(At<float>(bytes, 72), 0.25f);
    EXPECT_EQ(At<int32_t>(bytes, 76), 1);
    const struct {
        std::size_t offset;
        float value;
    } cameraFloats[] = {{148, 50.0f}, {152, 0.5f}, {156, 900.0f}, {160, 3.0f}, {172, 7.0f},
                        {176, 8.0f},  {180, 9.0f}, {188, 10.0f},  {192, 11.0f}};
    for (const auto& field : cameraFloats) {
        EXPECT_EQ(At<float>(bytes, field.offset), field.value) << field.offset;
    }
    // Orthographic is expected as 2; the three uint32 fields are the camera flags set to 1, and
    // 196 stays 0 because no lights were set.
    EXPECT_EQ(At<int32_t>(bytes, 144), 2);
    EXPECT_EQ(At<uint32_t>(bytes, 164), 1u);
    EXPECT_EQ(At<uint32_t>(bytes, 168), 1u);
    EXPECT_EQ(At<uint32_t>(bytes, 184), 1u);
    EXPECT_EQ(At<int32_t>(bytes, 196), 0);

    EXPECT_EQ(state.GetGlobalTransform(), transform);
    EXPECT_TRUE(state.IsMSAA());
    EXPECT_EQ(state.GetTransitionCompletion(), 0.25f);
    EXPECT_TRUE(state.NeedsCamera());
    EXPECT_EQ(state.GetCamera().mView, camera.mView);
    EXPECT_EQ(state.GetCamera().mAperture.mVertical, 11.0f);
}

TEST(PluginStateTest, CameraNotNeededKeepsTheDefaultCamera)
{
    PluginState state;
    CameraInfo camera;
    camera.mFocalLength = 35.0f;
    // With the flag false, the camera argument is dropped: the header keeps zoom 1, zero focal
    // length and the Unknown type, and no bytes are added.
    state.SetCamera(false, camera);
    EXPECT_FALSE(state.NeedsCamera());
    EXPECT_EQ(state.GetCamera().mFocalLength, 0.0f);
    EXPECT_EQ(state.GetCamera().mCameraType, CameraType::Unknown);
    EXPECT_EQ(state.GetCamera().mZoom, 1.0f);
    EXPECT_EQ(state.Size(), kHeaderBytes);
}

TEST(PluginStateTest, LightRecordsKeepTheirFieldOffsets)
{
    Light light = MakeLight(1.0f);
    light.mPosition = {4, 5, 6, 1};
    light.mDirection = {0, 0, -1, 0};
    light.mConeAngle = 30.0f;
    light.mConeFeather = 0.5f;
    light.mFalloffStart = 12.0f;
    light.mFalloffDistance = 13.0f;
    light.mConstantAttenuation = 14.0f;
    light.mLinearAttenuation = 15.0f;
    // Copies the struct raw, so this checks Light's own memory layout independently of
    // PluginState.
    Bytes bytes(sizeof(Light));
    std::memcpy(bytes.data(), &light, sizeof(Light));
    const struct {
        std::size_t offset;
        float value;
    } floats[] = {{0, 1.0f},   {12, 4.0f},   {16, 4.0f},   {24, 6.0f},   {28, 1.0f},   {40, -1.0f},
                  {52, 2.0f},  {56, 30.0f},  {60, 0.5f},   {68, 12.0f},  {72, 13.0f},  {76, 14.0f},
                  {80, 15.0f}, {84, 3.0f}};
    for (const auto& field : floats) {
        EXPECT_EQ(At<float>(bytes, field.offset), field.value) << field.offset;
    }
    // Colour fills 0..15, position 16..31 and direction 32..47. The two enum fields sit between
    // the floats as ints: type at 48 (Spot expected as 1) and falloff type at 64 (Smooth expected
    // as 1).
    EXPECT_EQ(At<int32_t>(bytes, 48), 1);
    EXPECT_EQ(At<int32_t>(bytes, 64), 1);
}

TEST(PluginStateTest, PartsFollowTheHeaderBackToBack)
{
    PluginState state;
    const std::array lights{MakeLight(1.0f), MakeLight(5.0f)};
    state.SetLights(true, lights);
    {
        auto scope = state.BeginPart(Part::PackedParameters);
        // One struct "P" of 4 bytes: count, directory, name, data (offsets from the part's start).
        const std::array<uint64_t, 5> directory{1, 40, 1, 41, 4};
        scope.Append(directory.data(), sizeof(directory));
        scope.Append("P", 1);
        const float value = 2.5f;
        // Extend grows the part by 4 bytes and hands back a pointer to them for writing in place.
        std::memcpy(scope.Extend(4), &value, 4);
    }
    // A JSON part is the compact dump with no terminator, so {"a":1} takes 7 bytes.
    state.AppendJSONPart(Part::PreDraw, {{"a", 1}});
    state.AppendJSONPart(Part::Draw, {{"text", "é"}});
    {
        auto scope = state.BeginPart(Part::DrawBinary);
        scope.Append("xyz", 3);
    }

    // Lights: 2 x 96 at 280; packed: 45 at 472; pre-draw {"a":1}: 7 at 517;
    // draw {"text":"é"} (é is two bytes): 13 at 524; binary: 3 at 537.
    const std::array<Slot, 5> expected{{{280, 192}, {472, 45}, {517, 7}, {524, 13}, {537, 3}}};
    for (int type = 2; type <= 6; ++type) {
        EXPECT_EQ(SlotOf(state, type).offset, expected[type - 2].offset) << type;
        EXPECT_EQ(SlotOf(state, type).size, expected[type - 2].size) << type;
    }
    // 537 + 3 = 540: the blob ends exactly at the last part, with no padding between parts.
    ASSERT_EQ(state.Size(), 540u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.GetData().data()) + 517, 7), R"({"a":1})");
    // The lights flag at 196 becomes 1 once SetLights(true, ...) has run.
    EXPECT_EQ(At<int32_t>(state.GetData(), 196), 1);

    const std::vector<Light> read = state.GetLights();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].mColor, lights[1].mColor);
    // Only seed 5 gives 15, which shows the second record was read from the second 96-byte slot.
    EXPECT_EQ(read[1].mQuadraticAttenuation, 15.0f);
    EXPECT_EQ(read[0].mType, LightType::Spot);
    EXPECT_EQ(state.GetPreDraw(), nlohmann::json({{"a", 1}}));
    EXPECT_EQ(state.GetDraw()["text"], "é");
    const PluginState::PartView binary = state.GetPart(Part::DrawBinary);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary.mData), binary.mSize), "xyz");

    const ParameterPacker::UnpackedStructs unpacked = state.UnpackParameters();
    ASSERT_EQ(unpacked.names.size(), 1u);
    // The unpacked block points into the blob instead of a copy: its data lies at the part start
    // 472 plus the directory offset 41.
    const std::span<const unsigned char> block = unpacked.blocks.at("P");
    EXPECT_EQ(block.data(), state.GetData().data() + 472 + 41);
    float value = 0.0f;
    std::memcpy(&value, block.data(), 4);
    EXPECT_EQ(value, 2.5f);
}

TEST(PluginStateTest, LightsPartExistsOnlyWhenLightsAreNeeded)
{
    PluginState without;
    // Lights passed with the flag false are dropped entirely: there is no part, the slot stays 0
    // and the read is empty.
    without.SetLights(false, std::array{MakeLight(1.0f)});
    EXPECT_EQ(without.Size(), kHeaderBytes);
    EXPECT_FALSE(without.NeedsLights());
    EXPECT_EQ(SlotOf(without, 2).offset, 0u);
    EXPECT_TRUE(without.GetLights().empty());

    PluginState none;
    // {1} builds the JSON array [1], a 3-byte dump, so the next part starts at 283.
    none.AppendJSONPart(Part::PreDraw, {1});
    // An empty list with the flag true still opens a zero-length part that records a nonzero
    // offset, while GetPart returns null data for it.
    none.SetLights(true, {});
    EXPECT_TRUE(none.NeedsLights());
    EXPECT_EQ(SlotOf(none, 2).offset, kHeaderBytes + 3);
    EXPECT_EQ(SlotOf(none, 2).size, 0u);
    EXPECT_TRUE(none.GetLights().empty());
    EXPECT_EQ(none.GetPart(Part::Lights).mData, nullptr);
}

TEST(PluginStateTest, PreDrawOnlyStateLeavesTheOtherSlotsEmpty)
{
    PluginState state;
    state.AppendJSONPart(Part::PreDraw, {{"clips", {0, 6}}});
    // {"clips":[0,6]} is 15 bytes, so the blob is 295 bytes.
    EXPECT_EQ(state.Size(), kHeaderBytes + std::string(R"({"clips":[0,6]})").size());
    // Only slot 4, PreDraw, was written; types 2, 3, 5 and 6 must stay zero.
    for (const int type : {2, 3, 5, 6}) {
        EXPECT_EQ(SlotOf(state, type).offset, 0u) << type;
        EXPECT_EQ(SlotOf(state, type).size, 0u) << type;
    }
    EXPECT_TRUE(state.GetDraw().is_null());
    EXPECT_EQ(state.GetPreDraw()["clips"][1], 6);
}

TEST(PluginStateTest, EmptyJSONPartReadsAsNull)
{
    PluginState state;
    { const auto scope = state.BeginPart(Part::Draw); }
    EXPECT_NE(SlotOf(state, 5).offset, 0u);
    EXPECT_TRUE(state.GetDraw().is_null());
}

TEST(PluginStateTest, PartWrittenTwiceIsDescribedByItsLaterCopy)
{
    PluginState state;
    state.AppendJSONPart(Part::Draw, {{"n", 1}});
    // Both 7-byte copies stay in the blob; the slot is rewritten to point at the second copy at
    // 287.
    state.AppendJSONPart(Part::Draw, {{"n", 22}});
    EXPECT_EQ(SlotOf(state, 5).offset, kHeaderBytes + 7);
    EXPECT_EQ(state.GetDraw()["n"], 22);
}

TEST(PluginStateTest, ScopeLeftByAnExceptionStillRecordsTheSize)
{
    PluginState state;
    try {
        // The scope's destructor closes the slot during stack unwinding, so the two bytes appended
        // before the throw are recorded.
        auto scope = state.BeginPart(Part::DrawBinary);
        scope.Append("ab", 2);
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(SlotOf(state, 6).offset, kHeaderBytes);
    EXPECT_EQ(SlotOf(state, 6).size, 2u);
}

TEST(PluginStateTest, InvalidUtf8IsRefusedBeforeAnythingIsWritten)
{
    PluginState state;
    // "\xff\xfe" is not valid UTF-8, so nlohmann's dump throws type_error; the expectations below
    // require that to happen before any part is begun.
    EXPECT_THROW(state.AppendJSONPart(Part::PreDraw, {{"bad", std::string("\xff\xfe")}}), nlohmann::json::type_error);
    EXPECT_EQ(state.Size(), kHeaderBytes);
    EXPECT_EQ(SlotOf(state, 4).offset, 0u);
}

TEST(PluginStateTest, UnparsableJSONPartThrowsTheParseError)
{
    PluginState state;
    {
        auto scope = state.BeginPart(Part::PreDraw);
        scope.Append("{oops", 5);
    }
    // The bad bytes are stored without error, because JSON is only parsed by the getter, and the
    // read rethrows nlohmann's parse_error.
    EXPECT_THROW(state.GetPreDraw(), nlohmann::json::parse_error);
}

TEST(PluginStateTest, PartTypesWithoutASlotAreRefused)
{
    PluginState state;
    // 0 and 1 lie below the first slot type 2, and 7 lies past the last. Lookups and new parts are
    // both refused with the numeric type in the message, and nothing is appended.
    for (const int type : {-1, 0, 1, 7}) {
        EXPECT_THAT(ThrownMessage([&] { state.GetPart(static_cast<Part>(type)); }),
                    HasSubstr(fmt::format("Unexpected plugin state part type of {}", type)));
        EXPECT_THAT(ThrownMessage([&] { state.BeginPart(static_cast<Part>(type)); }),
                    HasSubstr(fmt::format("Unexpected plugin state part type of {}", type)));
    }
    EXPECT_EQ(state.Size(), kHeaderBytes);
}

// Slots that do not describe bytes of the blob after the header.
TEST(PluginStateTest, SlotsPointingOutsideTheBlobAreRefused)
{
    const struct {
        uint64_t offset;
        uint64_t size;
    } cases[] = {
        {300, 1},                    // past the end
        {290, 11},                   // runs one byte past the end
        {0, 8},                      // into the header
        {279, 2},                    // overlaps the header's last byte
        {290, ~uint64_t{0}},         // size wraps
        {~uint64_t{0} - 2, 5},       // offset + size wraps
    };
    for (const auto& slot : cases) {
        // Each case starts from a default header plus 20 filler bytes, a 300-byte blob, and then
        // overwrites the Draw slot at 248..263.
        Bytes bytes = PluginState().GetData();
        bytes.resize(kHeaderBytes + 20, 'x');
        Put(bytes, 248, slot.offset);
        Put(bytes, 256, slot.size);
        const PluginState state(bytes);
        // A slot must lie within bytes 280..299: 290 + 11 = 301 runs one byte over, and 279 + 2
        // touches the header. In the last two cases offset + size overflows uint64_t, so an end
        // computed by plain addition would wrap below 300.
        EXPECT_THAT(ThrownMessage([&] { state.GetDraw(); }), HasSubstr("lies outside the state's 300 bytes"))
            << slot.offset << " " << slot.size;
    }
}

TEST(PluginStateTest, LightsPartOfPartialRecordsIsRefused)
{
    Bytes bytes = PluginState().GetData();
    bytes.resize(kHeaderBytes + 100);
    // Sets the lights flag and a 100-byte lights slot at 280. Since 100 is not a multiple of 96,
    // the read must refuse instead of truncating.
    Put(bytes, 196, int32_t{1});
    Put(bytes, 200, uint64_t{kHeaderBytes});
    Put(bytes, 208, uint64_t{100});
    const PluginState state(bytes);
    EXPECT_THAT(ThrownMessage([&] { state.GetLights(); }), HasSubstr("no whole number of 96-byte lights"));
}

TEST(PluginStateTest, BlobShorterThanTheHeaderIsRefused)
{
    // 279 bytes is one byte short of the header, and the constructor itself refuses it.
    EXPECT_THAT(ThrownMessage([] { PluginState(Bytes(279)); }), HasSubstr("shorter than its 280-byte header"));
}

} // namespace
} // namespace ko
