/*
 * Packs current parameter values into binary structs declared in a JSON description, and reads
 * such packs back. The constructor reads the script file names and the struct declarations,
 * checking that each member fits its struct. PackFromGetter takes this thread's script context and
 * writes a directory header. Then, for each struct in declaration order, it fills a script object
 * from source parameters, lets an optional script function change it, and copies the object's
 * members to their offsets in an appended block. UnpackStructs splits such a blob by its
 * directory, and PackedToJSON turns the blocks back into values per declared member. Script
 * contexts are shared across threads in mScripts under mMutex.
 */
#include <PluginBase/Parameters/ParameterPacker.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Ramp.h>
#include <PluginBase/Script/JSContext.h>
#include <PluginBase/Script/ScriptException.h>

#include "Misc/PathUtf8.h"
#include "Parameters/PackedStructObject.h"
#include "Platform/Process.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

// Failures of setting a member name the packing step they belong to, SetJSStructValuesFromGetter,
// from whichever of its helpers they arise.
#define KO_FAIL_SETTING_MEMBER(...)                                                                 \
    throw ::ko::Exception(__FILE__, __LINE__, "ko::ParameterPacker::SetJSStructValuesFromGetter",  \
                          ::ko::kErrInternalStructDamaged, ::fmt::format(__VA_ARGS__))

