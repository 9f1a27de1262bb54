/*
 * Writes parameter values through the compositor's setter and checks what the simulated host's
 * store holds afterwards. The checks cover units converted back to the host's, 16.16 fixed point
 * rounded and range-checked, popup items made 1-based, custom values stored as JSON text, and
 * slider doubles written exactly as given or refused. Write builds a setter inside one command,
 * ABOUT unless another is given. A refused value throws inside the write function while the
 * command itself still succeeds, and the store must then hold the value it had before. Description
 * positions count the Angle3D as one control, so after it a position is two below its host slot.
 */
#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/AE/ParameterValueSetterAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Host slots: 1 percent slider, 2 angle, 3 popup, 4 colour, 5 checkbox, 6 point, 7-9 three angles,
// 10 note, 11 int slider.
std::vector<json> SetterControls()
{
    // The Angle3D's angles take host slots 7 to 9, so the note, at description position 8, sits in
    // slot 10, and the int slider, at position 9, sits in slot 11.
    return {Param("SourceClip", 1),
            Slider(2, {{"flags", {"DisplayPercent"}}}),
            Param("Angle", 3),
            Param("Popup", 4, {{"enum", Value({"A", "B", "C"})}}),
            Param("Color", 5),
            Param("Checkbox", 6),
            Param("Point2", 7),
            Param("Angle3D", 8,
                  {{"xControl", Param("Angle", 9)}, {"yControl", Param("Angle", 10)}, {"zControl", Param("Angle", 11)}}),
            Param("Custom", 12, {{"valueType", "Note"}, {"default", json::object()}}),
            Slider("IntSlider", 13)};
}

class ParameterValueSetterAETest : public ParamsHostTest {
protected:
    void SetUp() override { ASSERT_EQ(SetUpParameters(SetterControls()), PF_Err_NONE) << mHost.LastMessage(); }

    // A reference into the host's store, used both to seed values before a write and to read what
    // the write left.
    PF_ParamDef& Stored(int hostIndex) { return mHost.Params().Value(hostIndex); }

    // Runs write with a setter inside cmd; what it marks changed reaches the host.
    PF_Err Write(std::function<void(const ParameterValueSetter& setter)> write, PF_Cmd cmd = PF_Cmd_ABOUT)
    {
        return WithParams(
            [&](ParamsPlugin& plugin) {
                // Built fresh in each command over the plug-in's manager and spatial values.
                const ParameterValueSetterAE setter(Manager(plugin), plugin.GetSpatialValues());
                write(setter);
            },
            cmd);
    }
};

TEST_F(ParameterValueSetterAETest, ValuesAreWrittenInTheHostsUnitsAndMarkedChanged)
{
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  const auto description = [&](int position) -> const ParameterDescription& {
                      return setter.GetDescription(position);
                  };
                  // 0.5 on the percent slider is stored as 50.
                  setter.DoSetDouble(description(1), 0.5);
                  // pi / 2 radians is 90 degrees, stored as 90 x 65536 = 5898240.
                  setter.DoSetDouble(description(2), std::numbers::pi / 2);
                  // Item 0 is stored as host value 1.
                  setter.DoSetPopup(description(3), 0);
                  // Components are held to 0..1 before scaling to 255. So 1.2 gives 255 and -0.1
                  // gives 0, while 0.5, which is 127.5 of 255, is stored as 127.
                  setter.DoSetVec3(description(4), {1.2f, 0.5f, -0.1f});
                  setter.DoSetBool(description(5), true);
                  // Stored as 100 and 40 in 16.16 fixed point, since no downsample is set.
                  setter.DoSetVec2(description(6), {100.0f, 40.0f});
                  // Position 7 writes all three angle slots, 7 to 9, as 90, -45 and 0 degrees.
                  setter.DoSetVec3(description(7), {float(std::numbers::pi / 2), -float(std::numbers::pi / 4), 0.0f});
                  // Position 9 is the int slider at host slot 11.
                  setter.DoSetInt(description(9), 42);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();

    EXPECT_EQ(Stored(1).u.fs_d.value, 50.0);
    EXPECT_EQ(Stored(2).u.ad.value, 5898240);
    EXPECT_EQ(Stored(3).u.pd.value, 1);
    EXPECT_EQ(Stored(4).u.cd.value.red, 255);
    EXPECT_EQ(Stored(4).u.cd.value.green, 127);
    EXPECT_EQ(Stored(4).u.cd.value.blue, 0);
    // The alpha the definition gave stays.
    EXPECT_EQ(Stored(4).u.cd.value.alpha, 255);
    EXPECT_EQ(Stored(5).u.bd.value, 1);
    EXPECT_EQ(Stored(6).u.td.x_value, 100 << 16);
    EXPECT_EQ(Stored(6).u.td.y_value, 40 << 16);
    EXPECT_EQ(Stored(7).u.ad.value, 90 << 16);
    EXPECT_EQ(Stored(8).u.ad.value, -(45 << 16));
    EXPECT_EQ(Stored(9).u.ad.value, 0);
    EXPECT_EQ(Stored(11).u.sd.value, 42);
}

