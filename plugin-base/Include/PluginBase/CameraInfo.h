#pragma once

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ko {

enum class CameraType : int32_t {
    Unknown = 0,
    Perspective = 1,
    Orthographic = 2,
};

struct CameraAperture {
    float mHorizontal = 0.0f;
    float mVertical = 0.0f;
};

// The camera of one render request, carried byte for byte in the plug-in state. The default is the
// camera of a plug-in that needs none: a zero view and a zoom of 1.
struct CameraInfo {
    glm::mat4 mView{0.0f}; // column-major
    CameraType mCameraType = CameraType::Unknown;
    float mFocalLength = 0.0f;
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mZoom = 1.0f;
    uint32_t mIsMSAA = 0;
    uint32_t mDOFEnabled = 0;
    float mDOFFocusDistance = 0.0f;
    float mDOFAperture = 0.0f;
    float mDOFBlurLevel = 0.0f;
    uint32_t mUseAperture = 0; // non-zero: mAperture holds the two aperture sizes
    CameraAperture mAperture;
};

static_assert(std::is_trivially_copyable_v<CameraInfo> && sizeof(CameraInfo) == 116);
static_assert(offsetof(CameraInfo, mCameraType) == 64 && offsetof(CameraInfo, mZoom) == 80 &&
              offsetof(CameraInfo, mUseAperture) == 104 && offsetof(CameraInfo, mAperture) == 108);

} // namespace ko
