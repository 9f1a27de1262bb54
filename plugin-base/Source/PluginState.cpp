/*
 * Stores a plug-in state as one byte vector: a fixed 280-byte header, then variable-length parts
 * appended after it. The header holds the global transform, the MSAA and camera flags, the
 * transition completion, the camera, the lights flag and five 16-byte slots, each a 64-bit offset
 * and size of one appended part. PartScope ties appending to slots: it notes where a part starts
 * and, when the part ends, writes the bytes added since as its size. Readers check a slot against
 * the buffer before handing out a view, and JSON parts are kept as dumped text.
 */
#include <PluginBase/PluginState.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/VectorJSON.h>
#include <PluginBase/StateJSON.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ko {
namespace {

// Header layout.
constexpr std::size_t kGlobalTransformOffset = 0;
// MSAA starts at 64, right after the 64-byte matrix; bytes 68 to 71 are never written and stay
// zero.
constexpr std::size_t kMSAAOffset = 64;
constexpr std::size_t kTransitionCompletionOffset = 72;
constexpr std::size_t kNeedCameraOffset = 76;
constexpr std::size_t kCameraOffset = 80;
constexpr std::size_t kNeedLightsOffset = 196;
constexpr std::size_t kFirstSlotOffset = 200;
// Each slot is two uint64 values: the offset, then the size.
constexpr std::size_t kSlotBytes = 16;

// Pins CameraInfo at 116 bytes, so the camera ends where the lights flag begins.
static_assert(kCameraOffset + sizeof(CameraInfo) == kNeedLightsOffset);
// 200 + 5 × 16 = 280, the full header.
static_assert(kFirstSlotOffset + 5 * kSlotBytes == PluginState::kHeaderSize);

// Header offset of the slot of a part type that has one.
std::size_t GetSlotOffset(PluginState::Part part)
{
    // Only part types from Lights to DrawBinary have slots; header-only parts throw. Each type
    // maps to 200 + 16 × (type − 2), so type 4 uses the slot at 232.
    const auto type = static_cast<int32_t>(part);
    if (type < static_cast<int32_t>(PluginState::Part::Lights) ||
        type > static_cast<int32_t>(PluginState::Part::DrawBinary)) {
        KO_FAIL("Unexpected plugin state part type of {}", type);
    }
    return kFirstSlotOffset + kSlotBytes * static_cast<std::size_t>(type - 2);
}

int32_t ToFlag(bool value)
{
    // Flags are stored as int32 0 or 1.
    return value ? 1 : 0;
}

} // namespace

// Records the current end of the buffer as the part's start and writes size 0 at once, so the slot
// reads as empty until the scope ends.
PluginState::PartScope::PartScope(PluginState& state, Part part)
    : mState(&state)
    , mPart(part)
    , mOffset(state.Size())
{
    mState->WriteSlot(mPart, mOffset, 0);
}

PluginState::PartScope::~PartScope()
{
    EndPart();
}

// Writes the slot only while mOpen is set and then clears it, so the destructor after an explicit
// EndPart writes nothing. Example: a part begun at 280 bytes with 96 bytes appended gets the slot
// (280, 96).
void PluginState::PartScope::EndPart()
{
    if (mOpen) {
        mOpen = false;
        mState->WriteSlot(mPart, mOffset, mState->Size() - mOffset);
    }
}

// A fresh state is a zeroed header with an identity transform and a default camera. Zero slots
// mean every part is empty, and zero flags mean no camera or lights.
PluginState::PluginState()
    : mData(kHeaderSize, 0)
{
    WriteAt(kGlobalTransformOffset, glm::mat4(1.0f));
    WriteAt(kCameraOffset, CameraInfo{});
}

PluginState::PluginState(std::vector<unsigned char> bytes)
    : mData(std::move(bytes))
{
    // Only the length is checked here; slots are checked when GetPart reads them.
    if (mData.size() < kHeaderSize) {
        KO_FAIL("A plugin state of {} bytes is shorter than its {}-byte header", mData.size(), kHeaderSize);
    }
}