namespace ko {
namespace {

using nlohmann::json;
using MemberType = ParameterPacker::MemberType;

// The table GetMemberTypeFromString builds its lookup from; matching is exact and case-sensitive.
constexpr std::array<std::pair<std::string_view, MemberType>, 7> kMemberTypeNames{{
    {"Bool", MemberType::Bool},
    {"Int32", MemberType::Int32},
    {"Float32", MemberType::Float32},
    {"Vec2", MemberType::Vec2},
    {"Vec3", MemberType::Vec3},
    {"Vec4", MemberType::Vec4},
    {"Mat4x4", MemberType::Mat4x4},
}};

// The script class a single vector or matrix member holds, with its data size; indexed by type.
struct InstanceClass {
    const char* name;
    std::size_t byteCount;
};
// Entries are looked up by the numeric value of MemberType, so each position must describe the
// type with that value. The three scalar slots stay empty because scalars never reach an instance
// lookup.
constexpr std::array<InstanceClass, 7> kInstanceClasses{{
    {nullptr, 0},
    {nullptr, 0},
    {nullptr, 0},
    {"vec2", 8},
    {"vec3", 12},
    {"vec4", 16},
    {"mat4x4", 64},
}};

// The leading u64 that holds the number of structs in a pack.
constexpr std::size_t kCountBytes = 8;
// Each directory entry is four u64s: name offset, name length, data offset and data size.
constexpr std::size_t kDirectoryEntryBytes = 32;
// Every packed value is one i32 or f32, whatever the member type.
constexpr std::size_t kValueBytes = 4;
// Used only when deciding whether an unpacked float array collapses to one value.
constexpr double kFloatTolerance = 1e-5;

MemberType GetMemberTypeFromString(const std::string& text)
{
    // Built once, on the first call, from kMemberTypeNames.
    static const std::unordered_map<std::string_view, MemberType, FNV1aHash> table(kMemberTypeNames.begin(),
                                                                                    kMemberTypeNames.end());
    const auto found = table.find(text);
    if (found == table.end()) {
        KO_FAIL("Unknown member type of {}", text);
    }
    return found->second;
}

// A description number as i32: booleans give 0 or 1, fractions are truncated toward zero, and a
// number outside the i32 range is refused.
int32_t ReadInt32(const json& value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        // Written so that NaN fails too, since both comparisons are false for it. For example,
        // 2147483647.5 passes and becomes 2147483647, while 2147483648.0 is refused.
        if (!(number > -2147483649.0 && number < 2147483648.0)) {
            KO_FAIL("The number {} in the pack description is outside the 32-bit range", value.dump());
        }
    }
    // A string or other non-number makes the json library throw here.
    return value.get<int32_t>();
}

int32_t ReadOptionalInt32(const json& object, std::string_view key, int32_t fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : ReadInt32(*found);
}

ParameterPacker::Member ReadMember(const json& object)
{
    ParameterPacker::Member member;
    // name, offset and type are required, and at() throws if any is missing. sourceParameter
    // defaults to -1, meaning no source, and arraySize defaults to 0.
    member.name = object.at("name").get<std::string>();
    member.offset = ReadInt32(object.at("offset"));
    member.sourceParameter = ReadOptionalInt32(object, "sourceParameter", -1);
    member.type = GetMemberTypeFromString(object.at("type").get<std::string>());
    member.arraySize = ReadOptionalInt32(object, "arraySize", 0);
    return member;
}

duk_ret_t TestPrint(duk_context* context)
{
    // Coerces argument 0 to a string in place; returning 0 gives the script undefined.
    duk_safe_to_string(context, 0);
    return 0;
}

duk_ret_t CallProgram(duk_context* context, void* /*data*/)
{
    // Runs the compiled program on top of the stack with no arguments; returning 1 keeps its
    // result as the single value CreateScript later pops.
    duk_call(context, 0);
    return 1;
}

void AppendU64(PluginState& state, uint64_t value)
{
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Least significant byte first, whatever the host, so that ReadU64 reads it back the same
        // everywhere; 0x0102 is stored as 02 01 followed by six zeros.
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    state.Append(bytes.data(), bytes.size());
}

uint64_t ReadU64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// start and count lie inside size bytes.
bool IsInside(uint64_t start, uint64_t count, std::size_t size)
{
    // Written as a subtraction after checking start, so a huge start cannot wrap start + count.
    // With start = 2^64 - 2, count 4 and size 100, the function returns false, where the sum would
    // wrap to 2.
    return start <= size && count <= size - start;
}

int32_t ReadI32(const unsigned char* data)
{
    int32_t value = 0;
    // memcpy because values sit at any byte offset; data blocks follow the names with no
    // alignment. Unlike the header, these values are in host byte order.
    std::memcpy(&value, data, sizeof(value));
    return value;
}

float ReadF32(const unsigned char* data)
{
    float value = 0.0f;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// A script number packed as i32: not a number gives 0, fractions are truncated toward zero and
// numbers beyond the range are clamped.
int32_t ToPackedInt32(double number)
{
    // Checked first because clamp passes NaN through and casting NaN to an integer is undefined.
    if (std::isnan(number)) {
        return 0;
    }
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // For example, 3e9 gives 2147483647, -7.9 gives -7 and minus infinity gives the i32 minimum.
    return static_cast<int32_t>(std::clamp(number, kMin, kMax));
}

std::vector<float> SampleRamp(const std::string& text, std::size_t count)
{
    Ramp ramp(0, 1.0f, 1.0f);
    ramp.FromJSON(text);
    std::vector<float> values(count);
    // A single element samples the start of the ramp.
    const float last = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        // Samples are evenly spaced over 0 to 1 inclusive: count 5 reads at 0, 0.25, 0.5, 0.75 and
        // 1. A count of 0 gives an empty vector.
        values[i] = ramp.Evaluate(static_cast<float>(i) / last);
    }
    return values;
}

// The popup item at position, or the first item when no popup is named.
int32_t GetPopupOrFirst(const ParameterCurrentValueGetter& getter, int32_t position)
{
    return position == -1 ? 0 : getter.GetPopup(position);
}

// count RGBA colours of the gradient value of the parameter at source.
std::vector<float> SampleGradient(const ParameterCurrentValueGetter& getter, int32_t source, std::size_t count)
{
    std::vector<float> values(count * 4);
    const auto samples = static_cast<int32_t>(count);
    const auto& settings = getter.GetDescription(source).GetSettings<ParameterCustomSettings>();
    // The settings' valueType picks the gradient class that parses the custom JSON. The colour
    // space variant also takes its colour space and hue interpolation from popups named in its
    // settings.
    if (settings.valueType == "GradientColorSpace") {
        // The settings must really be GradientColorSpaceSettings when the valueType says so;
        // otherwise dynamic_cast on a reference throws std::bad_cast.
        const auto& spaces = dynamic_cast<const GradientColorSpaceSettings&>(settings);
        GradientColorSpace gradient(0, glm::vec3(1.0f), glm::vec3(1.0f));
        gradient.FromJSON(getter.GetCustom(source));
        gradient.SampleToArray(values.data(), samples, GetPopupOrFirst(getter, spaces.colorSpaceIndex),
                               GetPopupOrFirst(getter, spaces.hueInterpolationIndex));
    } else {
        Gradient gradient(3, glm::vec3(1.0f), glm::vec3(1.0f));
        gradient.FromJSON(getter.GetCustom(source));
        gradient.SampleToArray(values.data(), samples);
    }
    return values;
}

// What a member may be, whatever the script did: no arrays of bools or matrices, and a source
// parameter only for single scalars and vectors, ramp arrays and gradient arrays.
void CheckMemberRules(const ParameterPacker::Member& member, const std::string& structName, bool hasSource)
{
    // For arrays, only Float32 (ramp) and Vec4 (gradient) may have a source. For single members,
    // only Vec4 and Mat4x4 may not.
    const bool sourceRefused = member.IsArray() ? member.type != MemberType::Float32 && member.type != MemberType::Vec4
                                                : member.type == MemberType::Vec4 || member.type == MemberType::Mat4x4;
    if (member.IsArray() && (member.type == MemberType::Bool || member.type == MemberType::Mat4x4)) {
        KO_FAIL_SETTING_MEMBER("Array of {} is not supported. Member {} of struct {}.",
                               member.type == MemberType::Bool ? "bools" : "mat4x4", member.name, structName);
    }
    // A sourceParameter whose description has no host index arrives here as hasSource false, so it
    // is never refused and simply yields defaults.
    if (hasSource && sourceRefused) {
        KO_FAIL_SETTING_MEMBER("Member {} of struct {} can't be loaded from a source parameter.", member.name,
                               structName);
    }
}

// The typed array the script put in an array member, with 4-byte elements.
PackedStructObject::Array FindTypedArray(PackedStructObject& object, const std::string& structName,
                                         const ParameterPacker::Member& member)
{
    const PackedStructObject::Array array = object.FindArray(member.name);
    if (!array.isBufferData) {
        KO_FAIL_SETTING_MEMBER("Member {} of struct {} must be of type {}.", member.name, structName,
                               member.type == MemberType::Int32 ? "Int32Array" : "Float32Array");
    }
    const std::size_t expected = static_cast<std::size_t>(member.arraySize) *
        static_cast<std::size_t>(member.GetArrayElementValuesCount());
    // Before the script runs, only an empty array is refused, which also keeps the division in the
    // next message from dividing by zero. The exact length is checked after the script, in
    // PackStructFromJSValues.
    if (array.length == 0) {
        KO_FAIL_SETTING_MEMBER("Member {} of struct {} expected to be of length {} but has {}.", member.name,
                               structName, expected, array.length);
    }
    // Elements must be 4 bytes wide: a Float64Array of length 3 has byteLength 24, not 12, and is
    // refused.
    if (array.byteLength != array.length * kValueBytes) {
        KO_FAIL_SETTING_MEMBER(
            "Member {} of struct {} must be of type Int32Array or Float32Array (current element size of {}).",
            member.name, structName, array.byteLength / array.length);
    }
    return array;
}

// A Float32 array samples the source's ramp, a Vec4 array its gradient, one colour per 4 elements.
std::vector<float> SampleArraySource(const ParameterPacker::Member& member, int32_t source,
                                     const ParameterCurrentValueGetter& getter, std::size_t length)
{
    // A Vec4 array of length 32 gets 8 colours of 4 floats each. A length that is not a multiple
    // of 4 leaves its last elements unsampled.
    return member.type == MemberType::Float32 ? SampleRamp(getter.GetCustom(source), length)
                                              : SampleGradient(getter, source, length / 4);
}

// Zeroes the member's typed array, then fills it from the member's source if it has one.
void SetArrayMember(PackedStructObject& object, const std::string& structName, const ParameterPacker::Member& member,
                    bool hasSource, const ParameterCurrentValueGetter& getter)
{
    const PackedStructObject::Array array = FindTypedArray(object, structName, member);
    // Zeroed first so that a member without a source, or the tail past the sampled values, holds
    // zeros. With length 10, a gradient gives 2 colours (8 floats) and the last 2 stay 0.
    std::memset(array.data, 0, array.byteLength);
    if (hasSource) {
        const std::vector<float> values = SampleArraySource(member, member.sourceParameter, getter, array.length);
        // Never overflows the array: a ramp gives exactly length floats and a gradient gives
        // (length / 4) * 4.
        std::memcpy(array.data, values.data(), values.size() * sizeof(float));
    }
}

// Overwrites the data of the vector or matrix instance the member holds: the source's point for
// a Vec2 or Vec3 with a source, zeros otherwise.
void SetInstanceMember(PackedStructObject& object, const std::string& structName,
                       const ParameterPacker::Member& member, bool hasSource,
                       const ParameterCurrentValueGetter& getter)
{
    // Sized for the largest instance, a 4x4 matrix of 16 floats, so the copy below stays in bounds
    // for every class. Vec4 and Mat4x4 never have a source after CheckMemberRules, so they are
    // always zeroed.
    std::array<float, 16> values{};
    if (hasSource && member.type == MemberType::Vec2) {
        const glm::vec2 value = getter.GetVec2Absolute(member.sourceParameter);
        std::copy_n(&value.x, 2, values.begin());
    } else if (hasSource && member.type == MemberType::Vec3) {
        const glm::vec3 value = getter.GetVec3Absolute(member.sourceParameter);
        std::copy_n(&value.x, 3, values.begin());
    }
    const InstanceClass& instance = kInstanceClasses[static_cast<std::size_t>(member.type)];
    unsigned char* data = object.FindInstanceData(member.name, instance.byteCount);
    // FindInstanceData is given the class's byte count, and a null result means the script value
    // cannot take the member's data.
    if (data == nullptr) {
        KO_FAIL_SETTING_MEMBER("Member {} of struct {} must be an instance of {}.", member.name, structName,
                               instance.name);
    }
    std::memcpy(data, values.data(), instance.byteCount);
}

// The member's values as JSON numbers, integers for the integer types.
json ReadArrayValues(const ParameterPacker::Member& member, const unsigned char* data)
{
    // Vec3 elements count 4 values here, so the padding slot appears in the flattened list.
    const auto count = static_cast<std::size_t>(member.arraySize) *
        static_cast<std::size_t>(member.GetArrayElementValuesCount());
    const bool integers = member.type == MemberType::Bool || member.type == MemberType::Int32;
    json values = json::array();
    bool allEqual = true;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* value = data + i * kValueBytes;
        if (integers) {
            values.push_back(ReadI32(value));
            allEqual = allEqual && ReadI32(value) == ReadI32(data);
        } else {
            values.push_back(static_cast<double>(ReadF32(value)));
            allEqual = allEqual && std::abs(ReadF32(value) - ReadF32(data)) <= kFloatTolerance;
        }
    }
    // When every element matches the first, the array collapses to that one value: floats [0.5,
    // 0.5, 0.500001] give 0.5. A zero count gives an empty array.
    return allEqual && count > 0 ? values.front() : values;
}

