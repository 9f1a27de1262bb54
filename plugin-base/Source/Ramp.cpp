#include <PluginBase/Ramp.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <string>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace ko {
namespace {

using nlohmann::json;

constexpr float kPi = 3.1415927f;
constexpr std::string_view kDefaultRamp = R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})";

// An integer field: integers as they are, fractions truncated toward zero, other kinds refused.
int32_t ReadInteger(const json& value)
{
    if (!value.is_number()) {
        throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
    }
    return value.get<int32_t>();
}

// A member of the root object; a missing one reads as null.
const json& Field(const json& root, const char* key)
{
    static const json kNull;
    if (!root.is_object()) {
        return root[key];
    }
    const auto found = root.find(key);
    return found == root.end() ? kNull : *found;
}

float Clamp(float value)
{
    if (!(value < 1.0f)) {
        return 1.0f;
    }
    return value < 0.0f ? 0.0f : value;
}

// x coordinate (or y) of the cubic Bezier through p0..p3 at s.
float Bezier(float s, float p0, float p1, float p2, float p3)
{
    const float t = 1.0f - s;
    return t * t * t * p0 + 3.0f * t * t * s * p1 + 3.0f * t * s * s * p2 + s * s * s * p3;
}

using Keys = std::map<float, float>;

float EvaluateSmooth(const Keys& keys, Keys::const_iterator left, Keys::const_iterator right, float x)
{
    const glm::vec2 p0(left->first, left->second);
    const glm::vec2 p3(right->first, right->second);
    const glm::vec2 before = left == keys.begin() ? p0 : glm::vec2(std::prev(left)->first, std::prev(left)->second);
    const auto next = std::next(right);
    const glm::vec2 after = next == keys.end() ? p3 : glm::vec2(next->first, next->second);
    const float chord = glm::distance(p3, p0);
    const float handle = 0.3f * chord;
    const glm::vec2 p1 = p0 + handle / (glm::distance(p0, before) + chord) * (p3 - before);
    const glm::vec2 p2 = p3 - handle / (glm::distance(after, p3) + chord) * (after - p0);
    const auto bx = [&](float s) { return Bezier(s, p0.x, p1.x, p2.x, p3.x); };

    float s = 0.0f;
    if (x <= p0.x + 0.001f) {
        s = 0.0f;
    } else if (x >= p3.x - 0.001f) {
        s = 1.0f;
    } else {
        const float middle = bx(0.5f);
        float s0 = middle <= x ? 0.5f : 0.0f;
        float x0 = middle <= x ? middle : p0.x;
        float s1 = middle <= x ? 1.0f : 0.5f;
        float x1 = middle <= x ? p3.x : middle;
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

} // namespace

Ramp::Ramp(int32_t type, float valueAt0, float valueAt1)
    : type(type)
    , interpolation(type == 1 ? Linear : Cosine)
    , keys{{0.0f, valueAt0}, {1.0f, valueAt1}}
{
}

void Ramp::FromJSON(std::string_view text)
{
    const json value = json::parse(text.empty() ? kDefaultRamp : text);
    type = ReadInteger(Field(value, "type"));
    interpolation = ReadInteger(Field(value, "interpolation"));
    const json& list = Field(value, "keys");
    if (!list.is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + list.type_name(), &list);
    }
    std::map<float, float> read;
    for (const json& key : list) {
        key.at(1);
        read.emplace(key[0].get<float>(), key[1].get<float>());
    }
    keys = std::move(read);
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

} // namespace ko
