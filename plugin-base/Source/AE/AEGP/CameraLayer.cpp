/*
 * Reads a camera layer's camera type through the host's camera suite and throws on any non-zero
 * host result.
 */
#include <PluginBase/AE/AEGP/CameraLayer.h>

#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

AEGP_CameraType CameraLayer::GetCameraType()
{
    AEGP_CameraType cameraType = -1;
    KO_AEGP_CHECK(mSuites.GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType),
                  "Failed to call GetSuites().CameraSuite2()->AEGP_GetCameraType(mLayerHandle, &cameraType)");
    return cameraType;
}

} // namespace ko::AEGP
