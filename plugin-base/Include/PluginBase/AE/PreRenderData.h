#pragma once

#include <PluginBase/InputClipRequest.h>

#include <cstdint>
#include <vector>

namespace ko {

// What SMART_PRE_RENDER hands to the host as pre-render data and SMART_RENDER takes back: the
// layer's full size, the effect's input clip requests and, per request and frame, the host's
// checkout id (-1 for a frame not checked out).
struct PreRenderData {
    int32_t mFullWidth = 0;
    int32_t mFullHeight = 0;
    std::vector<InputClipRequest> mClipRequests;
    std::vector<std::vector<int32_t>> mCheckoutIds;

    // The deleter the host calls once it no longer needs the record.
    static void Delete(void* data) noexcept;
};

} // namespace ko
