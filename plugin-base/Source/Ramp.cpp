/*
 * A ramp parameter value: a map from key positions to values, plus an interpolation mode and a
 * type, evaluated at any x into [0, 1]. It round-trips through JSON text, with keys as [position,
 * value] pairs, and through a little-endian binary record of type, interpolation and key count as
 * int32, followed by each key as two floats. Interpolate blends two ramps key by key, and GetRamp
 * builds one from a parameter's custom text. Smooth evaluation fits a cubic Bezier between
 * neighbouring keys and solves for x by bisection.
 */
#include <PluginBase/Ramp.h>

#include "Parameters/Custom/CustomJSON.h"
#include "Parameters/Custom/KeyPairs.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace ko {
namespace {

using nlohmann::json;

// Fields are copied with memcpy in native order, so a big-endian build stops here instead of
// writing a different record.
static_assert(std::endian::native == std::endian::little, "the binary ramp record is little-endian");

constexpr float kPi = 3.1415927f;
// Used for empty text: constant 1, with keys at 0 and 1 and type and interpolation 0.
constexpr std::string_view kDefaultRamp = R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})";
// The header is three int32 fields and each key adds two floats, so three keys make 12 + 3 × 8 =
// 36 bytes.
constexpr int64_t kRecordHeaderSize = 12;
constexpr int64_t kRecordKeySize = 8;

float Clamp(float value)
{
    // Written as !(value < 1) so that a NaN maps to 1; otherwise 1.5 gives 1, -0.2 gives 0, and
    // 0.4 stays.
    if (!(value < 1.0f)) {
        return 1.0f;
    }
    return value < 0.0f ? 0.0f : value;
}

// x coordinate (or y) of the cubic Bezier through p0..p3 at s.
float Bezier(float s, float p0, float p1, float p2, float p3)
{
    // t is the weight of p0: s = 0 gives p0 and s = 1 gives p3.
    const float t = 1.0f - s;
    return t * t * t * p0 + 3.0f * t * t * s * p1 + 3.0f * t * s * s * p2 + s * s * s * p3;
}

using Keys = std::map<float, float>;

// Builds a Bezier from left to right whose inner control points aim along the line between the
// neighbouring keys, each pulled in by a share of 0.3 of the chord. It then finds the s whose x
// matches and returns the y at that s. At either end of the map, the missing neighbour is replaced
// by the end key itself.
float EvaluateSmooth(const Keys& keys, Keys::const_iterator left, Keys::const_iterator right, float x)
{
    const glm::vec2 p0(left->first, left->second);
    const glm::vec2 p3(right->first, right->second);
    const glm::vec2 before = left == keys.begin() ? p0 : glm::vec2(std::prev(left)->first, std::prev(left)->second);
    const auto next = std::next(right);
    const glm::vec2 after = next == keys.end() ? p3 : glm::vec2(next->first, next->second);
    const float chord = glm::distance(p3, p0);
    const float handle = 0.3f * chord;
    // At the first key, before equals p0, so p1 = p0 + 0.3 × (p3 − p0); with keys (0, 0) and (1,
    // 1) that is (0.3, 0.3).
    const glm::vec2 p1 = p0 + handle / (glm::distance(p0, before) + chord) * (p3 - before);
    const glm::vec2 p2 = p3 - handle / (glm::distance(after, p3) + chord) * (after - p0);
    const auto bx = [&](float s) { return Bezier(s, p0.x, p1.x, p2.x, p3.x); };

    float s = 0.0f;
    // An x within 0.001 of either key snaps to that end.
    if (x <= p0.x + 0.001f) {
        s = 0.0f;
    } else if (x >= p3.x - 0.001f) {
        s = 1.0f;
    } else {
        // The first split at s = 0.5 picks the half whose x range holds x.
        const float middle = bx(0.5f);
        float s0 = middle <= x ? 0.5f : 0.0f;
        float x0 = middle <= x ? middle : p0.x;
        float s1 = middle <= x ? 1.0f : 0.5f;
        float x1 = middle <= x ? p3.x : middle;
        // At most four halvings follow; then x is interpolated linearly inside the bracket, which
        // by then spans 1/32 in s.
        for (int depth = 1;; ++depth) {
            if (x0 + 0.001f >= x) {
                s = s0;
                break;
            }
            if (x >= x1 - 0.001f) {
                s = s1;
                break;
            }
            if (depth >= 5) {
                s = s0 + (x - x0) / (x1 - x0) * (s1 - s0);
                break;
            }
            const float sm = (s0 + s1) / 2.0f;
            const float xm = bx(sm);
            if (xm > x) {
                s1 = sm;
                x1 = xm;
            } else {
                s0 = sm;
                x0 = xm;
            }
        }
    }
    return Bezier(s, p0.y, p1.y, p2.y, p3.y);
}

