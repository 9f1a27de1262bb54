#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/ClipInfoGetter.h>

#include <cstdint>
#include <vector>

namespace ko {

// One input clip that the effect asks for, built by the host binding from the effect's request.
struct InputClipRequest {
    int32_t mIndex = 0;          // position of the clip parameter
    bool mEmpty = false;         // the host layer has no rectangle
    int32_t mType = 0;           // the layer rectangle is asked for only when 0
    ClipRect mRect;              // the layer rectangle
    std::vector<Time> mFrames;   // the times at which the clip is wanted
    int32_t mResultClipType = 0; // 1: content the plug-in makes itself, which has no layer rectangle
};

} // namespace ko