json ReadMemberValue(const ParameterPacker::Member& member, const unsigned char* data)
{
    if (member.IsArray()) {
        return ReadArrayValues(member, data);
    }
    const auto floats = [data](std::size_t count) {
        json values = json::array();
        for (std::size_t i = 0; i < count; ++i) {
            values.push_back(static_cast<double>(ReadF32(data + i * kValueBytes)));
        }
        return values;
    };
    switch (member.type) {
    case MemberType::Bool:
    case MemberType::Int32:
        // Bools are read as their packed i32, so they come back as 0 or 1, not true or false.
        return ReadI32(data);
    case MemberType::Float32:
        return static_cast<double>(ReadF32(data));
    case MemberType::Vec2:
        return floats(2);
    case MemberType::Vec3:
        // A single Vec3 reads only its 3 floats, although its size takes 16 bytes.
        return floats(3);
    case MemberType::Vec4:
        return floats(4);
    case MemberType::Mat4x4:
        return floats(16);
    }
    KO_FAIL("Inexpected member type of {}", static_cast<int32_t>(member.type));
}

} // namespace

int32_t ParameterPacker::Member::GetArrayElementValuesCount() const
{
    switch (type) {
    case MemberType::Bool:
    case MemberType::Int32:
    case MemberType::Float32:
        return 1;
    case MemberType::Vec2:
        return 2;
    case MemberType::Vec3:
    // In arrays a Vec3 takes 4 slots like a Vec4, so an array of 3 Vec3s is 12 values, or 48
    // bytes.
    case MemberType::Vec4:
        return 4;
    case MemberType::Mat4x4:
        return 16;
    }
    KO_FAIL("Inexpected member type of {}", static_cast<int32_t>(type));
}

