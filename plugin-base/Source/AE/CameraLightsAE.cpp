/*
 * Builds the camera and the list of lights an effect sees at the current time by querying its
 * layer's comp through the AEGP wrappers. Host percentages and degrees become fractions and
 * radians, and the camera's view matrix is the inverse of its layer-to-world transform. With no
 * camera, a default view derived from the effect's input size is used. A light is collected when
 * its layer is an active light layer whose span covers the current comp time.
 */
#include <PluginBase/AE/CameraLightsAE.h>

#include <PluginBase/AE/AEGP/CameraLayer.h>
#include <PluginBase/AE/AEGP/Comp.h>
#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>

#include <Host/HostValues.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <array>
#include <utility>

namespace ko {
namespace {

// Pi divided by 180.
constexpr float kRadiansPerDegree = 0.017453292f;

// Times of different scales meet in seconds as doubles; a frame that starts exactly at the time
// must not be lost to their rounding.
constexpr double kTimeTolerance = 1e-9;

// A time is value over scale; 48 over 24 gives 2.0 seconds.
double Seconds(const A_Time& time)
{
    return static_cast<double>(time.value) / static_cast<double>(time.scale);
}

double ReadOneD(AEGP::Layer& layer, AEGP_LayerStream stream, const A_Time& time)
{
    return layer.GetLayerStreamValue(stream, AEGP_LTimeMode_CompTime, time, false).one_d;
}

CameraType ToCameraType(AEGP_CameraType type)
{
    switch (type) {
    case AEGP_CameraType_PERSPECTIVE:
        return CameraType::Perspective;
    case AEGP_CameraType_ORTHOGRAPHIC:
        return CameraType::Orthographic;
    default:
        return CameraType::Unknown;
    }
}

void ReadCamera(AEGP::CameraLayer& camera, const A_Time& time, CameraInfo& info)
{
    info.mFocalLength = ToHostFloat(ReadOneD(camera, AEGP_LayerStream_ZOOM, time));
    // Depth of field arrives as a double and goes through int32 to the unsigned flag.
    const auto depthOfField = static_cast<int32_t>(ReadOneD(camera, AEGP_LayerStream_DEPTH_OF_FIELD, time));
    info.mDOFEnabled = static_cast<uint32_t>(depthOfField);
    info.mDOFFocusDistance = ToHostFloat(ReadOneD(camera, AEGP_LayerStream_FOCUS_DISTANCE, time));
    // Aperture is scaled by 0.1 and blur level by 0.01, so a blur of 100 becomes 1.0.
    info.mDOFAperture = ToHostFloat(ReadOneD(camera, AEGP_LayerStream_APERTURE, time) * 0.1);
    info.mDOFBlurLevel = ToHostFloat(ReadOneD(camera, AEGP_LayerStream_BLUR_LEVEL, time) * 0.01);
    info.mCameraType = ToCameraType(camera.GetCameraType());
    // The view matrix is the inverse of the camera layer's transform, taking world points into
    // camera space.
    info.mView = glm::inverse(camera.GetLayerToWorldXform(time));
}

void SetDefaultCamera(const PF_InData& inData, CameraInfo& info)
{
    const auto width = ToHostFloat(inData.width);
    const auto height = ToHostFloat(inData.height);
    info.mCameraType = CameraType::Unknown;
    info.mFocalLength = width;
    info.mView = glm::mat4(1.0f);
    info.mView[3] = glm::vec4(-width / 2.0f, -height / 2.0f, width, 1.0f);
}

CameraInfo MakeCamera(float nearPlane, float farPlane, bool isMSAA)
{
    CameraInfo info;
    info.mNear = nearPlane;
    info.mFar = farPlane;
    info.mIsMSAA = isMSAA ? 1 : 0;
    return info;
}

LightType ToLightType(AEGP_LightType type)
{
    // Out-of-range values fail here; the cast keeps the host's number, so LightType must match the
    // host's numbering.
    if (type < AEGP_LightType_NONE || type > AEGP_LightType_AMBIENT) {
        KO_FAIL("Unexpected light type of {}.", type);
    }
    return static_cast<LightType>(type);
}

// The host's falloff menu counts from 1.
FalloffType ToFalloffType(double menuValue)
{
    constexpr std::array<std::pair<int, FalloffType>, 3> kFalloffs{{
        {1, FalloffType::Unknown},
        {2, FalloffType::Smooth},
        {3, FalloffType::InverseSquareClamped},
    }};
    // The menu value is truncated, so 2.9 becomes 2 (Smooth); any item other than 1, 2 or 3 fails.
    const int item = static_cast<int>(menuValue);
    for (const auto& [value, falloff] : kFalloffs) {
        if (value == item) {
            return falloff;
        }
    }
    KO_FAIL("Unexpected falloff type of {}.", item);
}

// Where a parallel or spot light points: towards its point of interest, turned by its rotations.
glm::vec4 LightDirection(AEGP::Layer& layer, const A_Time& time, const glm::vec3& position)
{
    const float x = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_ROTATION_X, time)) * kRadiansPerDegree;
    const float y = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_ROTATION_Y, time)) * kRadiansPerDegree;
    const float z = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_ROTATION_Z, time)) * kRadiansPerDegree;
    const AEGP_ThreeDVal interest =
        layer.GetLayerStreamValue(AEGP_LayerStream_POSITION_OF_INTEREST, AEGP_LTimeMode_CompTime, time, false).three_d;
    // Applied to a column vector, this product turns it about Z first, then Y, then X.
    const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), x, glm::vec3(1.0f, 0.0f, 0.0f)) *
                               glm::rotate(glm::mat4(1.0f), y, glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::rotate(glm::mat4(1.0f), z, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 toInterest =
        glm::vec3(ToHostFloat(interest.x), ToHostFloat(interest.y), ToHostFloat(interest.z)) -
        position;
    // A w of 0 marks a direction; the rotated vector towards the point of interest is normalised.
    return glm::vec4(glm::normalize(glm::vec3(rotation * glm::vec4(toInterest, 0.0f))), 0.0f);
}

Light ReadLight(AEGP::Layer& layer, const A_Time& time)
{
    Light light;
    light.mType = ToLightType(layer.GetLightType());
    // The world position is the translation column of the layer-to-world matrix.
    const glm::vec3 position(layer.GetLayerToWorldXform(time)[3]);
    light.mPosition = glm::vec4(position, 1.0f);
    // Only parallel and spot lights get a computed direction; other types get a fixed (0, 0, -1).
    light.mDirection = light.mType == LightType::Parallel || light.mType == LightType::Spot
                           ? LightDirection(layer, time, position)
                           : glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    const AEGP_ColorVal color =
        layer.GetLayerStreamValue(AEGP_LayerStream_COLOR, AEGP_LTimeMode_CompTime, time, false).color;
    light.mColor = glm::vec4(ToHostFloat(color.redF), ToHostFloat(color.greenF),
                             ToHostFloat(color.blueF), ToHostFloat(color.alphaF));
    // Intensity is a percentage, so 100 becomes 1.0; cone angle and feather are passed through
    // unscaled.
    light.mIntensity = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_INTENSITY, time) * 0.01);
    light.mConeAngle = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_CONE_ANGLE, time));
    light.mConeFeather = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_CONE_FEATHER, time));
    light.mFalloffType = ToFalloffType(ReadOneD(layer, AEGP_LayerStream_LIGHT_FALLOFF_TYPE, time));
    light.mFalloffStart = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_LIGHT_FALLOFF_RADIUS, time));
    light.mFalloffDistance = ToHostFloat(ReadOneD(layer, AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE, time));
    return light;
}