void PluginState::Append(const void* bytes, std::size_t count)
{
    // Returning on zero keeps a null pointer with no bytes away from the pointer arithmetic and
    // the insert.
    if (count == 0) {
        return;
    }
    const auto* first = static_cast<const unsigned char*>(bytes);
    mData.insert(mData.end(), first, first + count);
}

// The returned pointer is invalidated by any later growth of the buffer; the new bytes start at
// zero.
void* PluginState::Extend(std::size_t count)
{
    const std::size_t start = mData.size();
    mData.resize(start + count);
    return mData.data() + start;
}

// A zero size means an empty part, with null data whatever the offset. Otherwise the part must
// start after the header and fit in the buffer. The offset is checked against the buffer size
// first, so mData.size() - offset cannot wrap. Example: in a 300-byte state, offset 290 with size
// 20 exceeds the 10 remaining bytes and throws.
PluginState::PartView PluginState::GetPart(Part part) const
{
    uint64_t offset = 0;
    uint64_t size = 0;
    ReadSlot(part, offset, size);
    PartView view{part, nullptr, 0};
    if (size == 0) {
        return view;
    }
    if (offset < kHeaderSize || offset > mData.size() || size > mData.size() - offset) {
        KO_FAIL("Plugin state part {} at offset {} with {} bytes lies outside the state's {} bytes",
                static_cast<int32_t>(part), offset, size, mData.size());
    }
    view.mData = mData.data() + offset;
    view.mSize = static_cast<std::size_t>(size);
    return view;
}

void PluginState::SetCommonData(const glm::mat4& globalTransform, bool msaa, float transitionCompletion)
{
    WriteAt(kGlobalTransformOffset, globalTransform);
    WriteAt(kMSAAOffset, ToFlag(msaa));
    WriteAt(kTransitionCompletionOffset, transitionCompletion);
}

glm::mat4 PluginState::GetGlobalTransform() const
{
    return ReadAt<glm::mat4>(kGlobalTransformOffset);
}

bool PluginState::IsMSAA() const
{
    return ReadAt<int32_t>(kMSAAOffset) != 0;
}

float PluginState::GetTransitionCompletion() const
{
    return ReadAt<float>(kTransitionCompletionOffset);
}

// When no camera is needed, the stored camera bytes are left as they were, which on a fresh state
// is the default camera.
void PluginState::SetCamera(bool needCamera, const CameraInfo& camera)
{
    WriteAt(kNeedCameraOffset, ToFlag(needCamera));
    if (needCamera) {
        WriteAt(kCameraOffset, camera);
    }
}

bool PluginState::NeedsCamera() const
{
    return ReadAt<int32_t>(kNeedCameraOffset) != 0;
}

CameraInfo PluginState::GetCamera() const
{
    return ReadAt<CameraInfo>(kCameraOffset);
}

// The flag is always written, but the lights part only when lights are needed; needed with no
// lights gives an empty part. When lights are not needed, the lights slot keeps what it had.
void PluginState::SetLights(bool needLights, std::span<const Light> lights)
{
    WriteAt(kNeedLightsOffset, ToFlag(needLights));
    if (needLights) {
        PartScope scope(*this, Part::Lights);
        scope.Append(lights.data(), lights.size_bytes());
    }
}

bool PluginState::NeedsLights() const
{
    return ReadAt<int32_t>(kNeedLightsOffset) != 0;
}

// The part must hold whole lights. An empty part has null data, so the copy is skipped then.
std::vector<Light> PluginState::GetLights() const
{
    const PartView part = GetPart(Part::Lights);
    if (part.mSize % sizeof(Light) != 0) {
        KO_FAIL("The plugin state's lights part of {} bytes is no whole number of {}-byte lights", part.mSize,
                sizeof(Light));
    }
    std::vector<Light> lights(part.mSize / sizeof(Light));
    if (!lights.empty()) {
        std::memcpy(lights.data(), part.mData, part.mSize);
    }
    return lights;
}

