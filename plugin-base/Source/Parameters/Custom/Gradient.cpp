#include <PluginBase/Parameters/Custom/Gradient.h>

#include <PluginBase/Parameters/VectorJSON.h>

#include <nlohmann/json.hpp>

#include <glm/common.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ko {
namespace {

using nlohmann::json;

constexpr float kPi = 3.1415927f;

// Matrices below are written row by row and transposed into the column-major form.
glm::mat3 Rows(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    return glm::transpose(glm::mat3(a, b, c, d, e, f, g, h, i));
}

const glm::mat3 kLinearToCone = Rows(0.4122214708f, 0.5363325363f, 0.0514459929f, 0.2119034982f, 0.6806995451f,
                                     0.1073969566f, 0.0883024619f, 0.2817188376f, 0.6299787005f);
const glm::mat3 kConeToLab = Rows(0.2104542553f, 0.7936177850f, -0.0040720468f, 1.9779984951f, -2.4285922050f,
                                  0.4505937099f, 0.0259040371f, 0.7827717662f, -0.8086757660f);
const glm::mat3 kLabToCone = Rows(1.0f, 0.3963377774f, 0.2158037573f, 1.0f, -0.1055613458f, -0.0638541728f, 1.0f,
                                  -0.0894841775f, -1.2914855480f);
const glm::mat3 kConeToLinear = Rows(4.0767416621f, -3.3077115913f, 0.2309699292f, -1.2684380046f, 2.6097574011f,
                                     -0.3413193965f, -0.0041960863f, -0.7034186147f, 1.7076147010f);
const glm::mat3 kLinearToXYZ = Rows(0.4124564f, 0.3575761f, 0.1804375f, 0.2126729f, 0.7151522f, 0.0721750f,
                                    0.0193339f, 0.1191920f, 0.9503041f);
const glm::mat3 kXYZToLinear = Rows(3.2404542f, -1.5371385f, -0.4985314f, -0.9692660f, 1.8760108f, 0.0415560f,
                                    0.0556434f, -0.2040259f, 1.0572252f);

constexpr float kWhiteU = 0.19783981f;
constexpr float kWhiteV = 0.46833628f;

enum ColorSpace : int32_t { LinearSpace = 0, OklabSpace = 1, LChUVSpace = 2 };
enum HueMode : int32_t { Shorter = 0, Longer = 1, Increasing = 2, Decreasing = 3 };

glm::vec3 Saturate(const glm::vec3& color)
{
    return glm::clamp(color, glm::vec3(0.0f), glm::vec3(1.0f));
}

glm::vec3 LinearToOklab(const glm::vec3& color)
{
    const glm::vec3 cone = kLinearToCone * color;
    return kConeToLab * glm::vec3(std::cbrt(cone.x), std::cbrt(cone.y), std::cbrt(cone.z));
}

glm::vec3 MixOklab(const glm::vec3& c0, const glm::vec3& c1, float t)
{
    const glm::vec3 lab = (1.0f - t) * LinearToOklab(c0) + t * LinearToOklab(c1);
    const glm::vec3 cone = kLabToCone * lab;
    return Saturate(kConeToLinear * (cone * cone * cone));
}

// (hue in degrees, chroma, lightness)
glm::vec3 LinearToLChUV(const glm::vec3& color)
{
    const glm::vec3 xyz = kLinearToXYZ * color;
    const float d = xyz.x + 15.0f * xyz.y + 3.0f * xyz.z;
    const float u = d > 1e-5f ? 4.0f * xyz.x / d : 0.0f;
    const float v = d > 1e-5f ? 9.0f * xyz.y / d : 0.0f;
    const float lightness = xyz.y > 0.008856452f ? 116.0f * std::cbrt(xyz.y) - 16.0f : 903.2963f * xyz.y;
    const float us = 13.0f * lightness * (u - kWhiteU);
    const float vs = 13.0f * lightness * (v - kWhiteV);
    float hue = std::atan2(vs, us) * 180.0f / kPi;
    if (hue < 0.0f) {
        hue += 360.0f;
    }
    return {hue, std::sqrt(us * us + vs * vs), lightness};
}

float HueStep(float h0, float h1, int32_t hueMode)
{
    const float difference = h1 - h0;
    const float shorter = std::fmod(difference + 540.0f, 360.0f) - 180.0f;
    switch (hueMode) {
    case Longer:
        if (std::abs(shorter) < 1e-5f) {
            return 0.0f;
        }
        return shorter > 0.0f ? shorter - 360.0f : shorter + 360.0f;
    case Increasing:
        return std::fmod(difference + 360.0f, 360.0f);
    case Decreasing:
        return -std::fmod(h0 - h1 + 360.0f, 360.0f);
    default:
        return shorter;
    }
}

glm::vec3 MixLChUV(const glm::vec3& c0, const glm::vec3& c1, float t, int32_t hueMode)
{
    glm::vec3 a = LinearToLChUV(c0);
    glm::vec3 b = LinearToLChUV(c1);
    if (a.y < 1e-5f) {
        a.x = b.x;
    }
    if (b.y < 1e-5f) {
        b.x = a.x;
    }
    float hue = std::fmod(a.x + HueStep(a.x, b.x, hueMode) * t, 360.0f);
    if (hue < 0.0f) {
        hue += 360.0f;
    }
    const float lightness = (1.0f - t) * a.z + t * b.z;
    if (lightness <= 0.0f) {
        return glm::vec3(0.0f);
    }
    const float chroma = (1.0f - t) * a.y + t * b.y;
    const float u = std::cos(hue * kPi / 180.0f) * chroma / (13.0f * lightness) + kWhiteU;
    const float v = std::sin(hue * kPi / 180.0f) * chroma / (13.0f * lightness) + kWhiteV;
    if (std::abs(v) < 1e-5f) {
        return glm::vec3(0.0f);
    }
    const float cube = (lightness + 16.0f) / 116.0f;
    const float y = lightness > 8.000001f ? cube * cube * cube : lightness / 903.2963f;
    const glm::vec3 xyz(y * 9.0f * u / (4.0f * v), y, y * (12.0f - 3.0f * u - 20.0f * v) / (4.0f * v));
    return Saturate(kXYZToLinear * xyz);
}

float SmoothFactor(float f)
{
    return 0.7f * (0.5f - 0.5f * std::cos(kPi * f)) + 0.3f * f;
}

// The neighbours of x: a key whose colour is returned as is, or the two keys around x.
struct Segment {
    const GradientKey* only = nullptr;
    const GradientKey* left = nullptr;
    const GradientKey* right = nullptr;
    float f = 0.0f;
};

Segment FindSegment(const GradientKeys& keys, float x)
{
    const auto right = keys.upper_bound(x);
    if (right == keys.begin()) {
        return {&right->second};
    }
    if (right == keys.end() || std::isnan(x)) {
        return {&std::prev(keys.end())->second};
    }
    const auto left = std::prev(right);
    return {nullptr, &left->second, &right->second, (x - left->first) / (right->first - left->first)};
}

void Report(int32_t* keyType, int32_t type)
{
    if (keyType != nullptr) {
        *keyType = type;
    }
}

glm::vec3 SampleGradientKeys(const GradientKeys& keys, float x, int32_t colorSpace, int32_t hueMode, int32_t* keyType)
{
    if (keys.empty()) {
        Report(keyType, 1);
        return glm::vec3(0.0f);
    }
    const Segment segment = FindSegment(keys, x);
    if (segment.only != nullptr) {
        Report(keyType, segment.only->type);
        return segment.only->color;
    }
    float f = segment.f;
    if (segment.left->type == 1) {
        f = SmoothFactor(f);
    } else if (segment.left->type == 2) {
        Report(keyType, 2);
        return segment.left->color;
    }
    switch (colorSpace) {
    case OklabSpace:
        return MixOklab(segment.left->color, segment.right->color, f);
    case LChUVSpace:
        return MixLChUV(segment.left->color, segment.right->color, f, hueMode);
    default:
        return (1.0f - f) * segment.left->color + f * segment.right->color;
    }
}

float ClampedT(double t)
{
    return std::clamp(static_cast<float>(t), 0.0f, 1.0f);
}

void Store(GradientKeys& keys, float position, int32_t type, const glm::vec3& color)
{
    GradientKey& key = keys[position];
    key.type = type;
    key.color = color;
}

GradientKeys BlendGradientKeys(const GradientKeys& a, const GradientKeys& b, double amount)
{
    const float t = ClampedT(amount);
    GradientKeys result;
    if (b.empty()) {
        for (const auto& [position, key] : a) {
            Store(result, position, key.type, (1.0f - t) * key.color);
        }
        return result;
    }
    if (a.empty()) {
        for (const auto& [position, key] : b) {
            Store(result, position, key.type, t * key.color);
        }
        return result;
    }
    const auto blend = [&](const auto& left, const auto& right, int32_t type) {
        Store(result, (1.0f - t) * left.first + t * right.first, type,
              (1.0f - t) * left.second.color + t * right.second.color);
    };
    auto left = a.begin();
    auto right = b.begin();
    for (; left != a.end() && right != b.end(); ++left, ++right) {
        blend(*left, *right, t < 0.5f ? left->second.type : right->second.type);
    }
    for (; left != a.end(); ++left) {
        blend(*left, *std::prev(b.end()), left->second.type);
    }
    for (; right != b.end(); ++right) {
        blend(*std::prev(a.end()), *right, right->second.type);
    }
    return result;
}

float SamplePosition(int32_t i, int32_t count)
{
    return static_cast<float>(i) / static_cast<float>(count - 1);
}

void WriteSample(float* out, int32_t i, const glm::vec3& color)
{
    out[4 * i] = color.r;
    out[4 * i + 1] = color.g;
    out[4 * i + 2] = color.b;
    out[4 * i + 3] = 1.0f;
}

// JSON reading.

[[noreturn]] void ThrowNotNumber(const json& value)
{
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

// A key object's "type" of a gradient: integers as they are, fractions truncated toward zero.
int32_t ReadGradientKeyType(const json& value)
{
    if (!value.is_number()) {
        ThrowNotNumber(value);
    }
    return value.get<int32_t>();
}

// A key object's "type" of a colour-space gradient: 0, 1, 2 or their names; anything else Linear.
int32_t ReadColorSpaceKeyType(const json& value)
{
    if (value.is_number_integer()) {
        const auto type = value.get<int64_t>();
        return type >= 0 && type <= 2 ? static_cast<int32_t>(type) : 0;
    }
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        return name == "Sin" ? 1 : (name == "Edge" ? 2 : 0);
    }
    return 0;
}

GradientKeys ReadKeys(const json& list, int32_t (*readType)(const json&))
{
    if (!list.is_array()) {
        throw json::type_error::create(302, std::string("type must be array, but is ") + list.type_name(), &list);
    }
    GradientKeys keys;
    for (const json& element : list) {
        const json& object = element.at(1);
        GradientKey key;
        key.type = readType(object.at("type"));
        key.color = object.at("color").get<glm::vec3>();
        keys.emplace(element[0].get<float>(), key);
    }
    return keys;
}

json KeysToJSON(const GradientKeys& keys)
{
    json list = json::array();
    for (const auto& [position, key] : keys) {
        list.push_back(json::array({static_cast<double>(position), {{"color", key.color}, {"type", key.type}}}));
    }
    return list;
}

void WriteInteractInfo(json& root, const std::string& interactInfo)
{
    if (!interactInfo.empty()) {
        root["interactInfo"] = json::parse(interactInfo);
    }
}

std::string ReadInteractInfo(const json& root)
{
    if (root.is_object() && root.contains("interactInfo")) {
        return root["interactInfo"].dump();
    }
    return {};
}

} // namespace