int64_t ParameterPacker::Member::GetSizeInBytes() const
{
    // Computed in int64 so that a large arraySize cannot overflow: 2^31 - 1 elements of 16 values
    // at 4 bytes fit easily. A single Vec3 is 16 bytes.
    const int64_t element = int64_t{GetArrayElementValuesCount()} * static_cast<int64_t>(kValueBytes);
    return IsArray() ? element * arraySize : element;
}

ParameterPacker::ParameterPacker(const ParametersManagerBase& manager, const json& description)
    : ParameterDescriptionGetter(manager)
{
    // Both keys are optional, and packs are read only when the description is a JSON object.
    if (const auto files = description.find("packJSFilenames"); files != description.end()) {
        mPackJSFilenames.resize(files->size());
        for (std::size_t i = 0; i < files->size(); ++i) {
            mPackJSFilenames[i] = (*files)[i].get<std::string>();
        }
    }
    if (const auto packs = description.find("packs"); description.is_object() && packs != description.end()) {
        for (std::size_t i = 0; i < packs->size(); ++i) {
            // Packs are read in array order, which becomes the order of the header and the data
            // blocks.
            ReadPack((*packs)[i]);
        }
    }
}

ParameterPacker::~ParameterPacker()
{
    // Contexts are released under the lock, the same as for every other access to mScripts.
    std::lock_guard lock(mMutex);
    mScripts.clear();
}

