/*
 * Converts camera, light and output information, and their enum types, to JSON through to_json
 * overloads that nlohmann::json finds by argument-dependent lookup in namespace ko. Enum values
 * are written as names looked up in one table per type. The struct converters write each field
 * under a key equal to its member name, and members that have their own to_json are converted
 * through it.
 */
#include <PluginBase/StateJSON.h>

#include <PluginBase/Parameters/VectorJSON.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace ko {
namespace {

// Each entry pairs an enum value with the JSON written for it. The first entry also serves as the
// fallback.
template <typename Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, nlohmann::json>, N>;

template <typename Enum, std::size_t N>
void WriteName(nlohmann::json& json, const NameTable<Enum, N>& table, Enum value)
{
    // Linear search. A value missing from the table writes the first entry, which is Unknown in
    // every table here.
    const auto found =
        std::find_if(table.begin(), table.end(), [value](const auto& entry) { return entry.first == value; });
    json = found == table.end() ? table.front().second : found->second;
}

const NameTable<CameraType, 3>& CameraTypeNames()
{
    // A function-local static is built once, on the first call, and shared after that.
    static const NameTable<CameraType, 3> names{{
        {CameraType::Unknown, "Unknown"},
        {CameraType::Perspective, "Perspective"},
        {CameraType::Orthographic, "Orthographic"},
    }};
    return names;
}

// The host's value 4 has no light behind it and is written as null.
const NameTable<LightType, 6>& LightTypeNames()
{
    // The raw value 4 is listed so that it writes null instead of falling back to Unknown.
    static const NameTable<LightType, 6> names{{
        {LightType::Unknown, "Unknown"},
        {LightType::Parallel, "Parallel"},
        {LightType::Spot, "Spot"},
        {LightType::Point, "Point"},
        {LightType::Ambient, "Ambient"},
        {static_cast<LightType>(4), nullptr},
    }};
    return names;
}

const NameTable<FalloffType, 3>& FalloffTypeNames()
{
    static const NameTable<FalloffType, 3> names{{
        {FalloffType::Unknown, "Unknown"},
        {FalloffType::Smooth, "Smooth"},
        {FalloffType::InverseSquareClamped, "InverseSquareClamped"},
    }};
    return names;
}

} // namespace

void to_json(nlohmann::json& json, CameraType value)
{
    WriteName(json, CameraTypeNames(), value);
}

void to_json(nlohmann::json& json, LightType value)
{
    WriteName(json, LightTypeNames(), value);
}

void to_json(nlohmann::json& json, FalloffType value)
{
    WriteName(json, FalloffTypeNames(), value);
}

void to_json(nlohmann::json& json, const Light& light)
{
    // Assignment replaces whatever json held before.
    json = nlohmann::json{
        {"mColor", light.mColor},
        {"mPosition", light.mPosition},
        {"mDirection", light.mDirection},
        {"mType", light.mType},
        {"mIntensity", light.mIntensity},
        {"mConeAngle", light.mConeAngle},
        {"mConeFeather", light.mConeFeather},
        {"mFalloffType", light.mFalloffType},
        {"mFalloffStart", light.mFalloffStart},
        {"mFalloffDistance", light.mFalloffDistance},
        {"mConstantAttenuation", light.mConstantAttenuation},
        {"mLinearAttenuation", light.mLinearAttenuation},
        {"mQuadraticAttenuation", light.mQuadraticAttenuation},
    };
}

void to_json(nlohmann::json& json, const CameraInfo& camera)
{
    // The aperture is nested as its own object with its two members.
    json = nlohmann::json{
        {"mView", camera.mView},
        {"mCameraType", camera.mCameraType},
        {"mFocalLength", camera.mFocalLength},
        {"mNear", camera.mNear},
        {"mFar", camera.mFar},
        {"mZoom", camera.mZoom},
        {"mIsMSAA", camera.mIsMSAA},
        {"mDOFEnabled", camera.mDOFEnabled},
        {"mDOFFocusDistance", camera.mDOFFocusDistance},
        {"mDOFAperture", camera.mDOFAperture},
        {"mDOFBlurLevel", camera.mDOFBlurLevel},
        {"mUseAperture", camera.mUseAperture},
        {"mAperture", {{"mHorizontal", camera.mAperture.mHorizontal}, {"mVertical", camera.mAperture.mVertical}}},
    };
}

void to_json(nlohmann::json& json, const OutputInfo& output)
{
    json = nlohmann::json{
        {"mFullWidth", output.mFullWidth},
        {"mFullHeight", output.mFullHeight},
        {"mScaleX", output.mScaleX},
        {"mScaleY", output.mScaleY},
        {"mPivotX", output.mPivotX},
        {"mPivotY", output.mPivotY},
        {"mOutputWidth", output.mOutputWidth},
        {"mOutputHeight", output.mOutputHeight},
        {"mNativeOrigin", output.mNativeOrigin},
    };
}

} // namespace ko
