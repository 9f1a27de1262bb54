#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace ko {

// One input clip that the effect asks for, built by the host binding from the effect's request.
struct InputClipRequest {
    int32_t mIndex = 0;          // position of the clip parameter
    ColorSpace mColorSpace = ColorSpace::RGB;
    bool mEmpty = false;         // the host layer has no rectangle
    int32_t mType = 0;           // the layer rectangle is asked for only when 0
    ClipRect mRect;              // the layer rectangle
    std::vector<Time> mFrames;   // the times at which the clip is wanted
    int32_t mResultClipType = 0; // 1: content the plug-in makes itself, which has no layer rectangle
    PremultiplyAlphaOverride mOverridePremulitplyAlpha = PremultiplyAlphaOverride::KeepDefault;
};

// Names of the two enumerations in pre-draw data; an unknown name reads as the first entry.
NLOHMANN_JSON_SERIALIZE_ENUM(ColorSpace, {
    {ColorSpace::RGB, "RGB"},
    {ColorSpace::sRGB, "sRGB"},
})

NLOHMANN_JSON_SERIALIZE_ENUM(PremultiplyAlphaOverride, {
    {PremultiplyAlphaOverride::KeepDefault, "KeepDefault"},
    {PremultiplyAlphaOverride::ForceOpaque, "ForceOpaque"},
    {PremultiplyAlphaOverride::ForcePreMultiplied, "ForcePreMultiplied"},
    {PremultiplyAlphaOverride::ForceUnPreMultiplied, "ForceUnPreMultiplied"},
})

} // namespace ko
