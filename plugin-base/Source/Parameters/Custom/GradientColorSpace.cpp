/*
 * Implements GradientColorSpace, a gradient whose colour space and hue mode are passed in at
 * sampling time. Interpolating two values does not mix their keys right away: the result holds
 * both key sets, each with any earlier blend flattened, plus a clamped amount t. GetEffectiveKeys
 * flattens this pair by blending positions, colours and types; sampling in Oklab or linear uses
 * that blend directly, while LChUV samples each key set along its own hues and mixes the two
 * colours in Oklab. BakeInterpolation turns the pair back into one plain key set. JSON carries the
 * pair only while interpolation mode is on.
 */
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>

#include "Parameters/Custom/ColorMath.h"
#include "Parameters/Custom/CustomJSON.h"
#include "Parameters/Custom/GradientKeys.h"
#include "Parameters/Custom/KeyPairs.h"

#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace ko {
namespace {

using nlohmann::json;
using KeyType = GradientColorSpace::KeyType;

// Only Sin and Edge have names; "Linear" and any other string fall through to the Linear default.
constexpr std::array<std::pair<std::string_view, KeyType>, 2> kKeyTypeNames = {{
    {"Sin", GradientColorSpace::Sin},
    {"Edge", GradientColorSpace::Edge},
}};

// A key's "type": the integers 0, 1, 2 and the names above; anything else reads as Linear.
int32_t ReadKeyType(const json& value)
{
    // Unsigned is tested first because the library also reports unsigned numbers as integers;
    // values above Edge read as Linear.
    if (value.is_number_unsigned()) {
        const auto type = value.get<uint64_t>();
        return type <= GradientColorSpace::Edge ? static_cast<int32_t>(type) : GradientColorSpace::Linear;
    }
    if (value.is_number_integer()) {
        const auto type = value.get<int64_t>();
        return type >= 0 && type <= GradientColorSpace::Edge ? static_cast<int32_t>(type) : GradientColorSpace::Linear;
    }
    if (value.is_string()) {
        // Matching is exact and case sensitive, so "sin" reads as Linear.
        const auto& name = value.get_ref<const std::string&>();
        for (const auto& [keyName, type] : kKeyTypeNames) {
            if (name == keyName) {
                return type;
            }
        }
    }
    return GradientColorSpace::Linear;
}

float ClampedAmount(double t)
{
    // Narrowed to float and clamped: 1.5 gives 1 and -0.2 gives 0.
    return std::clamp(ToHostFloat(t), 0.0f, 1.0f);
}

glm::vec3 SampleGradientKeys(const GradientKeys& keys, float x, int32_t colorSpace, int32_t hueMode,
                             int32_t* keyType)
{
    // No keys samples as black and reports Sin.
    if (keys.empty()) {
        ReportKeyType(keyType, GradientColorSpace::Sin);
        return glm::vec3(0.0f);
    }
    const GradientSegment segment = FindGradientSegment(keys, x);
    if (segment.only != nullptr) {
        ReportKeyType(keyType, segment.only->type);
        return segment.only->color;
    }
    // Sin eases the factor and Edge holds the left colour; Linear and unknown types keep the plain
    // factor.
    float f = segment.f;
    switch (segment.left->type) {
    case GradientColorSpace::Sin:
        f = SmoothGradientFactor(f);
        break;
    case GradientColorSpace::Edge:
        ReportKeyType(keyType, GradientColorSpace::Edge);
        return segment.left->color;
    default:
        break;
    }
    // Colour-space numbers outside the enum mix linearly.
    switch (static_cast<ColorInterpolationSpace>(colorSpace)) {
    case ColorInterpolationSpace::Oklab:
        return MixOklab(segment.left->color, segment.right->color, f);
    case ColorInterpolationSpace::LChUV:
        return MixLChUV(segment.left->color, segment.right->color, f, hueMode);
    default:
        return (1.0f - f) * segment.left->color + f * segment.right->color;
    }
}

// Keys paired by rank take the type of the nearer side; unpaired keys keep their own.
template <typename Entry> int32_t BlendedType(const Entry& left, const Entry& right, KeyPairing pairing, float t)
{
    // Ranked pairs switch type at the midpoint: t = 0.4 keeps the left type and t = 0.5 takes the
    // right one.
    switch (pairing) {
    case KeyPairing::ByRank:
        return t < 0.5f ? left.second.type : right.second.type;
    case KeyPairing::LeftRest:
        return left.second.type;
    case KeyPairing::RightRest:
        return right.second.type;
    }
    // Reached only for a pairing value outside the enum.
    return left.second.type;
}

// The keys of a and b paired by rank and mixed at t clamped to [0, 1]; a key takes a's type below
// t = 0.5 and b's from there. A side without keys fades the other side's keys towards black.
GradientKeys BlendGradientKeys(const GradientKeys& a, const GradientKeys& b, double amount)
{
    const float t = ClampedAmount(amount);
    GradientKeys blended;
    // With t = 0.25 and b empty, each key of a keeps its position and type and keeps 75 percent of
    // its colour; with a empty, b's keys get 25 percent.
    if (b.empty()) {
        for (const auto& [position, key] : a) {
            StoreGradientKey(blended, position, key.type, (1.0f - t) * key.color);
        }
    } else if (a.empty()) {
        for (const auto& [position, key] : b) {
            StoreGradientKey(blended, position, key.type, t * key.color);
        }
    } else {
        ForEachKeyPair(a, b, [&](const auto& left, const auto& right, KeyPairing pairing) {
            // Positions and colours are lerped; only the type chooses a side.
            StoreGradientKey(blended, (1.0f - t) * left.first + t * right.first, BlendedType(left, right, pairing, t),
                             (1.0f - t) * left.second.color + t * right.second.color);
        });
    }
    return blended;
}

} // namespace

