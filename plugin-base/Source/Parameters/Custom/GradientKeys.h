#pragma once

#include <PluginBase/Parameters/Custom/Gradient.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// What the gradient and the colour-space gradient share: the key map's JSON form, comparison,
// the search for the keys around a position and the layout of sampled arrays.
namespace ko {

// The neighbours of x: a key whose colour is returned as is (only), or the two keys around x with
// the fraction f of the way from left to right.
struct GradientSegment {
    const GradientKey* only = nullptr;
    const GradientKey* left = nullptr;
    const GradientKey* right = nullptr;
    float f = 0.0f;
};

// Keys must not be empty. x before the first key gives the first key, x at or after the last key
// (or not a number) the last key.
GradientSegment FindGradientSegment(const GradientKeys& keys, float x);

// Tells a sampling caller that asked for it the type of the key whose colour it gets.
inline void ReportKeyType(int32_t* keyType, int32_t type)
{
    if (keyType != nullptr) {
        *keyType = type;
    }
}

// The smooth segment's easing: mostly a cosine, with a linear part so that it never stalls.
float SmoothGradientFactor(float f);

// Stores by look-up-or-insert, so that a later key at the same position wins.
void StoreGradientKey(GradientKeys& keys, float position, int32_t type, const glm::vec3& color);

// Same count, and for every key one at exactly the same position with the same type and each colour
// channel within 1e-5.
bool GradientKeysEqual(const GradientKeys& a, const GradientKeys& b);

// Writes count RGBA samples of sample(x) at x = i / (count - 1), alpha 1; nothing for count <= 0.
template <typename Sample> void WriteGradientSamples(float* out, int32_t count, Sample&& sample)
{
    for (int32_t i = 0; i < count; ++i) {
        const glm::vec3 color = sample(static_cast<float>(i) / static_cast<float>(count - 1));
        out[4 * i] = color.r;
        out[4 * i + 1] = color.g;
        out[4 * i + 2] = color.b;
        out[4 * i + 3] = 1.0f;
    }
}

// [[position, {"color": [r, g, b], "type": integer}], ...] in position order.
nlohmann::json GradientKeysToJSON(const GradientKeys& keys);
// Reads such an array into a new map; readType reads a key's "type". The first key at a position
// is kept.
GradientKeys ReadGradientKeys(const nlohmann::json& list, int32_t (*readType)(const nlohmann::json&));

// The root's "interactInfo" dumped compactly, or empty.
std::string ReadInteractInfo(const nlohmann::json& root);
// Adds "interactInfo" when the info is not empty; info that is not JSON raises the parse error.
void WriteInteractInfo(nlohmann::json& root, const std::string& interactInfo);

} // namespace ko
