#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>

#include <cstdint>
#include <vector>

namespace ko {

// How a requested clip reaches the effect.
enum class ResultClipType : int32_t {
    HostTexture = 0,   // the host layer as a clip texture
    PluginTexture = 1, // content the plug-in makes (MakeCustomInputContent) as a clip texture
    HostImages = 2,    // the host layer as a list of CPU images, one per frame
};

// Whether the host supplies the clip (a texture or images of its layer); any type this framework
// does not know is served by nobody.
constexpr bool IsHostLayer(ResultClipType type)
{
    return type == ResultClipType::HostTexture || type == ResultClipType::HostImages;
}

// One input layer the effect asks for, at which times and in which form.
struct InputClipRequest {
    int32_t mIndex = 0;                            // position of the layer parameter (0: the source)
    ColorSpace mColorSpace = ColorSpace::RGB;      // given to every image made for the request
    bool mEmpty = false;                           // absent: no image is made
    int32_t mType = 0;                             // 0: the layer's own rectangle; else mRect
    ClipRect mRect;
    std::vector<Time> mFrames;                     // one image per time
    ResultClipType mResultClipType = ResultClipType::HostTexture;
    PremultiplyAlphaOverride mOverridePremulitplyAlpha = PremultiplyAlphaOverride::KeepDefault;
};

} // namespace ko
