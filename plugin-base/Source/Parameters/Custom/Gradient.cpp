/*
 * Implements the Gradient custom value: keys held by position, JSON in and out, interpolation
 * between two gradients and sampling. Interpolation pairs the keys of the two gradients by rank
 * and stores the mixed key set directly; InterpolateInPlace keeps only those keys and clears the
 * interaction state. Sample finds the segment around x and mixes its two keys according to the
 * left key's type, in Oklab, linear or eased linear, or holding the left colour for Step. The
 * optional flag switches Linear keys over to Oklab mixing.
 */
#include <PluginBase/Parameters/Custom/Gradient.h>

#include "Parameters/Custom/ColorMath.h"
#include "Parameters/Custom/CustomJSON.h"
#include "Parameters/Custom/GradientKeys.h"
#include "Parameters/Custom/KeyPairs.h"

#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

namespace ko {
namespace {

using nlohmann::json;

// Plain per-channel lerp in linear light.
glm::vec3 MixLinear(const GradientKey& left, const GradientKey& right, float f)
{
    return (1.0f - f) * left.color + f * right.color;
}

// Keys of from and to paired by rank and mixed at t with the type of from's key; a side without
// keys counts as a Smooth black key at each position of the other.
GradientKeys InterpolateKeys(const GradientKeys& from, const GradientKeys& to, float t)
{
    GradientKeys mixed;
    // Positions and colours are mixed at t; the type is always taken from the from side.
    const auto mix = [&](float fromPosition, const GradientKey& a, float toPosition, const GradientKey& b) {
        StoreGradientKey(mixed, (1.0f - t) * fromPosition + t * toPosition, a.type, (1.0f - t) * a.color + t * b.color);
    };
    // With t = 0.25 and no keys on the to side, each key keeps its position and 75 percent of its
    // colour.
    if (to.empty()) {
        for (const auto& [position, key] : from) {
            mix(position, key, position, GradientKey());
        }
    } else if (from.empty()) {
        for (const auto& [position, key] : to) {
            mix(position, GradientKey(), position, key);
        }
    } else {
        // The pairing kind is ignored here: ranked and leftover pairs all mix the same way.
        ForEachKeyPair(from, to, [&](const auto& a, const auto& b, KeyPairing) {
            mix(a.first, a.second, b.first, b.second);
        });
    }
    return mixed;
}

} // namespace

// Two keys of the given type at positions 0 and 1.
Gradient::Gradient(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1)
    : keys{{0.0f, {keyType, colorAt0}}, {1.0f, {keyType, colorAt1}}}
{
}

std::string Gradient::GetTypeName() const
{
    return "Gradient";
}

OwningPtr<CustomBase> Gradient::Clone() const
{
    return MakeOwningAs<CustomBase, Gradient>(*this);
}

OwningPtr<CustomBase> Gradient::Interpolate(const CustomBase& other, double t) const
{
    // A reference dynamic_cast throws std::bad_cast when other is not a Gradient.
    const auto& to = dynamic_cast<const Gradient&>(other);
    // The seed keys are replaced on the next line; the Oklab flag and interaction info stay as a
    // fresh Gradient has them.
    auto result = MakeOwningAs<CustomBase, Gradient>(Oklab, glm::vec3(1.0f), glm::vec3(1.0f));
    // t is narrowed to float but not clamped, so values outside [0, 1] extrapolate positions and
    // colours.
    static_cast<Gradient&>(*result).keys = InterpolateKeys(keys, to.keys, ToHostFloat(t));
    return result;
}

bool Gradient::Equals(const CustomBase& other) const
{
    const auto& gradient = dynamic_cast<const Gradient&>(other);
    // Interaction info is left out, so two gradients differing only in selection compare equal.
    return useOklabInsteadOfLinear == gradient.useOklabInsteadOfLinear && GradientKeysEqual(keys, gradient.keys);
}

std::string Gradient::ToJSON() const
{
    json root = {{"keys", GradientKeysToJSON(keys)}};
    WriteInteractInfo(root, interactInfo);
    // The flag is written only when set; FromJSON reads a missing flag as false, so both states
    // survive a round trip.
    if (useOklabInsteadOfLinear) {
        root["useOklabInsteadOfLinear"] = true;
    }
    return DumpCustomJSON(root);
}

void Gradient::FromJSON(std::string_view text)
{
    const json root = ParseCustomJSON(text);
    interactInfo = ReadInteractInfo(root);
    const json* flag = FindJSONMember(root, "useOklabInsteadOfLinear");
    // get<bool> throws the library's type error when the member is present but not a boolean.
    useOklabInsteadOfLinear = flag != nullptr && flag->get<bool>();
    // at throws when "keys" is missing, so a text without keys is refused; key types are read as
    // plain integers.
    keys = ReadGradientKeys(root.at("keys"), &ReadJSONInt32);
}

void Gradient::InterpolateInPlace(double t, const CustomBase& left, const CustomBase& right)
{
    const OwningPtr<CustomBase> result = left.Interpolate(right, t);
    // Only the keys come from the mix; this gradient's own Oklab flag is kept.
    keys = std::move(dynamic_cast<Gradient&>(*result).keys);
    interactInfo.clear();
}

glm::vec3 Gradient::Sample(float x, int32_t* keyType) const
{
    // No keys samples as black and reports Smooth.
    if (keys.empty()) {
        ReportKeyType(keyType, Smooth);
        return glm::vec3(0.0f);
    }
    const GradientSegment segment = FindGradientSegment(keys, x);
    // When the search yields a single key, its colour is used unmixed.
    if (segment.only != nullptr) {
        ReportKeyType(keyType, segment.only->type);
        return segment.only->color;
    }
    // The left key's type decides how the whole segment up to the next key mixes.
    switch (segment.left->type) {
    case Oklab:
        return MixOklab(segment.left->color, segment.right->color, segment.f);
    case Linear:
        return useOklabInsteadOfLinear ? MixOklab(segment.left->color, segment.right->color, segment.f)
                                       : MixLinear(*segment.left, *segment.right, segment.f);
    case Smooth:
        return MixLinear(*segment.left, *segment.right, SmoothGradientFactor(segment.f));
    // Step holds the left colour until the next key.
    case Step:
        ReportKeyType(keyType, Step);
        return segment.left->color;
    default:
        // Type numbers outside the enum mix linearly.
        return MixLinear(*segment.left, *segment.right, segment.f);
    }
}

void Gradient::SampleToArray(float* out, int32_t count) const
{
    // Writes count samples across the gradient through WriteGradientSamples, without reporting key
    // types.
    WriteGradientSamples(out, count, [this](float x) { return Sample(x); });
}

OwningPtr<Gradient> GetGradient(const ParameterCurrentValueGetter& getter, int32_t index)
{
    // The seed keys are replaced by FromJSON; a failing parse throws before the pointer is
    // returned.
    auto gradient = MakeOwning<Gradient>(Gradient::Oklab, glm::vec3(1.0f), glm::vec3(1.0f));
    gradient->FromJSON(getter.GetCustom(index));
    return gradient;
}

int32_t GetSelectedKey(const std::string& interactInfo)
{
    // An empty string means no selection (-1); otherwise the whole text must parse as one 32-bit
    // integer.
    return interactInfo.empty() ? -1 : ReadJSONInt32(ParseCustomJSON(interactInfo));
}

} // namespace ko
