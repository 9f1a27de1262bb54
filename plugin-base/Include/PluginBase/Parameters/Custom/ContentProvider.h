#pragma once

#include <PluginBase/Parameters/Custom/GraphicsTypes.h>

#include <cstdint>

namespace ko {
class ParameterCurrentValueGetter;
} // namespace ko

namespace ko::ui {

// Serves the images that image controls show.
class ContentProvider {
public:
    virtual ~ContentProvider() = default;

    // The image of the parameter at index for a dark or a light panel background; the empty image
    // when there is none. The pixels stay valid as long as the provider.
    virtual Image GetImage(const ParameterCurrentValueGetter& getter, int32_t index, bool dark) = 0;
};

} // namespace ko::ui