TEST_F(ParameterValueSetterAETest, FixedPointRoundsHalvesAwayFromZero)
{
    struct Case {
        float written;
        PF_Fixed stored;
    };
    // Values of 2.5 and 2.4 steps of 1/65536. A half rounds outward to 3 or -3, and less than a
    // half rounds in to 2 or -2, the same on both sides of zero.
    const Case cases[] = {
        {2.5f / 65536.0f, 3},
        {-2.5f / 65536.0f, -3},
        {2.4f / 65536.0f, 2},
        {-2.4f / 65536.0f, -2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Write([&](const ParameterValueSetter& setter) {
                      setter.DoSetVec2(setter.GetDescription(6), {c.written, 0.0f});
                  }),
                  PF_Err_NONE);
        EXPECT_EQ(Stored(6).u.td.x_value, c.stored) << c.written * 65536.0f;
    }
}

TEST_F(ParameterValueSetterAETest, ValuesTheFixedPointCannotHoldAreRefusedAndWriteNothing)
{
    // Distinct seeds show that no part of a refused write reached any slot.
    Stored(2).u.ad.value = 7;
    Stored(6).u.td.x_value = 8;
    Stored(6).u.td.y_value = 9;
    Stored(7).u.ad.value = 10;
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  const auto refused = [](const std::function<void()>& write) {
                      EXPECT_THAT(write, ThrowsMessage<Exception>(
                                             HasSubstr("is outside the range of the host's 16.16 fixed-point values")));
                  };
                  // 1e300 radians is beyond any 16.16 value. -572 radians is about -32773 degrees,
                  // just below the least value, -32768.
                  refused([&] { setter.DoSetDouble(setter.GetDescription(2), 1e300); });
                  refused([&] { setter.DoSetDouble(setter.GetDescription(2), -572.0); });
                  // The y of 32768 is one past the greatest whole 16.16 value; the x of 1, which
                  // alone would fit, must not be written either.
                  refused([&] { setter.DoSetVec2(setter.GetDescription(6), {1.0f, 32768.0f}); });
                  // A z of 1e30 refuses the whole Angle3D.
                  refused([&] { setter.DoSetVec3(setter.GetDescription(7), {0.0f, 0.0f, 1e30f}); });
              }),
              PF_Err_NONE);
    EXPECT_EQ(Stored(2).u.ad.value, 7);
    EXPECT_EQ(Stored(6).u.td.x_value, 8);
    EXPECT_EQ(Stored(6).u.td.y_value, 9);
    EXPECT_EQ(Stored(7).u.ad.value, 10);

    // The ends of the range are held.
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  // -32768 is stored as the least PF_Fixed. 32768 - 1/512 is 2^31 - 128 =
                  // 2147483520, which is 128 steps of 1/65536 below 2^31.
                  setter.DoSetVec2(setter.GetDescription(6), {-32768.0f, 32768.0f - 1.0f / 512.0f});
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(Stored(6).u.td.x_value, std::numeric_limits<PF_Fixed>::min());
    EXPECT_EQ(Stored(6).u.td.y_value, 2147483520);
}

// An item the popup does not have, the last 32-bit one among them, whose 1-based value the host could
// not count, is refused; the popup keeps its item.
TEST_F(ParameterValueSetterAETest, AnItemThePopupDoesNotHaveIsRefusedAndWritesNothing)
{
    // Host value 2 is item 1, which must survive every refused item.
    Stored(3).u.pd.value = 2;
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  // -1 and 3 fall outside items 0 to 2.
                  for (const int32_t item :
                       {-1, 3, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
                      EXPECT_THAT([&] { setter.SetPopup(3, item); },
                                  ThrowsMessage<Exception>(HasSubstr(fmt::format(
                                      "Popup item {} is not one of the 3 items of \"Parameter 4\"", item))));
                  }
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(Stored(3).u.pd.value, 2);

    // Item 2, the last, is stored as host value 3.
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) { setter.SetPopup(3, 2); }), PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(Stored(3).u.pd.value, 3);
}

