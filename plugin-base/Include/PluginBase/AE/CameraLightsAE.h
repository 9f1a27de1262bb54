#pragma once

#include <PluginBase/CameraInfo.h>
#include <PluginBase/Light.h>

#include <vector>

namespace ko {

namespace AEGP {
class Suites;
}

// The camera that sees the effect at the current call's composition time, or, without one, the
// default camera of a layer the size of in_data: looking down the z axis from a distance of the
// layer's width. mNear, mFar and mIsMSAA come from the caller.
CameraInfo GetCameraAE(AEGP::Suites& suites, float nearPlane, float farPlane, bool isMSAA);

// The default camera alone, for a host without cameras.
CameraInfo GetDefaultCamera(float nearPlane, float farPlane, bool isMSAA);

// The lights of the effect's composition that are switched on and exist at the current call's
// composition time, in layer order.
std::vector<Light> GetLightsAE(AEGP::Suites& suites);

} // namespace ko