// A light counts when it is switched on and its layer exists at t, whose last frame starts one
// frame before the layer ends.
bool IsActiveLight(AEGP::Layer& layer, double t, double frame)
{
    // Lights whose video switch is off are skipped, and so are non-light layers.
    if (layer.GetLayerObjectType() != AEGP_ObjectType_LIGHT ||
        (layer.GetLayerFlags() & AEGP_LayerFlag_VIDEO_ACTIVE) == 0) {
        return false;
    }
    const double in = Seconds(layer.GetLayerInPoint(AEGP_LTimeMode_CompTime));
    const double duration = Seconds(layer.GetLayerDuration(AEGP_LTimeMode_CompTime));
    // With an in point of 1 s, a duration of 2 s and 1/24 s frames, the light counts for t from 1
    // s to about 2.958 s, each end widened by the tolerance.
    return in <= t + kTimeTolerance && t <= in + duration - frame + kTimeTolerance;
}

} // namespace

// Queries no layers and always returns the default camera for the current input size.
CameraInfo GetDefaultCamera(float nearPlane, float farPlane, bool isMSAA)
{
    CameraInfo info = MakeCamera(nearPlane, farPlane, isMSAA);
    SetDefaultCamera(*InData(), info);
    return info;
}

CameraInfo GetCameraAE(AEGP::Suites& suites, float nearPlane, float farPlane, bool isMSAA)
{
    const PF_InData& inData = *InData();
    AEGP::Effect effect = suites.GetEffect();
    const A_Time time = effect.ConvertEffectToCompTime(inData.current_time, inData.time_scale);
    CameraInfo info = MakeCamera(nearPlane, farPlane, isMSAA);
    // Asks for the effect's camera at the comp time; a null handle means the comp has none, and
    // the default camera is used.
    AEGP::CameraLayer camera = effect.GetEffectCamera(time, 0);
    if (camera.GetHandle()) {
        ReadCamera(camera, time, info);
    } else {
        SetDefaultCamera(inData, info);
    }
    return info;
}

std::vector<Light> GetLightsAE(AEGP::Suites& suites)
{
    const PF_InData& inData = *InData();
    AEGP::Effect effect = suites.GetEffect();
    const A_Time time = effect.ConvertEffectToCompTime(inData.current_time, inData.time_scale);
    const double t = Seconds(time);
    // The length of one frame in seconds; a step of 1001 over a scale of 24000 gives about 0.0417
    // s.
    const double frame = static_cast<double>(inData.time_step) / static_cast<double>(inData.time_scale);
    AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
    std::vector<Light> lights;
    const A_long count = comp.GetCompNumLayers();
    // Every layer of the effect layer's parent comp is checked, and matching lights are kept in
    // layer order.
    for (A_long index = 0; index < count; ++index) {
        AEGP::Layer layer = comp.GetCompLayerByIndex(index);
        if (IsActiveLight(layer, t, frame)) {
            lights.push_back(ReadLight(layer, time));
        }
    }
    return lights;
}

} // namespace ko