void ParameterPacker::ReadPack(const json& object)
{
    std::string name = object.at("name").get<std::string>();
    // Duplicate names are refused because the name is both the map key and the directory entry.
    if (mPacks.contains(name)) {
        KO_FAIL("Struct {} is declared more than once", name);
    }
    Pack pack;
    pack.sizeInBytes = ReadInt32(object.at("sizeInBytes"));
    if (pack.sizeInBytes < 0) {
        KO_FAIL("Struct {} has the negative size {}", name, pack.sizeInBytes);
    }
    if (const auto function = object.find("scriptFunction"); function != object.end()) {
        pack.scriptFunction = function->get<std::string>();
    }
    const json& members = object.at("members");
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member member = ReadMember(members[i]);
        const int64_t size = member.GetSizeInBytes();
        // The sum is done in int64, so offsets near the i32 limit cannot wrap. For example, a
        // struct of 16 bytes refuses a Vec3 at offset 4, because 4 + 16 = 20.
        if (member.offset < 0 || member.offset + size > pack.sizeInBytes) {
            KO_FAIL("Member {} of struct {} lies outside the struct: {} bytes at offset {} of {}", member.name, name,
                    size, member.offset, pack.sizeInBytes);
        }
        pack.members.push_back(std::move(member));
    }
    // mPackNames keeps declaration order, which the map does not. The name goes in only after
    // every member has been checked, so a failing pack leaves no trace.
    mPackNames.push_back(name);
    mPacks.emplace(std::move(name), std::move(pack));
}

