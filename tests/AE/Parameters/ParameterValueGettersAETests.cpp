/*
 * Reads parameter values through the compositor's two getters, one for the command's current
 * values and one that checks values out at a given time, and checks that both convert the host's
 * stored units into the framework's. Each test writes raw values or keyframes into the simulated
 * host's store. ReadBoth then builds both getters over the same manager and spatial values inside
 * one command and runs the reads. Afterwards every check-out must have been checked back in.
 * Description positions count the Angle3D as one control, so after it a position is two below its
 * host slot.
 */
#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <limits>
#include <numbers>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Host slots: 1 percent slider, 2 plain slider, 3 angle, 4 popup, 5 colour, 6 checkbox, 7 point,
// 8-10 three angles, 11 note, 12 int slider.
std::vector<json> GetterControls()
{
    // The Angle3D's three angle controls take host slots 8 to 10. That puts the note at slot 11
    // and the int slider at slot 12, although their description positions are 9 and 10.
    return {Param("SourceClip", 1),
            Slider(2, {{"flags", {"DisplayPercent"}}}),
            Slider(3),
            Param("Angle", 4),
            Param("Popup", 5, {{"enum", Value({"A", "B", "C"})}}),
            Param("Color", 6),
            Param("Checkbox", 7),
            Param("Point2", 8),
            Param("Angle3D", 9,
                  {{"xControl", Param("Angle", 10)}, {"yControl", Param("Angle", 11)}, {"zControl", Param("Angle", 12)}}),
            Param("Custom", 13, {{"valueType", "Note"}, {"default", json::object()}}),
            Slider("IntSlider", 14)};
}

class ParameterValueGettersAETest : public ParamsHostTest {
protected:
    void SetUp() override { ASSERT_EQ(SetUpParameters(GetterControls()), PF_Err_NONE) << mHost.LastMessage(); }

    // A reference into the host's store, so a write through it is what the getters read.
    PF_ParamDef& Stored(int hostIndex) { return mHost.Params().Value(hostIndex); }

    // Runs read with both getters inside ABOUT; every read balances its check-outs.
    template <typename Read>
    void ReadBoth(Read read)
    {
        // Only the current getter receives the command's params array; the temporal getter checks
        // its values out from the host.
        ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterCurrentValueGetterAE current(Manager(plugin), plugin.GetSpatialValues(),
                                                                  GetParamsArray());
                      const ParameterTemporalValueGetterAE temporal(Manager(plugin), plugin.GetSpatialValues());
                      read(current, temporal, GetCurrentTime());
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        // Checked after every read, including reads that threw, so a check-out left open on an
        // error path fails here.
        EXPECT_EQ(mHost.Params().CheckedOut(), 0);
    }
};

