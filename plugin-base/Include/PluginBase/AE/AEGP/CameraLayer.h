#pragma once

#include <PluginBase/AE/AEGP/Layer.h>

namespace ko::AEGP {

// A camera layer: a layer that also answers its camera type.
class CameraLayer : public Layer {
public:
    using Layer::Layer;

    AEGP_CameraType GetCameraType();
};

} // namespace ko::AEGP