GradientColorSpace::GradientColorSpace(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1)
    : keys{{0.0f, {keyType, colorAt0}}, {1.0f, {keyType, colorAt1}}}
{
}

std::string GradientColorSpace::GetTypeName() const
{
    return "GradientColorSpace";
}

OwningPtr<CustomBase> GradientColorSpace::Clone() const
{
    return MakeOwningAs<CustomBase, GradientColorSpace>(*this);
}

OwningPtr<CustomBase> GradientColorSpace::Interpolate(const CustomBase& other, double t) const
{
    const auto& to = dynamic_cast<const GradientColorSpace&>(other);
    // The seed keys are replaced at once; the linear type and white colours are never used.
    auto result = MakeOwningAs<CustomBase, GradientColorSpace>(Linear, glm::vec3(1.0f), glm::vec3(1.0f));
    auto& gradient = static_cast<GradientColorSpace&>(*result);
    // Taking effective keys flattens any blend this value already holds, so the result never nests
    // more than one pair deep.
    gradient.keys = GetEffectiveKeys();
    gradient.interpolationMode = true;
    gradient.interpolationKeys = to.GetEffectiveKeys();
    // t is clamped here, so the stored amount is always within [0, 1] after Interpolate.
    gradient.interpolationT = ClampedAmount(t);
    return result;
}

bool GradientColorSpace::Equals(const CustomBase& other) const
{
    const auto& gradient = dynamic_cast<const GradientColorSpace&>(other);
    // Interaction info is left out; the mode and the main keys must match before anything else is
    // compared.
    if (interpolationMode != gradient.interpolationMode || !GradientKeysEqual(keys, gradient.keys)) {
        return false;
    }
    // Outside interpolation mode the second key set and t are ignored. Inside it, t may differ by
    // up to 1e-5.
    return !interpolationMode ||
        (std::abs(interpolationT - gradient.interpolationT) <= static_cast<double>(1e-5f) &&
         GradientKeysEqual(interpolationKeys, gradient.interpolationKeys));
}

std::string GradientColorSpace::ToJSON() const
{
    json root = {{"keys", GradientKeysToJSON(keys)}};
    // The interpolation members are written only in interpolation mode; FromJSON treats their
    // absence as plain mode.
    if (interpolationMode) {
        root["interpolationMode"] = true;
        root["interpolationKeys"] = GradientKeysToJSON(interpolationKeys);
        root["interpolationT"] = interpolationT;
    }
    WriteInteractInfo(root, interactInfo);
    return DumpCustomJSON(root);
}

void GradientColorSpace::FromJSON(std::string_view text)
{
    const json root = ParseCustomJSON(text);
    interactInfo = ReadInteractInfo(root);
    keys = ReadGradientKeys(root.at("keys"), &ReadKeyType);
    const json* mode = FindJSONMember(root, "interpolationMode");
    const json* modeKeys = FindJSONMember(root, "interpolationKeys");
    // The mode needs both a true flag and the second key set; a true flag without keys reads as
    // plain mode.
    const bool interpolated = mode != nullptr && mode->get<bool>() && modeKeys != nullptr;
    interpolationKeys = interpolated ? ReadGradientKeys(*modeKeys, &ReadKeyType) : GradientKeys();
    interpolationMode = interpolated;
    const json* amount = interpolated ? FindJSONMember(root, "interpolationT") : nullptr;
    // A non-number t raises the type error; a missing t reads as 0. Values read here are not
    // clamped, but BlendGradientKeys and Sample clamp them when they are used.
    if (amount != nullptr && !amount->is_number()) {
        ThrowJSONTypeError(*amount, "number");
    }
    interpolationT = amount != nullptr ? amount->get<double>() : 0.0;
}

