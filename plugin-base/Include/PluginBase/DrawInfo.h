#pragma once

#include <PluginBase/CameraInfo.h>
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Light.h>
#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterPacker.h>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ko {

// Where one draw lies in the output: the layer's full size and downsample factors, the origin and
// size of the drawn part. The tiled drawing moves the pivot and size per tile, and doubles them
// together with the scale when it draws at twice the size for MSAA.
struct OutputInfo {
    int32_t mFullWidth = 0;
    int32_t mFullHeight = 0;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    int32_t mPivotX = 0;
    int32_t mPivotY = 0;
    int32_t mOffsetX = 0; // left 0 by the render paths
    int32_t mOffsetY = 0;
    int32_t mOutputWidth = 0;
    int32_t mOutputHeight = 0;
    int32_t mNativeOrigin = 0;
};

// The CPU images of the input clips delivered as images rather than textures, by parameter index.
using GatheredClips = std::unordered_map<int32_t, std::vector<OwningPtr<ImageInfo>>>;

// Everything an effect's draw receives for one tile. The pointers and views refer to the render
// call's plug-in state and gathered clips, which outlive the draw.
struct DrawInfo {
    const ParameterPacker::UnpackedStructs* mParameters = nullptr;
    const nlohmann::json* mDrawData = nullptr;
    std::span<const unsigned char> mDrawBinary;
    OutputInfo mOutputInfo;
    CameraInfo mCameraInfo;
    glm::mat4 mGlobalTransform{1.0f};
    bool mMSAA = false;
    float mTransitionCompletion = 0.0f;
    std::span<const Light> mLights;
    std::unordered_map<int32_t, InputClipTexture> mInputTextures; // by parameter index
    const GatheredClips* mGatheredClips = nullptr;
};

// The bytes of the packed struct of that name; empty when the draw has none of that name.
inline std::span<const unsigned char> GetPackedStruct(const DrawInfo& drawInfo, std::string_view name)
{
    if (!drawInfo.mParameters) {
        return {};
    }
    const auto found = drawInfo.mParameters->blocks.find(name);
    return found == drawInfo.mParameters->blocks.end() ? std::span<const unsigned char>() : found->second;
}

} // namespace ko