Gradient::Gradient(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1)
    : keys{{0.0f, {keyType, colorAt0}}, {1.0f, {keyType, colorAt1}}}
{
}

void Gradient::FromJSON(std::string_view text)
{
    const json root = json::parse(text);
    interactInfo = ReadInteractInfo(root);
    useOklabInsteadOfLinear = root.is_object() && root.contains("useOklabInsteadOfLinear") &&
        root["useOklabInsteadOfLinear"].get<bool>();
    keys = ReadKeys(root.at("keys"), &ReadGradientKeyType);
}

std::string Gradient::ToJSON() const
{
    json root = {{"keys", KeysToJSON(keys)}};
    WriteInteractInfo(root, interactInfo);
    if (useOklabInsteadOfLinear) {
        root["useOklabInsteadOfLinear"] = true;
    }
    return root.dump();
}

glm::vec3 Gradient::Sample(float x, int32_t* keyType) const
{
    if (keys.empty()) {
        Report(keyType, 1);
        return glm::vec3(0.0f);
    }
    const Segment segment = FindSegment(keys, x);
    if (segment.only != nullptr) {
        Report(keyType, segment.only->type);
        return segment.only->color;
    }
    const int32_t type = segment.left->type;
    if (type == 3 || (type == 0 && useOklabInsteadOfLinear)) {
        return MixOklab(segment.left->color, segment.right->color, segment.f);
    }
    if (type == 2) {
        Report(keyType, 2);
        return segment.left->color;
    }
    const float f = type == 1 ? SmoothFactor(segment.f) : segment.f;
    return (1.0f - f) * segment.left->color + f * segment.right->color;
}