// Reads the binary record field by field, refusing a field that does not fit.
class RampRecordReader {
public:
    // A null data pointer counts as zero bytes, so the first read fails. Sizes and offsets are
    // int64, so a negative size also fails the first bounds check.
    RampRecordReader(int32_t size, const void* data)
        : mData(static_cast<const std::byte*>(data))
        , mSize(data == nullptr ? 0 : size)
    {
    }

    int32_t ReadInt32() { return Read<int32_t>(); }

    // NaN and infinite floats are refused like truncated data.
    float ReadFloat()
    {
        const float value = Read<float>();
        if (!std::isfinite(value)) {
            Fail();
        }
        return value;
    }

private:
    [[noreturn]] static void Fail() { KO_FAIL("Failed to deserialize a ramp"); }

    // Each read checks the bytes left before copying; memcpy copies the field without relying on
    // its alignment.
    template <typename T> T Read()
    {
        if (mSize - mOffset < static_cast<int64_t>(sizeof(T))) {
            Fail();
        }
        T value;
        std::memcpy(&value, mData + mOffset, sizeof(T));
        mOffset += static_cast<int64_t>(sizeof(T));
        return value;
    }

    const std::byte* mData;
    int64_t mSize;
    int64_t mOffset = 0;
};

// Advances the cursor without a bounds check, so the buffer must hold ToBin's reported size.
template <typename T> void Write(std::byte*& out, T value)
{
    std::memcpy(out, &value, sizeof(T));
    out += sizeof(T);
}

} // namespace

// Type 1 starts linear and any other type cosine, with two keys: valueAt0 at 0 and valueAt1 at 1.
Ramp::Ramp(int32_t type, float valueAt0, float valueAt1)
    : type(type)
    , interpolation(type == 1 ? Linear : Cosine)
    , keys{{0.0f, valueAt0}, {1.0f, valueAt1}}
{
}

std::string Ramp::GetTypeName() const
{
    return "Ramp";
}

OwningPtr<CustomBase> Ramp::Clone() const
{
    return MakeOwningAs<CustomBase, Ramp>(*this);
}

OwningPtr<CustomBase> Ramp::Interpolate(const CustomBase& other, double t) const
{
    // The placeholder contents are all replaced by InterpolateInPlace.
    auto result = MakeOwningAs<CustomBase, Ramp>(0, 1.0f, 1.0f);
    static_cast<Ramp&>(*result).InterpolateInPlace(t, *this, other);
    return result;
}

// other must be a Ramp, or the reference cast throws std::bad_cast. Keys must match by exact
// position, with values within 1e-5.
bool Ramp::Equals(const CustomBase& other) const
{
    const auto& ramp = dynamic_cast<const Ramp&>(other);
    if (keys.size() != ramp.keys.size() || type != ramp.type || interpolation != ramp.interpolation) {
        return false;
    }
    for (const auto& [position, value] : keys) {
        const auto found = ramp.keys.find(position);
        if (found == ramp.keys.end() || std::abs(found->second - value) > 1e-5f) {
            return false;
        }
    }
    return true;
}

std::string Ramp::ToJSON() const
{
    json list = json::array();
    // Keys come out in ascending position, the map's order.
    for (const auto& [position, value] : keys) {
        list.push_back(json::array({FloatToJSON(position), FloatToJSON(value)}));
    }
    return DumpCustomJSON({{"interpolation", interpolation}, {"keys", std::move(list)}, {"type", type}});
}

