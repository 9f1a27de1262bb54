/*
 * Tests how the camera and light readers turn the layers of a fake composition into CameraInfo and
 * Light values. The fixture fixes the current time at frame 48 of 24 per second and the size at
 * 1920 by 1080. Camera and Lights each run one reader inside a call with the AEGP suites and
 * return what it produced. Tests build layers on the project first and then read them. Some tests
 * change a layer between reads to push another case through the same reader.
 */
#include "AE/AEGP/AegpFixture.h"

#include <PluginBase/AE/CameraLightsAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <glm/gtc/epsilon.hpp>

namespace ko::test {
namespace {

using ::testing::HasSubstr;

// Compares component by component within 1e-5. Directions that come from rotations leave tiny
// floating-point residues instead of exact zeros.
bool Near(const glm::vec4& a, const glm::vec4& b)
{
    return glm::all(glm::epsilonEqual(a, b, 1e-5f));
}

// The composition "Main" at 2 s (frame 48 of 24 per second), 1920 x 1080.
class CameraLightsTest : public AegpFixture {
protected:
    CameraLightsTest()
    {
        // 48 with a time scale of 24 is 2 s, the time that the light tests place their in and out
        // points around.
        mHost.InData().current_time = 48;
        mHost.InData().time_step = 1;
        mHost.InData().time_scale = 24;
        mHost.InData().width = 1920;
        mHost.InData().height = 1080;
    }

    // A light with every stream the light reader reads.
    host::Layer& AddLight(const std::string& name, AEGP_LightType type, A_Time inPoint = {0, 1},
                          A_Time duration = {10, 1})
    {
        host::Layer& light = mAegp.GetProject().AddLight(*mComp, name, type);
        light.mInPoint = inPoint;
        light.mDuration = duration;
        // Defaults are intensity 100, white, falloff type 1, no rotation and an interest at the
        // origin. Each setter returns the layer, so a test chains on and overrides only the
        // streams it checks.
        light.SetOneD(AEGP_LayerStream_INTENSITY, 100)
            .SetColor(AEGP_LayerStream_COLOR, 1, 1, 1, 1)
            .SetOneD(AEGP_LayerStream_CONE_ANGLE, 90)
            .SetOneD(AEGP_LayerStream_CONE_FEATHER, 50)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_TYPE, 1)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_RADIUS, 0)
            .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE, 500)
            .SetOneD(AEGP_LayerStream_ROTATION_X, 0)
            .SetOneD(AEGP_LayerStream_ROTATION_Y, 0)
            .SetOneD(AEGP_LayerStream_ROTATION_Z, 0)
            .SetThreeD(AEGP_LayerStream_POSITION_OF_INTEREST, 0, 0, 0);
        return light;
    }

    CameraInfo Camera()
    {
        CameraInfo camera;
        // Passes near plane 0.5, far plane 900 and MSAA on, which the first test reads back
        // unchanged.
        InCall([&](AEGP::Suites& suites) { camera = GetCameraAE(suites, 0.5f, 900.0f, true); });
        return camera;
    }

    std::vector<Light> Lights()
    {
        std::vector<Light> lights;
        InCall([&](AEGP::Suites& suites) { lights = GetLightsAE(suites); });
        return lights;
    }
};