void Gradient::SampleToArray(float* out, int32_t count) const
{
    for (int32_t i = 0; i < count; ++i) {
        WriteSample(out, i, Sample(SamplePosition(i, count)));
    }
}

GradientColorSpace::GradientColorSpace(int32_t keyType, const glm::vec3& colorAt0, const glm::vec3& colorAt1)
    : keys{{0.0f, {keyType, colorAt0}}, {1.0f, {keyType, colorAt1}}}
{
}

void GradientColorSpace::FromJSON(std::string_view text)
{
    const json root = json::parse(text);
    interactInfo = ReadInteractInfo(root);
    keys = ReadKeys(root.at("keys"), &ReadColorSpaceKeyType);
    const bool mode = root.contains("interpolationMode") && root["interpolationMode"].get<bool>() &&
        root.contains("interpolationKeys");
    interpolationMode = mode;
    interpolationKeys = mode ? ReadKeys(root["interpolationKeys"], &ReadColorSpaceKeyType) : GradientKeys();
    interpolationT = 0.0;
    if (mode && root.contains("interpolationT")) {
        const json& amount = root["interpolationT"];
        if (!amount.is_number()) {
            ThrowNotNumber(amount);
        }
        interpolationT = amount.get<double>();
    }
}

std::string GradientColorSpace::ToJSON() const
{
    json root = {{"keys", KeysToJSON(keys)}};
    if (interpolationMode) {
        root["interpolationMode"] = true;
        root["interpolationKeys"] = KeysToJSON(interpolationKeys);
        root["interpolationT"] = interpolationT;
    }
    WriteInteractInfo(root, interactInfo);
    return root.dump();
}