// An Angle3D of three angles is written whole or not at all: a component the fixed point does not
// hold leaves all three as they were, the ones before it too, although the command goes on and the
// host takes what it marked changed.
TEST_F(ParameterValueSetterAETest, AnAngle3DWithOneComponentBeyondTheHostsRangeWritesNone)
{
    // 1000 radians is about 57296 degrees, beyond the fixed point. It sits last in one case and in
    // the middle in the other.
    for (const glm::vec3& radians : {glm::vec3(0.5f, 0.5f, 1000.0f), glm::vec3(0.5f, -1000.0f, 0.5f)}) {
        // Seeds 1, 2 and 3, each its slot minus 6, checked again after the refused write.
        Stored(7).u.ad.value = 1;
        Stored(8).u.ad.value = 2;
        Stored(9).u.ad.value = 3;
        ASSERT_EQ(Write([&](const ParameterValueSetter& setter) {
                      EXPECT_THAT([&] { setter.SetVec3(7, radians); },
                                  ThrowsMessage<Exception>(
                                      HasSubstr("is outside the range of the host's 16.16 fixed-point values")));
                  }),
                  PF_Err_NONE);
        for (int slot = 7; slot <= 9; ++slot) {
            EXPECT_EQ(Stored(slot).u.ad.value, slot - 6) << slot;
        }
    }
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) { setter.SetVec3(7, {0.5f, -0.5f, 0.25f}); }), PF_Err_NONE)
        << mHost.LastMessage();
    // 28.64789 and 14.323945 degrees.
    EXPECT_EQ(Stored(7).u.ad.value, 1877468);
    EXPECT_EQ(Stored(8).u.ad.value, -1877468);
    EXPECT_EQ(Stored(9).u.ad.value, 938734);
}

TEST_F(ParameterValueSetterAETest, PointsAreDividedByTheRenderScale)
{
    // With an x downsample of 1/2, the setter divides the full-resolution point, 200 and 80, down
    // to 100 and 40.
    mHost.InData().downsample_x = {1, 2};
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) { setter.DoSetVec2(setter.GetDescription(6), {200.0f, 80.0f}); }),
              PF_Err_NONE);
    EXPECT_EQ(Stored(6).u.td.x_value, 100 << 16);
    EXPECT_EQ(Stored(6).u.td.y_value, 40 << 16);
}

TEST_F(ParameterValueSetterAETest, ControlsWithoutADoubleOrVectorAreRefusedAndKeepTheirValue)
{
    // Seeded to 0, so a write of 1.0 or of the vector would show.
    Stored(5).u.bd.value = 0;
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  const ParameterDescription& checkbox = setter.GetDescription(5);
                  EXPECT_THROW(setter.DoSetDouble(checkbox, 1.0), Exception);
                  EXPECT_THROW(setter.DoSetVec3(checkbox, {1.0f, 1.0f, 1.0f}), Exception);
              }),
              PF_Err_NONE);
    EXPECT_EQ(Stored(5).u.bd.value, 0);
}

TEST_F(ParameterValueSetterAETest, CustomValuesAreReplacedFromTheirJSONText)
{
    // The test keeps this handle and reads it afterwards, so the new text must land in the same
    // handle.
    const PF_Handle note = NewNote("{}");
    Stored(10).u.arb_d.value = note;
    ASSERT_EQ(Write([](const ParameterValueSetter& setter) {
                  setter.DoSetCustom(setter.GetDescription(8), "Note", R"({"z": 3})");
              }),
              PF_Err_NONE);
    // The text comes back without its space, so it is parsed and written out again, not copied.
    EXPECT_EQ(NoteText(note), R"({"z":3})");

    // Malformed text fails the command and keeps the value.
    EXPECT_NE(Write([](const ParameterValueSetter& setter) {
                  setter.DoSetCustom(setter.GetDescription(8), "Note", "{");
              }),
              PF_Err_NONE);
    EXPECT_EQ(NoteText(note), R"({"z":3})");
}

TEST_F(ParameterValueSetterAETest, ValuesWrittenDuringAParameterChangeReachTheHost)
{
    // The popup's handler resets the slider through the setter it is given.
    auto* manager = static_cast<ParametersManagerBase*>(nullptr);
    // Takes the manager's pointer inside one command and registers the handler outside any
    // command, before the change is sent.
    ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) { manager = plugin.GetParametersManager(); }), PF_Err_NONE);
    manager->RegisterParameterChangedHandler(
        3, [](const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter, int32_t) {
            setter.SetPopup(3, getter.GetPopup(3) + 1);
            setter.SetVec3Absolute(4, {0.0f, 1.0f, 0.0f});
        });
    // Host value 2 is item 1, so the handler writes item 2, stored as 3.
    Stored(3).u.pd.value = 2;
    // Tells the command which host slot the user changed: slot 3, the popup.
    PF_UserChangedParamExtra extra{3};
    ASSERT_EQ(mHost.SendWithParams(PF_Cmd_USER_CHANGED_PARAM, &extra), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Stored(3).u.pd.value, 3);
    // A green of 1 is stored as 255.
    EXPECT_EQ(Stored(4).u.cd.value.green, 255);
}