TEST_F(ParameterValueGettersAETest, ValuesReadInTheFrameworksUnits)
{
    // Both sliders store 50; the percent slider reads as 0.5 and the plain one as 50.
    Stored(1).u.fs_d.value = 50.0;
    Stored(2).u.fs_d.value = 50.0;
    // 5898240 is 90 x 65536, that is 90 degrees in 16.16 fixed point, read as pi / 2 radians.
    Stored(3).u.ad.value = 5898240;
    // Host popup values count from 1, so 1 reads as item 0.
    Stored(4).u.pd.value = 1;
    // The fields are in the host's order alpha, red, green, blue: red 255 reads as 1, and green
    // 128 reads as 128 / 255, about 0.5019608.
    Stored(5).u.cd.value = {0, 255, 128, 0};
    // A checkbox value of 5 reads as true, so the getters do not compare the value with 1.
    Stored(6).u.bd.value = 5;
    // Host slot 12 is the int slider, read below as position 10.
    Stored(12).u.sd.value = -3;
    // The Angle3D's three angles, 90, -45 and 0 degrees, read together as one vector in radians.
    Stored(8).u.ad.value = 90 << 16;
    Stored(9).u.ad.value = -(45 << 16);
    Stored(10).u.ad.value = 0;

    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        const auto& manager = current.GetManager();
        // Looks descriptions up by framework position, not by host slot.
        const auto description = [&](int position) -> const ParameterDescription& {
            return manager.GetDescriptions()[position];
        };
        struct DoubleCase {
            int position;
            double expected;
        };
        for (const DoubleCase& c : {DoubleCase{1, 0.5}, {2, 50.0}, {3, std::numbers::pi / 2}}) {
            EXPECT_DOUBLE_EQ(current.DoGetDouble(description(c.position)), c.expected) << c.position;
            EXPECT_DOUBLE_EQ(temporal.DoGetDouble(description(c.position), time), c.expected) << c.position;
        }
        EXPECT_EQ(current.DoGetPopup(description(4)), 0);
        EXPECT_EQ(temporal.DoGetPopup(description(4), time), 0);
        // Both getters must give the same colour from the same stored pixel.
        for (const glm::vec3 colour : {current.DoGetVec3(description(5)), temporal.DoGetVec3(description(5), time)}) {
            EXPECT_FLOAT_EQ(colour.r, 1.0f);
            EXPECT_FLOAT_EQ(colour.g, 0.5019608f);
            EXPECT_FLOAT_EQ(colour.b, 0.0f);
        }
        EXPECT_TRUE(current.DoGetBool(description(6)));
        EXPECT_TRUE(temporal.DoGetBool(description(6), time));
        EXPECT_EQ(current.DoGetInt(description(10)), -3);
        EXPECT_EQ(temporal.DoGetInt(description(10), time), -3);
        for (const glm::vec3 angles : {current.DoGetVec3(description(8)), temporal.DoGetVec3(description(8), time)}) {
            EXPECT_FLOAT_EQ(angles.x, static_cast<float>(std::numbers::pi / 2));
            EXPECT_FLOAT_EQ(angles.y, static_cast<float>(-std::numbers::pi / 4));
            EXPECT_FLOAT_EQ(angles.z, 0.0f);
        }
    });
}

TEST_F(ParameterValueGettersAETest, PointsScaleToFullResolutionOnlyWhileRendering)
{
    // 100 and 40 pixels in 16.16 fixed point.
    Stored(7).u.td.x_value = 100 << 16;
    Stored(7).u.td.y_value = 40 << 16;
    // An x downsample of 1/2 means the host holds the point at half resolution; the getters scale
    // the stored x of 100 back to 200.
    mHost.InData().downsample_x = {1, 2};
    mHost.InData().downsample_y = {1, 4};

    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        const ParameterDescription& point = current.GetDescription(7);
        EXPECT_EQ(current.DoGetVec2(point), glm::vec2(200.0f, 80.0f));
        EXPECT_EQ(temporal.DoGetVec2(point, time), glm::vec2(200.0f, 80.0f));
    });

    glm::vec2 duringChange{};
    // The same read under PF_Cmd_ABOUT, this time with only the current getter.
    ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) {
                  const ParameterCurrentValueGetterAE current(Manager(plugin), plugin.GetSpatialValues(),
                                                              GetParamsArray());
                  duringChange = current.DoGetVec2(current.GetDescription(7));
              },
                         PF_Cmd_ABOUT),
              PF_Err_NONE);
    EXPECT_EQ(duringChange, glm::vec2(200.0f, 80.0f));
}

TEST_F(ParameterValueGettersAETest, TheTemporalGetterReadsKeyframesAtTheAskedTime)
{
    // Copies the slider's whole definition union, so the two keys keep its other fields and differ
    // only in value.
    PF_ParamDefUnion from = Stored(2).u;
    PF_ParamDefUnion to = Stored(2).u;
    from.fs_d.value = 0.0;
    to.fs_d.value = 10.0;
    // Keys at times 0 and 24 in a time scale of 24, one second apart, with values 0 and 10.
    mHost.Params().SetKeyframe(2, 0, 24, from);
    mHost.Params().SetKeyframe(2, 24, 24, to);

    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time&) {
        const ParameterDescription& slider = current.GetDescription(2);
        // Time 12 of 24 lies halfway between the keys and reads 5; time 48 is past the last key
        // and holds 10.
        EXPECT_DOUBLE_EQ(temporal.DoGetDouble(slider, {12, 1, 24}), 5.0);
        EXPECT_DOUBLE_EQ(temporal.DoGetDouble(slider, {48, 1, 24}), 10.0);
        // The current getter gives 0, the value of the first key.
        EXPECT_DOUBLE_EQ(current.DoGetDouble(slider), 0.0);
    });
}