TEST_F(CameraLightsTest, WithoutACameraTheViewLooksAtTheLayerFromItsWidth)
{
    const CameraInfo camera = Camera();
    EXPECT_EQ(camera.mCameraType, CameraType::Unknown);
    // Without a camera layer, the focal length is the composition width, 1920. The view puts the
    // eye at half the width and height and 1920 in front, giving the translation (-960, -540,
    // 1920).
    EXPECT_EQ(camera.mFocalLength, 1920.0f);
    EXPECT_EQ(camera.mView[0], glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(camera.mView[1], glm::vec4(0, 1, 0, 0));
    EXPECT_EQ(camera.mView[2], glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(camera.mView[3], glm::vec4(-960, -540, 1920, 1));
    EXPECT_EQ(camera.mNear, 0.5f);
    EXPECT_EQ(camera.mFar, 900.0f);
    EXPECT_EQ(camera.mIsMSAA, 1u);
    EXPECT_EQ(camera.mZoom, 1.0f);
}

TEST_F(CameraLightsTest, TheCameraLayerGivesItsLensAndTheInverseOfItsTransform)
{
    host::Layer& layer = mAegp.GetProject().AddCamera(*mComp, "Camera", AEGP_CameraType_PERSPECTIVE);
    layer.SetTranslation(100, 200, -500)
        .SetOneD(AEGP_LayerStream_ZOOM, 1777.5)
        .SetOneD(AEGP_LayerStream_DEPTH_OF_FIELD, 1.0)
        .SetOneD(AEGP_LayerStream_FOCUS_DISTANCE, 900)
        .SetOneD(AEGP_LayerStream_APERTURE, 25)
        .SetOneD(AEGP_LayerStream_BLUR_LEVEL, 150);
    const CameraInfo camera = Camera();
    EXPECT_EQ(camera.mCameraType, CameraType::Perspective);
    EXPECT_EQ(camera.mFocalLength, 1777.5f);
    EXPECT_EQ(camera.mDOFEnabled, 1u);
    EXPECT_EQ(camera.mDOFFocusDistance, 900.0f);
    // Aperture 25 comes back divided by 10, and blur level 150 comes back divided by 100.
    EXPECT_FLOAT_EQ(camera.mDOFAperture, 2.5f);
    EXPECT_FLOAT_EQ(camera.mDOFBlurLevel, 1.5f);
    // The layer sits at (100, 200, -500). With no rotation, the inverse of its transform just
    // negates the translation, giving (-100, -200, 500).
    EXPECT_EQ(camera.mView[3], glm::vec4(-100, -200, 500, 1));
    EXPECT_EQ(camera.mUseAperture, 0u);

    const struct {
        AEGP_CameraType host;
        CameraType type;
    } types[] = {{AEGP_CameraType_ORTHOGRAPHIC, CameraType::Orthographic},
                 {AEGP_CameraType_NONE, CameraType::Unknown},
                 {7, CameraType::Unknown}};
    // The same layer is reused, so only its type changes between reads. 7 is no host camera type
    // and falls back to Unknown, as NONE does.
    for (const auto& entry : types) {
        layer.mCameraType = entry.host;
        EXPECT_EQ(Camera().mCameraType, entry.type) << entry.host;
    }
}

TEST_F(CameraLightsTest, OnlyLightsThatAreOnAndExistAtTheTimeAreTaken)
{
    // The current time is 2 s. Three lights are kept: "on"; "last frame starts at", whose 0 to
    // 49/24 s span covers 48/24; and "starts at", whose in point is exactly 2 s. Three are
    // dropped: the light with flags 0, the layer lasting 0 to 2 s, which ends as the time begins,
    // and the one starting at 49/24 s.
    AddLight("on", AEGP_LightType_POINT);
    AddLight("switched off", AEGP_LightType_POINT).mFlags = 0;
    AddLight("last frame ends before", AEGP_LightType_POINT, {0, 1}, {2, 1});
    AddLight("last frame starts at", AEGP_LightType_POINT, {0, 24}, {49, 24});
    AddLight("starts at", AEGP_LightType_AMBIENT, {2, 1});
    AddLight("starts after", AEGP_LightType_POINT, {49, 24});
    const std::vector<Light> lights = Lights();
    ASSERT_EQ(lights.size(), 3u);
    // The ambient light was added fifth yet comes third, so the reader keeps layer order and only
    // drops lights.
    EXPECT_EQ(lights[2].mType, LightType::Ambient);
}

TEST_F(CameraLightsTest, APointLightCarriesItsStreams)
{
    AddLight("point", AEGP_LightType_POINT)
        .SetTranslation(10, 20, 30)
        .SetOneD(AEGP_LayerStream_INTENSITY, 150)
        .SetColor(AEGP_LayerStream_COLOR, 1, 0.5, 0.25, 0.75)
        .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_TYPE, 3)
        .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_RADIUS, 40)
        .SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE, 600);
    const std::vector<Light> lights = Lights();
    ASSERT_EQ(lights.size(), 1u);
    const Light& light = lights[0];
    EXPECT_EQ(light.mType, LightType::Point);
    EXPECT_EQ(light.mPosition, glm::vec4(10, 20, 30, 1));
    // The direction stays (0, 0, -1) although the interest lies at the origin, so a point light
    // does not take its direction from the interest.
    EXPECT_EQ(light.mDirection, glm::vec4(0, 0, -1, 0));
    // Intensity 150 is read as the fraction 1.5, while the colour channels come back in the order
    // they were set.
    EXPECT_FLOAT_EQ(light.mIntensity, 1.5f);
    EXPECT_EQ(light.mColor, glm::vec4(1, 0.5, 0.25, 0.75));
    EXPECT_EQ(light.mConeAngle, 90.0f);
    EXPECT_EQ(light.mConeFeather, 50.0f);
    // Falloff stream value 3 maps to InverseSquareClamped, and the falloff radius becomes
    // mFalloffStart.
    EXPECT_EQ(light.mFalloffType, FalloffType::InverseSquareClamped);
    EXPECT_EQ(light.mFalloffStart, 40.0f);
    EXPECT_EQ(light.mFalloffDistance, 600.0f);
    EXPECT_EQ(light.mConstantAttenuation, 0.0f);
}