// Host slots: 1 a slider of valid range 0 to 10, 2 a percent slider of 0 % to 7 %.
class SliderSetterAETest : public ParameterValueSetterAETest {
protected:
    void SetUp() override
    {
        // The valid ranges are set here, but the cases below also write beyond them.
        ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2, {{"validMin", Value(0)}, {"validMax", Value(10)}}),
                                   Slider(3, {{"validMin", Value(0)},
                                              {"validMax", Value(7)},
                                              {"flags", {"DisplayPercent"}}})}),
                  PF_Err_NONE)
            << mHost.LastMessage();
    }
};

// What a change handler, a reset or a load gives a slider is what the host holds, within its valid
// range, at its limits or beyond them by any amount (a percentage x 100, or the plainer double beside
// it that reads back as the same value).
TEST_F(SliderSetterAETest, ValuesAreWrittenAsGivenWithinAtAndBeyondTheValidRange)
{
    const double floatStep = std::ldexp(1.0, -20); // of floats from 8 to 16
    const struct {
        int hostIndex;
        double value;
        double stored;
    } cases[] = {
        {1, 2.5, 2.5},
        {1, 0.0, 0.0},
        {1, 10.0, 10.0},
        {1, 25.0, 25.0},
        {1, -3.0, -3.0},
        {1, 1e6, 1e6},
        {1, -1e-9, -1e-9},
        {1, std::nextafter(10.0, 11.0), std::nextafter(10.0, 11.0)},
        {1, 10.0 + floatStep, 10.0 + floatStep},
        {1, 10.0 + 4 * floatStep, 10.0 + 4 * floatStep},
        {1, -4 * std::numeric_limits<float>::denorm_min(), -4 * std::numeric_limits<float>::denorm_min()},
        {2, 0.5, 50.0},
        // 0.07 x 100 is 7.000000000000001; 7, whose hundredth is also 0.07, is written in fewer digits.
        {2, 0.07, 7.0},
        {2, 0.5700000000000001, 57.0},
        {2, 0.57, 0.57 * 100},
        {2, 0.0, 0.0},
        {2, 0.03, 3.0},
        {2, -0.01, -1.0},
        {2, 1e6, 1e8},
        // As far as the host's doubles reach.
        {1, 1e300, 1e300},
        {1, -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
        {2, 1.7e306, 1.7e308},
        {2, std::numeric_limits<double>::max() * 0.01, std::numeric_limits<double>::max()},
    };
    // Each case starts from 0.125, so a write of 0, or of any case's value, shows in the store.
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} into {}", c.value, c.hostIndex));
        Stored(c.hostIndex).u.fs_d.value = 0.125;
        ASSERT_EQ(Write([&](const ParameterValueSetter& setter) { setter.SetDouble(c.hostIndex, c.value); }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        // Compared exactly. A value one double step or a float step past 10, or a tiny amount
        // below zero, must arrive unrounded and unclamped; on the percent slider 0.5 is stored as
        // 50, and 1.7e306 as 1.7e308.
        EXPECT_EQ(Stored(c.hostIndex).u.fs_d.value, c.stored);
    }
}

// A number the host's doubles cannot hold, or a percentage whose x 100 they cannot, is refused, and the
// slider keeps its value.
TEST_F(SliderSetterAETest, ValuesTheHostCannotHoldAreRefusedAndWriteNothing)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        int hostIndex;
        double value;
        const char* error;
    } cases[] = {
        {1, kInfinity,
         "inf is outside the range -1.7976931348623157e+308 to 1.7976931348623157e+308 of the host's values of "
         "\"Parameter 2\""},
        {1, -kInfinity, "-inf is outside the range"},
        {1, std::numeric_limits<double>::quiet_NaN(), "nan is outside the range"},
        {2, 1e307,
         "1e+307 is outside the range -1.7976931348623156e+306 to 1.7976931348623156e+306 of the host's values of "
         "\"Parameter 3\""},
        {2, -1e307, "-1e+307 is outside the range"},
        {2, std::nextafter(std::numeric_limits<double>::max() * 0.01, kInfinity), "is outside the range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} into {}", c.value, c.hostIndex));
        // Seeds the value and clears the change flags, so a refused write that still marked the
        // slot changed would show.
        Stored(c.hostIndex).u.fs_d.value = 0.125;
        Stored(c.hostIndex).uu.change_flags = 0;
        // On the percent slider the limit is the double's range divided by 100, since the value
        // times 100 must still be a finite double; one step above max x 0.01 is refused.
        ASSERT_EQ(Write([&](const ParameterValueSetter& setter) {
                      EXPECT_THAT([&] { setter.SetDouble(c.hostIndex, c.value); },
                                  ThrowsMessage<Exception>(HasSubstr(c.error)));
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        EXPECT_EQ(Stored(c.hostIndex).u.fs_d.value, 0.125);
        EXPECT_EQ(Stored(c.hostIndex).uu.change_flags, 0);
    }
}

} // namespace
} // namespace ko::test