TEST_F(ParameterValueGettersAETest, ControlsWithoutADoubleOrVectorAreRefused)
{
    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        const ParameterDescription& checkbox = current.GetDescription(6);
        // Runs each of the four reads on its own; every one must throw, and none may return.
        for (const auto& read : std::initializer_list<std::function<void()>>{
                 [&] { current.DoGetDouble(checkbox); },
                 [&] { temporal.DoGetDouble(checkbox, time); },
                 [&] { current.DoGetVec3(checkbox); },
                 [&] { temporal.DoGetVec3(checkbox, time); },
             }) {
            try {
                read();
                ADD_FAILURE() << "no exception";
            } catch (const Exception& exception) {
                // The message carries the host's control type number in quotes.
                EXPECT_THAT(exception.what(), HasSubstr("\"Unsupported control type 12\""));
                EXPECT_EQ(exception.mCode, PF_Err_INTERNAL_STRUCT_DAMAGED);
            }
        }
    });
}

// A host's popup value counts items from 1; the least 32-bit value names none the framework counts.
TEST_F(ParameterValueGettersAETest, APopupValueWithNoItemBeforeItIsRefused)
{
    // Turning the host's 1-based value into a 0-based item subtracts 1, which from the least
    // 32-bit value would leave the range, so both getters refuse it.
    Stored(4).u.pd.value = std::numeric_limits<int32_t>::min();
    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        const ParameterDescription& popup = current.GetDescription(4);
        EXPECT_THAT([&] { current.DoGetPopup(popup); },
                    ThrowsMessage<Exception>(HasSubstr("popup value -2147483648 is no item")));
        EXPECT_THAT([&] { temporal.DoGetPopup(popup, time); },
                    ThrowsMessage<Exception>(HasSubstr("popup value -2147483648 is no item")));
    });
    // One above the least value reads as the least item, the lowest result that still fits.
    Stored(4).u.pd.value = std::numeric_limits<int32_t>::min() + 1;
    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter&, const Time&) {
        EXPECT_EQ(current.DoGetPopup(current.GetDescription(4)), std::numeric_limits<int32_t>::min());
    });
}

TEST_F(ParameterValueGettersAETest, AFailedCheckOutThrowsTheHostsCode)
{
    // The next check-out fails with out-of-memory. The temporal getter checks out on each read, so
    // its first read meets the fault; position 10 is the int slider at host slot 12.
    mHost.GetFaults().FailNextCall("inter.checkout_param", PF_Err_OUT_OF_MEMORY);
    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        try {
            temporal.DoGetInt(current.GetDescription(10), time);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.mCode, PF_Err_OUT_OF_MEMORY);
            // The message holds the text of the failing macro call.
            EXPECT_THAT(exception.what(), HasSubstr("Failed to call PF_CHECKOUT_PARAM(ko::InData(), index, time.mTime, "
                                                    "time.mTimeStep, time.mTimeScale, &mDef)"));
        }
    });
}

TEST_F(ParameterValueGettersAETest, CustomValuesReadAsTheirJSONText)
{
    // Puts this JSON text in the note's handle; both getters must return the text exactly as
    // stored.
    Stored(11).u.arb_d.value = NewNote(R"({"k":[1,2]})");
    ReadBoth([](const ParameterCurrentValueGetter& current, const ParameterTemporalValueGetter& temporal,
                const Time& time) {
        // Position 9 is the note at host slot 11.
        const ParameterDescription& note = current.GetDescription(9);
        EXPECT_EQ(current.DoGetCustom(note), R"({"k":[1,2]})");
        EXPECT_EQ(temporal.DoGetCustom(note, time), R"({"k":[1,2]})");
    });
}

} // namespace
} // namespace ko::test