const ParameterPacker::Pack& ParameterPacker::GetPack(const std::string& name) const
{
    const auto found = mPacks.find(name);
    if (found == mPacks.end()) {
        KO_FAIL("No struct {} is declared", name);
    }
    return found->second;
}

JSContext& ParameterPacker::GetScript()
{
    // One context per thread id, so a context is used by its own thread only.
    const uint32_t thread = platform::GetThreadId();
    {
        std::lock_guard lock(mMutex);
        if (const auto found = mScripts.find(thread); found != mScripts.end()) {
            return *found->second;
        }
    }
    // Made outside the lock: a context belongs to its thread alone.
    OwningPtr<JSContext> script = CreateScript();
    JSContext& result = *script;
    std::lock_guard lock(mMutex);
    mScripts[thread] = std::move(script);
    // The reference points at the context object, not the map slot, so it stays valid when the map
    // grows. It lasts until DropScript or the destructor.
    return result;
}

OwningPtr<JSContext> ParameterPacker::CreateScript() const
{
    OwningPtr<JSContext> script = MakeOwning<JSContext>();
    script->RegisterGlobalFunction("TestPrint", &TestPrint, 1);
    for (const std::string& fileName : mPackJSFilenames) {
        // Files run in list order, so a file can use globals defined by the ones before it.
        script->PCompile(PathFromUtf8(fileName), 0);
        if (!script->SafeCall(&CallProgram, nullptr, 1, 1)) {
            KO_THROW_SCRIPT(script->PopErrorStack(), "Failed to call duk_pcall(*context, 0)");
        }
        // Pops the program's result and keeps the stack as it was before the file.
        script->SetTop(script->GetTop() - 1);
    }
    return script;
}

// noexcept because it runs inside PackFromGetter's catch block. The next GetScript on this thread
// then builds a new context.
void ParameterPacker::DropScript() noexcept
{
    std::lock_guard lock(mMutex);
    mScripts.erase(platform::GetThreadId());
}

void ParameterPacker::PackFromGetter(PluginState& state, const ParameterCurrentValueGetter& getter)
{
    JSContext& script = GetScript();
    try {
        // The order is script setup, then the header, then one block per struct, matching the
        // offsets WriteHeader computes.
        GetPluginBase().SetupPackScript(script, getter);
        WriteHeader(state);
        for (const std::string& name : mPackNames) {
            PackStruct(state, script, name, getter);
        }
    } catch (...) {
        // Only a context that reports itself broken is dropped; others are kept for later calls.
        // Bytes already appended to state stay there when the exception is rethrown.
        if (script.IsBroken()) {
            DropScript();
        }
        throw;
    }
}

void ParameterPacker::PackStruct(PluginState& state, JSContext& script, const std::string& name,
                                 const ParameterCurrentValueGetter& getter) const
{
    const Pack& pack = GetPack(name);
    PackedStructObject object(script, name);
    // Source values go into the object first, so the script function sees them and may change
    // them. Without a scriptFunction, the packed values are exactly the source values.
    SetJSStructValuesFromGetter(object, name, pack, getter);
    if (!pack.scriptFunction.empty() && !script.CallGlobalWithValueGetter(pack.scriptFunction, getter)) {
        KO_THROW_SCRIPT(script.PopErrorStack(), "Failed to call duk_pcall(script, 1)");
    }
    PackStructFromJSValues(state, object, name, pack);
}

void ParameterPacker::WriteHeader(PluginState& state) const
{
    const std::size_t count = mPackNames.size();
    // With structs "A" of 16 bytes and "Bc" of 8, names start at 8 + 32 * 2 = 72 and data starts
    // at 72 + 1 + 2 = 75. The entries are (72, 1, 75, 16) and (73, 2, 91, 8).
    uint64_t nameOffset = kCountBytes + kDirectoryEntryBytes * count;
    uint64_t dataOffset = nameOffset;
    for (const std::string& name : mPackNames) {
        dataOffset += name.size();
    }
    AppendU64(state, count);
    for (const std::string& name : mPackNames) {
        const auto size = static_cast<uint64_t>(GetPack(name).sizeInBytes);
        AppendU64(state, nameOffset);
        AppendU64(state, name.size());
        AppendU64(state, dataOffset);
        AppendU64(state, size);
        nameOffset += name.size();
        // Blocks are appended later in this same order, which is why each data offset is the
        // running sum of the earlier sizes.
        dataOffset += size;
    }
    for (const std::string& name : mPackNames) {
        // Names are written back to back with no terminator; their lengths come from the
        // directory.
        state.Append(name.data(), name.size());
    }
}