// The value is dumped before the part starts, so a dump that throws (the strict handler refuses
// invalid UTF-8) leaves no part behind.
void PluginState::AppendJSONPart(Part part, const nlohmann::json& value)
{
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    PartScope scope(*this, part);
    scope.Append(text.data(), text.size());
}

nlohmann::json PluginState::GetPreDraw() const
{
    return ParseJSONPart(Part::PreDraw);
}

nlohmann::json PluginState::GetDraw() const
{
    return ParseJSONPart(Part::Draw);
}

// An empty part gives an empty result without calling the packer.
ParameterPacker::UnpackedStructs PluginState::UnpackParameters() const
{
    const PartView part = GetPart(Part::PackedParameters);
    if (part.mSize == 0) {
        return {};
    }
    return ParameterPacker::UnpackStructs(part.mData, part.mSize);
}

// The camera, its aperture and the lights appear only when their flags say so. Empty PreDraw and
// Draw parts become null, and DrawBinary is always present, empty when unset.
nlohmann::json PluginState::ToJson(const ParameterPacker& packer) const
{
    nlohmann::json json;
    json["NeedCamera"] = NeedsCamera();
    if (NeedsCamera()) {
        const CameraInfo camera = GetCamera();
        nlohmann::json& cameraJson = json["Camera"];
        cameraJson = {
            {"View", camera.mView},
            {"CameraType", camera.mCameraType},
            {"FocalLength", camera.mFocalLength},
            {"Near", camera.mNear},
            {"Far", camera.mFar},
            {"Zoom", camera.mZoom},
            {"UseAperture", camera.mUseAperture},
        };
        if (camera.mUseAperture != 0) {
            cameraJson["Horizontal"] = camera.mAperture.mHorizontal;
            cameraJson["Vertical"] = camera.mAperture.mVertical;
        }
    }
    json["CommonData"] = {
        {"GlobalTransform", GetGlobalTransform()},
        {"MSAA", IsMSAA()},
        {"TransitionCompletion", GetTransitionCompletion()},
    };
    json["NeedLights"] = NeedsLights();
    if (NeedsLights()) {
        json["Lights"] = GetLights();
    }
    json["PackedParameters"] = packer.PackedToJSON(UnpackParameters());
    json["PreDraw"] = GetPreDraw();
    json["Draw"] = GetDraw();
    const std::span<const unsigned char> binary = GetPart(Part::DrawBinary).Bytes();
    json["DrawBinary"] = nlohmann::json::binary(std::vector<std::uint8_t>(binary.begin(), binary.end()));
    return json;
}

// An empty part is JSON null rather than a parse error.
nlohmann::json PluginState::ParseJSONPart(Part part) const
{
    const PartView view = GetPart(part);
    if (view.mSize == 0) {
        return nullptr;
    }
    return ParseJSONInput(std::string_view(reinterpret_cast<const char*>(view.mData), view.mSize));
}

// Throws through GetSlotOffset for a part without a slot.
void PluginState::WriteSlot(Part part, uint64_t offset, uint64_t size)
{
    const std::size_t slot = GetSlotOffset(part);
    WriteAt(slot, offset);
    WriteAt(slot + 8, size);
}

void PluginState::ReadSlot(Part part, uint64_t& offset, uint64_t& size) const
{
    const std::size_t slot = GetSlotOffset(part);
    offset = ReadAt<uint64_t>(slot);
    size = ReadAt<uint64_t>(slot + 8);
}

// No bounds check: the offset plus sizeof(T) must lie inside the buffer. This holds for the header
// offsets used here, since every state has at least the header.
template <typename T>
void PluginState::WriteAt(std::size_t offset, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(mData.data() + offset, &value, sizeof(T));
}

// Same rule as WriteAt; memcpy reads the bytes without relying on the buffer's alignment for T.
template <typename T>
T PluginState::ReadAt(std::size_t offset) const
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, mData.data() + offset, sizeof(T));
    return value;
}

} // namespace ko