void GradientColorSpace::BakeInterpolation(int32_t colorSpace, int32_t hueMode)
{
    if (!interpolationMode) {
        return;
    }
    GradientKeys baked = GetEffectiveKeys();
    for (auto& [position, key] : baked) {
        key.color = Sample(position, colorSpace, hueMode);
    }
    keys = std::move(baked);
    interpolationMode = false;
    interpolationKeys.clear();
    interpolationT = 0.0;
}

GradientKeys GradientColorSpace::GetEffectiveKeys() const
{
    return interpolationMode ? BlendGradientKeys(keys, interpolationKeys, interpolationT) : keys;
}

glm::vec3 GradientColorSpace::Sample(float x, int32_t colorSpace, int32_t hueMode, int32_t* keyType) const
{
    if (!interpolationMode) {
        return SampleGradientKeys(keys, x, colorSpace, hueMode, keyType);
    }
    const GradientKeys blended = GetEffectiveKeys();
    if (keyType != nullptr) {
        SampleGradientKeys(blended, x, colorSpace, hueMode, keyType);
    }
    if (colorSpace == LChUVSpace) {
        const glm::vec3 c0 = SampleGradientKeys(keys, x, LChUVSpace, hueMode, nullptr);
        const glm::vec3 c1 = SampleGradientKeys(interpolationKeys, x, LChUVSpace, hueMode, nullptr);
        return MixOklab(c0, c1, ClampedT(interpolationT));
    }
    return SampleGradientKeys(blended, x, colorSpace, hueMode, nullptr);
}

void GradientColorSpace::SampleToArray(float* out, int32_t count, int32_t colorSpace, int32_t hueMode) const
{
    if (interpolationMode && colorSpace != LChUVSpace) {
        const GradientKeys blended = GetEffectiveKeys();
        for (int32_t i = 0; i < count; ++i) {
            WriteSample(out, i, SampleGradientKeys(blended, SamplePosition(i, count), colorSpace, hueMode, nullptr));
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        WriteSample(out, i, Sample(SamplePosition(i, count), colorSpace, hueMode));
    }
}

int32_t GetSelectedKey(const std::string& interactInfo)
{
    return interactInfo.empty() ? -1 : json::parse(interactInfo).get<int32_t>();
}

} // namespace ko