bool ParameterPacker::HasValidSource(const Member& member) const
{
    // A parameter with no host index counts as no source, so the member gets its default value.
    return member.sourceParameter != -1 && GetDescription(member.sourceParameter).hostIndex != -1;
}

void ParameterPacker::SetJSStructValuesFromGetter(PackedStructObject& object, const std::string& structName,
                                                  const Pack& pack, const ParameterCurrentValueGetter& getter) const
{
    for (const Member& member : pack.members) {
        const bool hasSource = HasValidSource(member);
        CheckMemberRules(member, structName, hasSource);
        if (member.IsArray()) {
            SetArrayMember(object, structName, member, hasSource, getter);
        } else {
            SetSingleMember(object, structName, member, hasSource, getter);
        }
    }
}

void ParameterPacker::SetSingleMember(PackedStructObject& object, const std::string& structName, const Member& member,
                                      bool hasSource, const ParameterCurrentValueGetter& getter) const
{
    const int32_t source = member.sourceParameter;
    switch (member.type) {
    case MemberType::Bool:
        // Without a source, members default to false, 0, 0.0 or a zero vector or matrix.
        object.SetBool(member.name, hasSource && getter.GetBool(source));
        break;
    case MemberType::Int32:
        object.SetNumber(member.name, hasSource ? ReadInt32Source(structName, member, getter) : 0);
        break;
    case MemberType::Float32:
        object.SetNumber(member.name, hasSource ? getter.GetDouble(source) : 0.0);
        break;
    default:
        SetInstanceMember(object, structName, member, hasSource, getter);
        break;
    }
}

int32_t ParameterPacker::ReadInt32Source(const std::string& structName, const Member& member,
                                         const ParameterCurrentValueGetter& getter) const
{
    const int32_t source = member.sourceParameter;
    const ParameterValueType valueType = GetDescription(source).valueType;
    if (valueType != ParameterValueType::Int && valueType != ParameterValueType::Popup) {
        KO_FAIL_SETTING_MEMBER("Source parameter {} for member {} of struct {} must be of type int.", source,
                               member.name, structName);
    }
    // A popup is packed as its selected index.
    return valueType == ParameterValueType::Int ? getter.GetInt(source) : getter.GetPopup(source);
}