void GradientColorSpace::InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right)
{
    const OwningPtr<CustomBase> result = left.Interpolate(right, t);
    auto& interpolated = dynamic_cast<GradientColorSpace&>(*result);
    // All four members are taken from the mix, and the interaction info is cleared.
    keys = std::move(interpolated.keys);
    interpolationMode = interpolated.interpolationMode;
    interpolationKeys = std::move(interpolated.interpolationKeys);
    interpolationT = interpolated.interpolationT;
    interactInfo.clear();
}

GradientKeys GradientColorSpace::GetEffectiveKeys() const
{
    // Outside interpolation mode this is a copy of the keys.
    return interpolationMode ? BlendGradientKeys(keys, interpolationKeys, interpolationT) : keys;
}

glm::vec3 GradientColorSpace::Sample(float x, int32_t colorSpace, int32_t hueMode, int32_t* keyType) const
{
    if (!interpolationMode) {
        return SampleGradientKeys(keys, x, colorSpace, hueMode, keyType);
    }
    const GradientKeys blended = GetEffectiveKeys();
    // Outside LChUV the blended key set is sampled like a plain gradient.
    if (static_cast<ColorInterpolationSpace>(colorSpace) != ColorInterpolationSpace::LChUV) {
        return SampleGradientKeys(blended, x, colorSpace, hueMode, keyType);
    }
    // This sample only reports the key type of the blended set; its colour is discarded.
    if (keyType != nullptr) {
        SampleGradientKeys(blended, x, colorSpace, hueMode, keyType);
    }
    // Each key set is sampled along its own hues, and the two colours are mixed in Oklab.
    const glm::vec3 c0 = SampleGradientKeys(keys, x, colorSpace, hueMode, nullptr);
    const glm::vec3 c1 = SampleGradientKeys(interpolationKeys, x, colorSpace, hueMode, nullptr);
    // t is clamped again because a value read from JSON may lie outside [0, 1].
    return MixOklab(c0, c1, ClampedAmount(interpolationT));
}

void GradientColorSpace::SampleToArray(float* out, int32_t count, int32_t colorSpace, int32_t hueMode) const
{
    // Outside LChUV the blend is built once before the loop instead of once per sample inside
    // Sample.
    if (interpolationMode && static_cast<ColorInterpolationSpace>(colorSpace) != ColorInterpolationSpace::LChUV) {
        const GradientKeys blended = GetEffectiveKeys();
        WriteGradientSamples(out, count, [&](float x) {
            return SampleGradientKeys(blended, x, colorSpace, hueMode, nullptr);
        });
        return;
    }
    // In LChUV, or outside interpolation mode, each sample goes through Sample.
    WriteGradientSamples(out, count, [&](float x) { return Sample(x, colorSpace, hueMode); });
}

void GradientColorSpace::BakeInterpolation(int32_t colorSpace, int32_t hueMode)
{
    if (!interpolationMode) {
        return;
    }
    // Positions and types come from the blended keys, and each colour is sampled again at its own
    // position.
    GradientKeys baked = GetEffectiveKeys();
    for (auto& [position, key] : baked) {
        // Sample runs while interpolation mode is still on, so in LChUV each baked colour is the
        // Oklab mix of the two key sets; clearing the mode first would sample only the main keys.
        key.color = Sample(position, colorSpace, hueMode);
    }
    keys = std::move(baked);
    // Plain mode from here on: the second key set is emptied and t is reset.
    interpolationMode = false;
    interpolationKeys.clear();
    interpolationT = 0.0;
}

OwningPtr<GradientColorSpace> GetGradientColorSpace(const ParameterCurrentValueGetter& getter, int32_t index)
{
    // The seed keys are replaced by FromJSON; a failing parse throws before the pointer is
    // returned.
    auto gradient = MakeOwning<GradientColorSpace>(GradientColorSpace::Linear, glm::vec3(1.0f), glm::vec3(1.0f));
    gradient->FromJSON(getter.GetCustom(index));
    return gradient;
}

} // namespace ko
