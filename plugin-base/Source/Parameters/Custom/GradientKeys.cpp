/*
 * Implements the helpers that gradient types share: finding the keys around a position by ordered
 * search in the key map, the easing for smooth segments, storing and comparing keys, and
 * converting the map to and from a JSON array. It also carries the root's "interactInfo" member
 * between JSON and a string.
 */
#include "Parameters/Custom/GradientKeys.h"

#include "Parameters/Custom/CustomJSON.h"

#include <glm/common.hpp>
#include <glm/vector_relational.hpp>

#include <cmath>
#include <iterator>

namespace ko {
namespace {

using nlohmann::json;

constexpr float kPi = 3.1415927f;

} // namespace

GradientSegment FindGradientSegment(const GradientKeys& keys, float x)
{
    // upper_bound gives the first key strictly after x, so an x exactly on a key takes that key as
    // left with f = 0. Keys at 0 and 1 with x = 0.25 give left 0, right 1 and f = 0.25.
    const auto right = keys.upper_bound(x);
    if (right == keys.begin()) {
        return {&right->second};
    }
    // With NaN no comparison holds, so the search ends past the last key; the isnan test keeps NaN
    // on the last key explicitly.
    if (right == keys.end() || std::isnan(x)) {
        return {&std::prev(keys.end())->second};
    }
    const auto left = std::prev(right);
    // Map positions are distinct and right is after left, so the divisor is always positive.
    return {nullptr, &left->second, &right->second, (x - left->first) / (right->first - left->first)};
}

float SmoothGradientFactor(float f)
{
    // f = 0 gives 0, f = 1 gives 0.7 + 0.3 = 1, and f = 0.5 gives 0.35 + 0.15 = 0.5. The ends are
    // kept, and the 0.3 linear part leaves a slope of 0.3 where the cosine's slope is zero.
    return 0.7f * (0.5f - 0.5f * std::cos(kPi * f)) + 0.3f * f;
}

void StoreGradientKey(GradientKeys& keys, float position, int32_t type, const glm::vec3& color)
{
    // operator[] creates a default key when the position is new, and both fields are then
    // overwritten.
    GradientKey& key = keys[position];
    key.type = type;
    key.color = color;
}

bool GradientKeysEqual(const GradientKeys& a, const GradientKeys& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [position, key] : a) {
        // Positions are matched exactly by the map's own ordering, while colours only need to fall
        // within the tolerance.
        const auto found = b.find(position);
        if (found == b.end() || found->second.type != key.type ||
            !glm::all(glm::lessThanEqual(glm::abs(found->second.color - key.color), glm::vec3(1e-5f)))) {
            return false;
        }
    }
    return true;
}

json GradientKeysToJSON(const GradientKeys& keys)
{
    json list = json::array();
    for (const auto& [position, key] : keys) {
        json color = json::array({FloatToJSON(key.color.r), FloatToJSON(key.color.g), FloatToJSON(key.color.b)});
        list.push_back(json::array({FloatToJSON(position), {{"color", std::move(color)}, {"type", key.type}}}));
    }
    return list;
}

GradientKeys ReadGradientKeys(const json& list, int32_t (*readType)(const json&))
{
    if (!list.is_array()) {
        ThrowJSONTypeError(list, "array");
    }
    GradientKeys keys;
    for (const json& element : list) {
        // at(1) throws when the element is not an array of at least two entries. That check runs
        // first, so element[0] below is known to exist.
        const json& object = element.at(1);
        GradientKey key;
        key.type = readType(object.at("type"));
        key.color = ReadJSONVec3(object.at("color"));
        keys.emplace(ReadJSONFloat(element[0]), key);
    }
    return keys;
}

std::string ReadInteractInfo(const json& root)
{
    const json* info = FindJSONMember(root, "interactInfo");
    // When the member is absent the result is an empty string, which WriteInteractInfo treats as
    // nothing to write.
    return info == nullptr ? std::string() : DumpCustomJSON(*info);
}

void WriteInteractInfo(json& root, const std::string& interactInfo)
{
    // Skipping the empty string keeps an absent member absent through a read and write round trip.
    if (!interactInfo.empty()) {
        root["interactInfo"] = ParseCustomJSON(interactInfo);
    }
}

} // namespace ko