// Towards the point of interest (+x), turned by Z, then Y, then X, each by 90 degrees:
// (1, 0, 0) -> (0, 1, 0) -> (0, 1, 0) -> (0, 0, 1).
TEST_F(CameraLightsTest, ASpotLightPointsAtItsInterestTurnedByItsRotations)
{
    // Parallel lights are checked the same way as spot lights.
    for (const AEGP_LightType type : {AEGP_LightType_SPOT, AEGP_LightType_PARALLEL}) {
        host::Layer& light = AddLight("spot", type)
                                 .SetTranslation(5, 5, 5)
                                 .SetThreeD(AEGP_LayerStream_POSITION_OF_INTEREST, 9, 5, 5)
                                 .SetOneD(AEGP_LayerStream_ROTATION_X, 90)
                                 .SetOneD(AEGP_LayerStream_ROTATION_Y, 90)
                                 .SetOneD(AEGP_LayerStream_ROTATION_Z, 90);
        const std::vector<Light> lights = Lights();
        ASSERT_EQ(lights.size(), 1u);
        EXPECT_TRUE(Near(lights[0].mDirection, glm::vec4(0, 0, 1, 0))) << type;
        // Switching this light off keeps the next pass at one light, since AddLight adds a new
        // layer each time round.
        light.mFlags = 0;
    }
}

TEST_F(CameraLightsTest, UnknownLightAndFalloffTypesAreErrors)
{
    host::Layer& light = AddLight("odd", 7);
    // Both unknown values end the call with the same code, 512, and a message naming the value.
    EXPECT_EQ(SendInCall([](AEGP::Suites& suites) { GetLightsAE(suites); }), 512);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Unexpected light type of 7."));

    // Restoring a valid type lets the reader get as far as the falloff check with the bad value 4.
    light.mLightType = AEGP_LightType_POINT;
    light.SetOneD(AEGP_LayerStream_LIGHT_FALLOFF_TYPE, 4);
    EXPECT_EQ(SendInCall([](AEGP::Suites& suites) { GetLightsAE(suites); }), 512);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Unexpected falloff type of 4."));
}

} // namespace
} // namespace ko::test