void ParameterPacker::PackStructFromJSValues(PluginState& state, PackedStructObject& object,
                                             const std::string& structName, const Pack& pack) const
{
    // One block of sizeInBytes is appended per struct. Offsets were checked against that size in
    // ReadPack, so every member write below stays inside it.
    auto* block = static_cast<unsigned char*>(state.Extend(static_cast<std::size_t>(pack.sizeInBytes)));
    for (const Member& member : pack.members) {
        unsigned char* target = block + member.offset;
        if (member.IsArray()) {
            const PackedStructObject::Array array = object.FindArray(member.name);
            if (!array.isBufferData) {
                KO_FAIL("Member {} of struct {} must be an array.", member.name, structName);
            }
            const std::size_t expected = static_cast<std::size_t>(member.arraySize) *
                static_cast<std::size_t>(member.GetArrayElementValuesCount());
            // The exact length is checked only now, because the script function may have replaced
            // or resized the array.
            if (array.length != expected) {
                KO_FAIL("Member {} of struct {} expected to be of length {} but has {}.", member.name, structName,
                        expected, array.length);
            }
            if (array.byteLength != array.length * kValueBytes) {
                KO_FAIL("Member {} of struct {} must be of type Int32Array or Float32Array (current element size "
                        "of {}).",
                        member.name, structName, array.byteLength / array.length);
            }
            std::memcpy(target, array.data, array.byteLength);
            continue;
        }
        switch (member.type) {
        case MemberType::Bool: {
            // Any value the script left is packed by its truthiness as 1 or 0.
            const int32_t value = object.ReadScalar(member.name).isTrue ? 1 : 0;
            std::memcpy(target, &value, sizeof(value));
            break;
        }
        case MemberType::Int32: {
            const PackedStructObject::Scalar scalar = object.ReadScalar(member.name);
            // A value that is not a number packs as 0 for integers, but as NaN for floats below.
            const int32_t value = scalar.isNumber ? ToPackedInt32(scalar.number) : 0;
            std::memcpy(target, &value, sizeof(value));
            break;
        }
        case MemberType::Float32: {
            const PackedStructObject::Scalar scalar = object.ReadScalar(member.name);
            const float value = scalar.isNumber ? ToHostFloat(scalar.number)
                                                : std::numeric_limits<float>::quiet_NaN();
            std::memcpy(target, &value, sizeof(value));
            break;
        }
        default: {
            const InstanceClass& instance = kInstanceClasses[static_cast<std::size_t>(member.type)];
            const unsigned char* data = object.FindInstanceData(member.name, instance.byteCount);
            if (data == nullptr) {
                KO_FAIL("Member {} of struct {} must be an instance of {}.", member.name, structName, instance.name);
            }
            // A Vec3 is followed by a zero the block already holds.
            std::memcpy(target, data, instance.byteCount);
            break;
        }
        }
    }
}

// The blob must hold an 8-byte count, then that many 32-byte entries, with each name and data
// range inside size.
ParameterPacker::UnpackedStructs ParameterPacker::UnpackStructs(const void* blob, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(blob);
    if (size < kCountBytes) {
        KO_FAIL("The packed parameters have {} bytes, too few for their count", size);
    }
    const uint64_t count = ReadU64(bytes);
    // Checked by division so that 8 + 32 * count cannot overflow. A blob of 100 bytes allows at
    // most 2 entries, since 92 / 32 = 2.
    if (count > (size - kCountBytes) / kDirectoryEntryBytes) {
        KO_FAIL("The packed parameters' directory of {} entries does not fit in {} bytes", count, size);
    }
    UnpackedStructs unpacked;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + kCountBytes + kDirectoryEntryBytes * i;
        const uint64_t nameOffset = ReadU64(entry);
        const uint64_t nameLength = ReadU64(entry + 8);
        const uint64_t dataOffset = ReadU64(entry + 16);
        const uint64_t dataSize = ReadU64(entry + 24);
        if (!IsInside(nameOffset, nameLength, size) || !IsInside(dataOffset, dataSize, size)) {
            KO_FAIL("Entry {} of the packed parameters points outside their {} bytes", i, size);
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes + nameOffset), nameLength);
        unpacked.names.push_back(name);
        // try_emplace keeps the first block when a name repeats, while names lists every
        // occurrence.
        unpacked.blocks.try_emplace(name, bytes + dataOffset, dataSize);
    }
    return unpacked;
}

json ParameterPacker::PackedToJSON(const UnpackedStructs& unpacked) const
{
    json result = json::object();
    // Walks the declared structs, not the blob's, so extra structs in the blob are ignored and a
    // missing one is refused.
    for (const std::string& name : mPackNames) {
        const Pack& pack = GetPack(name);
        const auto found = unpacked.blocks.find(name);
        if (found == unpacked.blocks.end()) {
            KO_FAIL("The packed parameters hold no struct {}", name);
        }
        // A block shorter than declared is refused; a longer one is read only up to its members.
        if (found->second.size() < static_cast<std::size_t>(pack.sizeInBytes)) {
            KO_FAIL("Struct {} has {} bytes in the packed parameters instead of {}", name, found->second.size(),
                    pack.sizeInBytes);
        }
        json& values = result[name];
        values = json::object();
        for (const Member& member : pack.members) {
            values[member.name] = ReadMemberValue(member, found->second.data() + member.offset);
        }
    }
    return result;
}

} // namespace ko

#undef KO_FAIL_SETTING_MEMBER