// Type and interpolation are set before the keys are read, and the keys are replaced only after
// every key parses. key.at(1) makes a key that is not an array of at least two items throw before
// it is indexed. A repeated position keeps its first value.
void Ramp::FromJSON(std::string_view text)
{
    const json root = ParseCustomJSON(text.empty() ? kDefaultRamp : text);
    type = ReadJSONInt32(JSONMember(root, "type"));
    interpolation = ReadJSONInt32(JSONMember(root, "interpolation"));
    const json& list = JSONMember(root, "keys");
    if (!list.is_array()) {
        ThrowJSONTypeError(list, "array");
    }
    std::map<float, float> read;
    for (const json& key : list) {
        key.at(1);
        read.emplace(ReadJSONFloat(key[0]), ReadJSONFloat(key[1]));
    }
    keys = std::move(read);
}

// Each key lands at the blended position with the blended value, and keys that blend to the same
// position overwrite one another. Example: with f = 0.5, a key (0.2, 0.4) against an empty ramp
// becomes (0.2, 0.7). Type and interpolation come from the left ramp.
void Ramp::InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right)
{
    const auto& from = dynamic_cast<const Ramp&>(left);
    const auto& to = dynamic_cast<const Ramp&>(right);
    const float f = ToHostFloat(t);
    std::map<float, float> mixed;
    const auto mix = [&](float fromPosition, float fromValue, float toPosition, float toValue) {
        mixed[(1.0f - f) * fromPosition + f * toPosition] = (1.0f - f) * fromValue + f * toValue;
    };
    // A ramp without keys is constant 1, so a missing side counts as 1 at the other's position.
    if (to.keys.empty()) {
        for (const auto& [position, value] : from.keys) {
            mix(position, value, position, 1.0f);
        }
    } else if (from.keys.empty()) {
        for (const auto& [position, value] : to.keys) {
            mix(position, 1.0f, position, value);
        }
    } else {
        ForEachKeyPair(from.keys, to.keys, [&](const auto& a, const auto& b, KeyPairing) {
            mix(a.first, a.second, b.first, b.second);
        });
    }
    type = from.type;
    interpolation = from.interpolation;
    keys = std::move(mixed);
}

float Ramp::Evaluate(float x) const
{
    if (keys.empty()) {
        return 1.0f;
    }
    const auto right = keys.upper_bound(x);
    if (right == keys.begin()) {
        return Clamp(right->second);
    }
    if (right == keys.end() || std::isnan(x)) {
        return Clamp(std::prev(keys.end())->second);
    }
    const auto left = std::prev(right);
    const float f = (x - left->first) / (right->first - left->first);
    const float low = left->second;
    const float high = right->second;
    switch (interpolation) {
    case Cosine:
        return Clamp(low + (high - low) * (0.5f - 0.5f * std::cos(kPi * f)));
    case Linear:
        return Clamp(low + (high - low) * f);
    case Step:
        return Clamp(low);
    case Smooth:
        return Clamp(EvaluateSmooth(keys, left, right, x));
    default:
        return 1.0f;
    }
}

// With a null buffer only the size is returned, so callers can size the buffer first; two keys
// make 28 bytes.
int32_t Ramp::ToBin(void* buffer) const
{
    const auto size = static_cast<int32_t>(kRecordHeaderSize + kRecordKeySize * static_cast<int64_t>(keys.size()));
    if (buffer != nullptr) {
        auto* out = static_cast<std::byte*>(buffer);
        Write(out, type);
        Write(out, interpolation);
        Write(out, static_cast<int32_t>(keys.size()));
        for (const auto& [position, value] : keys) {
            Write(out, position);
            Write(out, value);
        }
    }
    return size;
}

// The keys are cleared only after the header is read. A failure after that leaves the keys read so
// far, with type and interpolation already set. A negative count reads no keys, a later duplicate
// position wins, and bytes past the last key are ignored.
void Ramp::FromBin(int32_t size, const void* data)
{
    RampRecordReader reader(size, data);
    type = reader.ReadInt32();
    interpolation = reader.ReadInt32();
    const int32_t count = reader.ReadInt32();
    keys.clear();
    for (int32_t k = 0; k < count; ++k) {
        const float position = reader.ReadFloat();
        const float value = reader.ReadFloat();
        keys[position] = value;
    }
}

// Starts from a two-key ramp that FromJSON fully replaces; empty custom text yields the default
// ramp.
OwningPtr<Ramp> GetRamp(const ParameterCurrentValueGetter& getter, int32_t index)
{
    auto ramp = MakeOwning<Ramp>(0, 1.0f, 1.0f);
    ramp->FromJSON(getter.GetCustom(index));
    return ramp;
}

} // namespace ko
