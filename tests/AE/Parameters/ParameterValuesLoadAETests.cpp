#include "AE/ParamsHostFixture.h"
#include "Parameters/ParameterFakes.h"

#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/AE/ParameterValueSetterAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include "AE/ParamDefAE.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Host slots: 1 angle, 2-4 the three angles of an Angle3D, 5 point, 6 3-D point, 7 colour.
std::vector<json> LoadControls()
{
    return {Param("SourceClip", 1),
            Param("Angle", 2),
            Param("Angle3D", 3,
                  {{"xControl", Param("Angle", 4)}, {"yControl", Param("Angle", 5)}, {"zControl", Param("Angle", 6)}}),
            Param("Point2", 7),
            Param("Point3", 8,
                  {{"xyControl", Param("Point2", 9)},
                   {"xControl", Slider("FloatSlider", 10)},
                   {"yControl", Slider("FloatSlider", 11)},
                   {"zControl", Slider("FloatSlider", 12)}}),
            Param("Color", 13)};
}

// Values files loaded and saved through the host's value setter and getter on the host stand-in,
// with the plug-in's spatial values unless a test scales them otherwise.
class ValuesHostTest : public ParamsHostTest {
protected:
    virtual SpatialValues Spatial(ParamsPlugin& plugin) { return plugin.GetSpatialValues(); }

    PF_ParamDef& Stored(int hostIndex) { return mHost.Params().Value(hostIndex); }

    // What the host holds of every parameter after the source layer, by host slot from 1.
    std::vector<PF_ParamDefUnion> Values()
    {
        std::vector<PF_ParamDefUnion> values;
        for (std::size_t slot = 1; slot < mHost.Params().Definitions().size(); ++slot) {
            values.push_back(Stored(int(slot)).u);
        }
        return values;
    }

    // The host slots whose values differ between a and b, both of Values.
    static std::vector<std::size_t> Differences(const std::vector<PF_ParamDefUnion>& a,
                                                const std::vector<PF_ParamDefUnion>& b)
    {
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::memcmp(&a[i], &b[i], sizeof(PF_ParamDefUnion)) != 0) {
                slots.push_back(i + 1);
            }
        }
        return slots;
    }

    // Loads values with the host's setter; the error's text, or nothing when the load is accepted.
    std::optional<std::string> Load(const json& values)
    {
        std::optional<std::string> error;
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterValueSetterAE setter(Manager(plugin), Spatial(plugin));
                      try {
                          Manager(plugin).LoadValuesFromJSON(setter, values);
                      } catch (const std::exception& e) {
                          error = e.what();
                      }
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        return error;
    }

    json Save()
    {
        json saved;
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterCurrentValueGetterAE getter(Manager(plugin), Spatial(plugin), GetParamsArray());
                      saved = Manager(plugin).SaveValuesToJSON(getter, -1);
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
        return saved;
    }
};

class ValuesFileAETest : public ValuesHostTest {
protected:
    void SetUp() override { ASSERT_EQ(SetUpParameters(LoadControls()), PF_Err_NONE) << mHost.LastMessage(); }
};

// What one slot holds after a load.
struct Slot {
    int mHostIndex;
    PF_Fixed mFixed = 0; // an angle, or a point's x
    std::optional<std::array<double, 3>> mPoint3;
    std::optional<std::array<int, 3>> mColour;
};

PF_Fixed FixedOf(const PF_ParamDef& def)
{
    return def.param_type == PF_Param_POINT ? def.u.td.x_value : def.u.ad.value;
}

// At and just past both ends of what each kind holds: a value the setter can write is written as it
// writes it, and a file with one it cannot write changes nothing, although its first element fits.
TEST_F(ValuesFileAETest, BoundaryValuesLoadAsTheSetterWritesThemOrNotAtAll)
{
    struct Case {
        json element;
        std::optional<Slot> written; // none: refused
        const char* error = "";
    };
    constexpr PF_Fixed kMin = std::numeric_limits<PF_Fixed>::min();
    constexpr PF_Fixed kMax = std::numeric_limits<PF_Fixed>::max();
    // Points are given in parts of the composition's size.
    const double w = mHost.InData().width;
    const double h = mHost.InData().height;
    const Case cases[] = {
        // An angle converts in double precision; what the host holds is what rounds to 32 bits,
        // half a step beyond the largest and the smallest fixed-point value.
        {{{"id", 2}, {"value", 571.9094890271858}}, Slot{1, kMax}},
        {{{"id", 2}, {"value", 571.9094891603437}}, Slot{1, kMax}},
        {{{"id", 2}, {"value", 571.9094891603438}}, std::nullopt, "outside the range"},
        {{{"id", 2}, {"value", -571.9094894266598}}, Slot{1, kMin}},
        {{{"id", 2}, {"value", -571.9094894266599}}, std::nullopt, "outside the range"},
        {{{"id", 2}, {"value", 1e300}}, std::nullopt,
         "\"value\" 1e+300 outside the range -571.9094892935019 to 571.9094890271858 of parameter 2"},
        // An Angle3D is three angles here: its components, single floats, convert as an angle does.
        {{{"id", 3}, {"value", {571.909423828125, 0, 0}}}, Slot{2, 2147483402}},
        {{{"id", 3}, {"value", {0, 0, 571.9094848632812}}}, Slot{4, 2147483631}},
        {{{"id", 3}, {"value", {571.9095458984375, 0, 0}}}, std::nullopt,
         "\"value\" [571.9095458984375,0,0] outside the range"},
        {{{"id", 3}, {"value", {0, -571.9094848632812, 0}}}, Slot{3, -2147483631}},
        {{{"id", 3}, {"value", {0, -571.9095458984375, 0}}}, std::nullopt, "of parameter 3"},
        // A point's components are single floats, as a file gives them in parts of the composition's
        // size, converted to fixed point as they are.
        {{{"id", 7}, {"value", {32767.998046875 / w, 0}}}, Slot{5, 2147483520}},
        {{{"id", 7}, {"value", {0, 32768 / h}}}, std::nullopt, "outside the range -32768 to 32767.99998474121"},
        {{{"id", 7}, {"value", {-32768 / w, 0}}}, Slot{5, kMin}},
        {{{"id", 7}, {"value", {0, -32768.00390625 / h}}}, std::nullopt, "of parameter 7"},
        // A 3-D point is held as doubles, a colour clamped: any finite float will do.
        {{{"id", 8}, {"value", {50000 / w, -1e6 / h, 3.5 / h}}}, Slot{6, 0, std::array{50000.0, -1e6, 3.5}}},
        {{{"id", 8}, {"value", {0, 1e39, 0}}}, std::nullopt, "\"value\" [0,1e+39,0] outside the range"},
        {{{"id", 8}, {"value", {0, 0, 3e38}}}, std::nullopt, "of parameter 8"},
        {{{"id", 13}, {"value", {1.2, 0.5, -0.1}}}, Slot{7, 0, std::nullopt, std::array{255, 127, 0}}},
        {{{"id", 13}, {"value", {-1e38, 1e38, 0.25}}}, Slot{7, 0, std::nullopt, std::array{0, 255, 63}}},
        {{{"id", 13}, {"value", {0, 0, -1e39}}}, std::nullopt, "of parameter 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.dump());
        ASSERT_EQ(Load(json::array({{{"id", 2}, {"value", 1.0}}, {{"id", 3}, {"value", {0.5, 0.5, 0.5}}},
                                    {{"id", 7}, {"value", {1, 2}}}, {{"id", 8}, {"value", {1, 2, 3}}},
                                    {{"id", 13}, {"value", {1, 1, 1}}}})),
                  std::nullopt);
        const std::vector<PF_ParamDefUnion> before = Values();
        const std::optional<std::string> error =
            Load(json::array({{{"id", 2}, {"value", 0.25}}, {{"id", 13}, {"value", {0, 0, 0}}}, c.element}));
        if (!c.written) {
            ASSERT_TRUE(error.has_value());
            EXPECT_THAT(*error, HasSubstr("Element 2 of the parameter values has"));
            EXPECT_THAT(*error, HasSubstr(c.error));
            EXPECT_THAT(Differences(Values(), before), IsEmpty()) << "a refused file changed a value";
            continue;
        }
        ASSERT_EQ(error, std::nullopt);
        const Slot& slot = *c.written;
        const PF_ParamDef& def = Stored(slot.mHostIndex);
        if (slot.mPoint3) {
            EXPECT_EQ(def.u.point3d_d.x_value, (*slot.mPoint3)[0]);
            EXPECT_EQ(def.u.point3d_d.y_value, (*slot.mPoint3)[1]);
            EXPECT_EQ(def.u.point3d_d.z_value, (*slot.mPoint3)[2]);
        } else if (slot.mColour) {
            EXPECT_EQ(def.u.cd.value.red, (*slot.mColour)[0]);
            EXPECT_EQ(def.u.cd.value.green, (*slot.mColour)[1]);
            EXPECT_EQ(def.u.cd.value.blue, (*slot.mColour)[2]);
        } else {
            EXPECT_EQ(FixedOf(def), slot.mFixed);
        }
    }
}

// Every value the setter can write, extremes included, saves and loads back as it was.
TEST_F(ValuesFileAETest, SavedValuesLoadBackAsTheyWere)
{
    ASSERT_EQ(Load(json::parse(R"([
        {"id": 2, "value": 571.9094890271857}, {"id": 3, "value": [571.9094848632812, -571.9094848632812, 1e-7]},
        {"id": 7, "value": [-256, 255.99998474121094]}, {"id": 8, "value": [390.625, -2.65e36, 1e-30]},
        {"id": 13, "value": [1.2, 0.5, -0.1]}
    ])")),
              std::nullopt);
    const std::vector<PF_ParamDefUnion> extremes = Values();
    const json saved = Save();

    ASSERT_EQ(Load(json::parse(R"([
        {"id": 2, "value": 0}, {"id": 3, "value": [0, 0, 0]}, {"id": 7, "value": [0, 0]},
        {"id": 8, "value": [0, 0, 0]}, {"id": 13, "value": [0, 0, 0]}
    ])")),
              std::nullopt);
    ASSERT_THAT(Differences(Values(), extremes), Not(IsEmpty()));
    ASSERT_EQ(Load(saved), std::nullopt) << saved.dump();
    EXPECT_THAT(Differences(Values(), extremes), IsEmpty()) << saved.dump();
    EXPECT_EQ(Stored(5).u.td.y_value, 2147483520);
    EXPECT_EQ(Stored(6).u.point3d_d.x_value, 50000.0);
}

// A point is held divided by the host's render scale, and is checked as it will be divided: a point
// that fits the fixed point only once divided loads, and one that leaves it once divided is refused
// before anything is written.
TEST_F(ValuesFileAETest, PointsAreCheckedAsTheRenderScaleDividesThem)
{
    const double w = mHost.InData().width;
    const struct {
        PF_RationalScale downsample;
        double x; // in the host's units before the render scale divides it
        std::optional<PF_Fixed> written; // none: refused
    } cases[] = {
        {{1, 2}, 40000, 20000 << 16},
        {{1, 2}, -65536, std::numeric_limits<PF_Fixed>::min()},
        {{2, 1}, 20000, std::nullopt},
        {{2, 1}, -16384, std::numeric_limits<PF_Fixed>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}/{}", c.x, c.downsample.num, c.downsample.den));
        mHost.InData().downsample_x = c.downsample;
        mHost.InData().downsample_y = c.downsample;
        ASSERT_EQ(Load(json::array({{{"id", 2}, {"value", 1.0}}, {{"id", 7}, {"value", {0, 0}}}})), std::nullopt);
        const std::vector<PF_ParamDefUnion> before = Values();
        const std::optional<std::string> error =
            Load(json::array({{{"id", 2}, {"value", 0.25}}, {{"id", 7}, {"value", {c.x / w, 0}}}}));
        if (!c.written) {
            ASSERT_TRUE(error.has_value());
            EXPECT_THAT(*error, HasSubstr("Element 1 of the parameter values has"));
            EXPECT_THAT(Differences(Values(), before), IsEmpty()) << "a refused file changed a value";
            continue;
        }
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(Stored(5).u.td.x_value, *c.written);
    }
}

// A 3-D point is held as doubles: a component that is no finite number is refused by the setter,
// with nothing written, as a load refuses it.
TEST_F(ValuesFileAETest, APoint3TheHostCannotHoldIsRefusedByTheSetter)
{
    Stored(6).u.point3d_d = {};
    Stored(6).u.point3d_d.x_value = 1.5;
    for (const glm::vec3& point : {glm::vec3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f),
                                   glm::vec3(0.0f, 0.0f, -std::numeric_limits<float>::infinity()),
                                   glm::vec3(0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f)}) {
        SCOPED_TRACE(fmt::format("{} {} {}", point.x, point.y, point.z));
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterValueSetterAE setter(Manager(plugin), Spatial(plugin));
                      EXPECT_THAT([&] { setter.SetVec3(*Manager(plugin).FindIndexByUniqueID(8), point); },
                                  ::testing::ThrowsMessage<Exception>(HasSubstr("is outside the range")));
                  }),
                  PF_Err_NONE);
        EXPECT_EQ(Stored(6).u.point3d_d.x_value, 1.5);
        EXPECT_EQ(Stored(6).u.point3d_d.y_value, 0.0);
        EXPECT_EQ(Stored(6).u.point3d_d.z_value, 0.0);
    }
}

// A custom value is read by the value the host holds: a text it does not read refuses the file before
// anything is written, the values before it too.
class CustomValuesAETest : public ValuesHostTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SetUpParameters({Param("SourceClip", 1), Slider(2),
                                   Param("Custom", 3, {{"valueType", "Note"}, {"default", {{"a", 1}}}})}),
                  PF_Err_NONE)
            << mHost.LastMessage();
        Stored(2).u.arb_d.value = NewNote(R"({"a":1})");
    }
};

TEST_F(CustomValuesAETest, AValueItsTypeDoesNotReadRefusesTheFileWhole)
{
    ASSERT_EQ(Load(json::parse(R"([{"id": 2, "value": 0.25}, {"id": 3, "value": {"b": 2}}])")), std::nullopt);
    const std::vector<PF_ParamDefUnion> before = Values();
    const std::optional<std::string> error =
        Load(json::parse(R"([{"id": 2, "value": 0.75}, {"id": 3, "value": [1, 2]}])"));
    ASSERT_TRUE(error.has_value());
    EXPECT_THAT(*error, HasSubstr("A note is a JSON object, not [1,2]"));
    EXPECT_THAT(Differences(Values(), before), IsEmpty());
    EXPECT_EQ(Save(),
              json::parse(R"([{"id": 1, "value": ""}, {"id": 2, "value": 0.25}, {"id": 3, "value": {"b": 2}}])"));
}

// Host slots: 1 a slider of 0 to 1; 2-4 the sliders of a Point3 of three, each of 0 to 1; 5 the
// point and 6 the percent slider of 0 % to 700 % of a Point3 of a 2-D point and a slider.
std::vector<json> Point3SliderControls()
{
    const json zeroToOne = {{"validMin", Value(0)}, {"validMax", Value(1)}};
    return {Param("SourceClip", 1),
            Slider(2, zeroToOne),
            Param("Point3", 3,
                  {{"config", Value("FloatXYZ")},
                   {"xyControl", Param("Point2", 4)},
                   {"xControl", Slider(5, zeroToOne)},
                   {"yControl", Slider(6, zeroToOne)},
                   {"zControl", Slider(7, zeroToOne)}}),
            Param("Point3", 8,
                  {{"config", Value("Point2DFloatZ")},
                   {"xyControl", Param("Point2", 9)},
                   {"xControl", Slider(10)},
                   {"yControl", Slider(11)},
                   {"zControl",
                    Slider(12, {{"validMin", Value(0)}, {"validMax", Value(700)}, {"flags", {"DisplayPercent"}}})}})};
}

// Points written as they are given, as a host that does not scale them takes them.
class Point3SlidersAETest : public ValuesHostTest {
protected:
    void SetUp() override { ASSERT_EQ(SetUpParameters(Point3SliderControls()), PF_Err_NONE) << mHost.LastMessage(); }

    SpatialValues Spatial(ParamsPlugin& plugin) override
    {
        SpatialValues values = plugin.GetSpatialValues();
        values.mPointScale.mEnabled = false;
        return values;
    }

    std::array<double, 6> Held()
    {
        return {Stored(1).u.fs_d.value, Stored(2).u.fs_d.value, Stored(3).u.fs_d.value,
                Stored(4).u.fs_d.value, FromFixedPoint(Stored(5).u.td.x_value), Stored(6).u.fs_d.value};
    }
};

// Every slider a Point3 is made of takes what the file gives, within its own range or beyond it, as a
// plain slider does; a part beyond a float's range, which the point cannot carry, or a 2-D point
// beyond the fixed point refuses the file before anything is written.
TEST_F(Point3SlidersAETest, EverySliderPartTakesAnyValueThePointCarries)
{
    const struct {
        json element;
        std::optional<std::array<double, 6>> held; // none: refused
        const char* error = "";
    } cases[] = {
        {{{"id", 3}, {"value", {0.25, 0.5, 0.75}}}, std::array{0.5, 0.25, 0.5, 0.75, 0.0, 0.0}},
        {{{"id", 3}, {"value", {5, -3, 0.5}}}, std::array{0.5, 5.0, -3.0, 0.5, 0.0, 0.0}},
        {{{"id", 5}, {"value", {0.5, -0.25, 3e38}}}, std::array{0.5, 0.5, -0.25, double(3e38f), 0.0, 0.0}},
        {{{"id", 3}, {"value", {0.5, 0.5, 1e39}}}, std::nullopt,
         "Element 1 of the parameter values has \"value\" [0.5,0.5,1e+39] outside the range "
         "-3.4028234663852886e+38 to 3.4028234663852886e+38 of parameter 3"},
        {{{"id", 8}, {"value", {5, -3, 0.5}}}, std::array{0.5, 0.0, 0.0, 0.0, 5.0, 50.0}},
        {{{"id", 8}, {"value", {0.25, 0.5, 7.5}}}, std::array{0.5, 0.0, 0.0, 0.0, 0.25, 750.0}},
        {{{"id", 12}, {"value", {0.25, 0.5, -1e6}}}, std::array{0.5, 0.0, 0.0, 0.0, 0.25, -1e8}},
        {{{"id", 8}, {"value", {40000, 0.5, 0.5}}}, std::nullopt,
         "\"value\" [40000,0.5,0.5] outside the range -32768 to 32767.99998474121 of parameter 8"},
        {{{"id", 2}, {"value", 5}}, std::array{5.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.dump());
        ASSERT_EQ(Load(json::array({{{"id", 2}, {"value", 0.125}},
                                    {{"id", 3}, {"value", {0, 0, 0}}},
                                    {{"id", 8}, {"value", {0, 0, 0}}}})),
                  std::nullopt);
        const std::array<double, 6> before = Held();
        const std::optional<std::string> error = Load(json::array({{{"id", 2}, {"value", 0.5}}, c.element}));
        if (!c.held) {
            ASSERT_TRUE(error.has_value());
            EXPECT_THAT(*error, HasSubstr(c.error));
            EXPECT_EQ(Held(), before) << "a refused file changed a value";
            continue;
        }
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(Held(), *c.held);
    }
}

// Where an Angle3D is one control, its components convert in single precision, in which
// 571.9094848632812 radians is 32768 degrees, beyond the fixed point: a file with such a component
// is refused before anything is written.
TEST(SingleControlAngle3DTest, ComponentsAreHeldToTheirSinglePrecisionConversion)
{
    TestManager manager(Document({Param("SourceClip", 1), Param("Angle", 2),
                                  Param("Angle3D", 3,
                                        {{"xControl", Param("Angle", 4)},
                                         {"yControl", Param("Angle", 5)},
                                         {"zControl", Param("Angle", 6)}})}));
    manager.InitFor(HostApplication::KO);
    ASSERT_EQ(manager.GetDescriptions()[2].GetSettings<ParameterAngle3DSettings>().config,
              ParameterAngle3DSettings::kSingleControl);

    // Writes as the host binding writes an angle and a one-control Angle3D.
    class AngleSetter : public RecordingSetter {
    public:
        using RecordingSetter::RecordingSetter;
        void DoSetDouble(const ParameterDescription& description, double value) const override
        {
            WriteDouble(description, mDefs[0], value);
        }
        void DoSetVec3(const ParameterDescription&, const glm::vec3& value) const override
        {
            WriteAngles(mDefs[1], mDefs[2], mDefs[3], value);
        }
        mutable std::array<PF_ParamDef, 4> mDefs{};
    };
    const struct {
        json components;
        std::optional<std::array<PF_Fixed, 3>> written; // none: refused
    } cases[] = {
        {{571.909423828125, -571.9094848632812, 0}, std::array<PF_Fixed, 3>{2147483392, -2147483648, 0}},
        {{0, 0, 571.9094848632812}, std::nullopt},
        {{0, -571.9095458984375, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components.dump());
        const AngleSetter setter(manager);
        std::optional<std::string> error;
        try {
            manager.LoadValuesFromJSON(setter, json::array({{{"id", 2}, {"value", 0.25}},
                                                            {{"id", 3}, {"value", c.components}}}));
        } catch (const Exception& e) {
            error = e.what();
        }
        if (!c.written) {
            ASSERT_TRUE(error.has_value());
            EXPECT_THAT(*error, HasSubstr("Element 1 of the parameter values has \"value\" " + c.components.dump() +
                                          " outside the range -571.9094892935019 to 571.9094890271858 of parameter 3"));
            for (const PF_ParamDef& def : setter.mDefs) {
                EXPECT_EQ(def.u.ad.value, 0);
                EXPECT_EQ(def.uu.change_flags, 0);
            }
            continue;
        }
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(setter.mDefs[0].u.ad.value, 938734); // 0.25 radians
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(setter.mDefs[i + 1].u.ad.value, (*c.written)[i]);
        }
    }
}

// Valid ranges in degrees, most of whose limits come back from the host's radians a hair beyond
// themselves (30 as 29.999999999999996), some exactly.
constexpr std::array<std::array<double, 2>, 11> kAngleRanges{{{30, 57},
                                                              {15, 120},
                                                              {60, 90},
                                                              {3, 6},
                                                              {12, 24},
                                                              {29, 48},
                                                              {-120, -15},
                                                              {-57, -30},
                                                              {0, 90},
                                                              {45, 135},
                                                              {-180, 180}}};
constexpr int kFirstAngleId = 10;

// Sliders of all kinds: plain, percentages (whose limits come back from the getter's x 0.01 a hair
// beyond themselves, 7 % as 7.000000000000001), a limit a float holds below itself (0.7), and X and Y
// coordinates scaled by the composition.
struct SliderCase {
    std::array<double, 2> mRange;
    std::vector<std::string> mFlags;
};
const std::vector<SliderCase>& SliderCases()
{
    static const std::vector<SliderCase> cases{
        {{0, 10}, {}},
        {{0.7, 7}, {}},
        {{3, 7}, {"DisplayPercent"}},
        {{0.1, 57}, {"DisplayPercent"}},
        {{-0.7, 0.3}, {}},
        {{3, 57}, {"DisplayPercent", "XCoordinate"}},
        {{0.7, 1000}, {"XCoordinate"}},
        {{-120, -15}, {"DisplayPercent", "YCoordinate"}},
    };
    return cases;
}
constexpr int kFirstSliderId = 40;
constexpr int kIntSliderId = 50;

// The sliders of two Point3s, scaled as points: three sliders (x, y, z), and a 2-D point and a slider
// (z), which takes the last range. The points have no default keys, so they start at 0, outside all
// but the last of these ranges.
const std::array<SliderCase, 4>& Point3SliderCases()
{
    static const std::array<SliderCase, 4> cases{{
        {{0.7, 7}, {}},
        {{3, 7}, {"DisplayPercent"}},
        {{-120, -15}, {"DisplayPercent"}},
        {{-0.1, 57}, {"DisplayPercent"}},
    }};
    return cases;
}
constexpr int kThreeSlidersId = 60;
constexpr int kPointAndSliderId = 70;
constexpr int kPopupId = 80;

json LimitSlider(int id, const SliderCase& slider)
{
    return Slider(id, {{"validMin", Value(slider.mRange[0])},
                       {"validMax", Value(slider.mRange[1])},
                       {"default", Value(slider.mRange[1])},
                       {"flags", slider.mFlags}});
}

std::vector<json> LimitControls()
{
    std::vector<json> controls{Param("SourceClip", 1)};
    for (std::size_t i = 0; i < kAngleRanges.size(); ++i) {
        controls.push_back(Param("Angle", kFirstAngleId + int(i),
                                 {{"validMin", Value(kAngleRanges[i][0])}, {"validMax", Value(kAngleRanges[i][1])}}));
    }
    for (std::size_t i = 0; i < SliderCases().size(); ++i) {
        controls.push_back(LimitSlider(kFirstSliderId + int(i), SliderCases()[i]));
    }
    controls.push_back(Slider("IntSlider", kIntSliderId,
                              {{"validMin", Value(0)}, {"validMax", Value(10)}, {"default", Value(3)}}));
    const auto& parts = Point3SliderCases();
    controls.push_back(Param("Point3", kThreeSlidersId,
                             {{"config", Value("FloatXYZ")},
                              {"xyControl", Param("Point2", kThreeSlidersId + 1)},
                              {"xControl", LimitSlider(kThreeSlidersId + 2, parts[0])},
                              {"yControl", LimitSlider(kThreeSlidersId + 3, parts[1])},
                              {"zControl", LimitSlider(kThreeSlidersId + 4, parts[2])}}));
    controls.push_back(Param("Point3", kPointAndSliderId,
                             {{"config", Value("Point2DFloatZ")},
                              {"xyControl", Param("Point2", kPointAndSliderId + 1)},
                              {"xControl", Slider(kPointAndSliderId + 2)},
                              {"yControl", Slider(kPointAndSliderId + 3)},
                              {"zControl", LimitSlider(kPointAndSliderId + 4, parts[3])}}));
    controls.push_back(Param("Popup", kPopupId, {{"enum", Value({"A", "B", "C"})}}));
    return controls;
}

// Values saved and loaded with the values of X and Y coordinates scaled, as a host that scales them
// does, and points scaled by the composition's size.
class LimitsAETest : public ValuesHostTest {
protected:
    void SetUp() override { ASSERT_EQ(SetUpParameters(LimitControls()), PF_Err_NONE) << mHost.LastMessage(); }

    SpatialValues Spatial(ParamsPlugin& plugin) override
    {
        SpatialValues values = plugin.GetSpatialValues();
        values.mAbsoluteScale = {true, {1.0f / 3.0f, 0.7f, 1.0f / 7.0f}};
        return values;
    }

    // A write through the host's setter, with the parameters' positions looked up by id.
    using SetterWrite = std::function<void(const ParameterValueSetter& setter, const ParametersManagerBase& manager)>;

    void Write(const SetterWrite& write)
    {
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterValueSetterAE setter(Manager(plugin), Spatial(plugin));
                      write(setter, Manager(plugin));
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
    }

    void Reset()
    {
        Write([](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
            manager.ResetToDefaults(setter, -1);
        });
    }

    // Saves what the host holds, sets every parameter back to its default, loads what was saved:
    // the host holds again exactly what it held, and saving again writes the same file.
    void ExpectSaveThenLoadRestores()
    {
        const std::vector<PF_ParamDefUnion> held = Values();
        const json saved = Save();
        Reset();
        ASSERT_EQ(Load(saved), std::nullopt) << saved.dump();
        EXPECT_THAT(Differences(Values(), held), IsEmpty()) << saved.dump();
        EXPECT_EQ(Save(), saved);
    }

    // The saved value of the parameter with this id.
    static json SavedValue(const json& saved, int id)
    {
        for (const json& element : saved) {
            if (element.at("id") == id) {
                return element.at("value");
            }
        }
        ADD_FAILURE() << "no value saved for " << id;
        return {};
    }

    // The file's values of a slider, or of a Point3's slider part (on axis), when the host holds it
    // at its valid limits.
    std::array<double, 2> SavedLimits(int slot, int id, std::optional<int> axis = std::nullopt)
    {
        PF_FloatSliderDef& def = Stored(slot).u.fs_d;
        const double held = def.value;
        std::array<double, 2> limits{};
        for (const bool max : {false, true}) {
            def.value = max ? def.valid_max : def.valid_min;
            const json value = SavedValue(Save(), id);
            limits[max ? 1 : 0] = axis ? value.at(std::size_t(*axis)).get<double>() : value.get<double>();
        }
        def.value = held;
        return limits;
    }

    // Values at, just beyond and far beyond the limits lo and hi, between them, and two fractions whose
    // x 100 does not read back as them (0.031 x 100 is 3.1, whose hundredth is 0.031000000000000003).
    // Just beyond is a step of a double, or of a float for the part of a 3-D point, which carries its
    // parts in single precision.
    static std::vector<double> ValuesAround(std::array<double, 2> limits, bool singlePrecision)
    {
        const auto [lo, hi] = limits;
        const auto beyond = [&](double limit, double direction) {
            return singlePrecision ? double(std::nextafter(float(limit), float(direction)))
                                   : std::nextafter(limit, direction);
        };
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        return {lo, hi, beyond(lo, -kInfinity), beyond(hi, kInfinity), (2 * lo + hi) / 3, 25 * hi + 1,
                -3 * std::abs(lo) - 1, 10 + std::ldexp(1.0, -20), 0.031, 0.0967};
    }

    int Position(const ParametersManagerBase& manager, int id) { return *manager.FindIndexByUniqueID(id); }

    // The host slot of the parameter with this id.
    int HostSlot(int id)
    {
        int slot = -1;
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParametersManagerBase& manager = Manager(plugin);
                      slot = manager.GetDescriptions()[std::size_t(Position(manager, id))].hostIndex;
                  }),
                  PF_Err_NONE);
        return slot;
    }
};

// The host holds an angle at either limit of its parameter's range, or between them: Save then Load
// writes the very value back, although the limit, read in radians and converted back, lies beyond
// the range. The host gives an angle no range: only its fixed point bounds what loads.
TEST_F(LimitsAETest, AnglesHeldAtTheirLimitsLoadBack)
{
    for (std::size_t i = 0; i < kAngleRanges.size(); ++i) {
        const auto [min, max] = kAngleRanges[i];
        const int id = kFirstAngleId + int(i);
        PF_ParamDef& def = Stored(id - kFirstAngleId + 1);
        for (const double degrees : {min, max, (min + 2 * max) / 3}) {
            SCOPED_TRACE(fmt::format("{} in {} to {}", degrees, min, max));
            const PF_Fixed held = *ToFixedPoint(degrees);
            def.u.ad.value = held;
            const json saved = Save();
            def.u.ad.value = 0;
            ASSERT_EQ(Load(saved), std::nullopt);
            EXPECT_EQ(def.u.ad.value, held);
            EXPECT_EQ(SavedValue(Save(), id), SavedValue(saved, id));
        }
    }
}

// A slider given a value within its valid range, at a limit or beyond it by any amount, through the
// setter (by a change handler, a reset or a load) saves, and loads back to exactly what the host
// held: plain, percent and scaled sliders.
TEST_F(LimitsAETest, SliderValuesTheSetterWritesSaveAndLoadBackExactly)
{
    const int firstSlot = 1 + int(kAngleRanges.size());
    for (std::size_t i = 0; i < SliderCases().size(); ++i) {
        const int id = kFirstSliderId + int(i);
        for (const double value : ValuesAround(SavedLimits(firstSlot + int(i), id), false)) {
            SCOPED_TRACE(fmt::format("{} into {}", value, id));
            Write([&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
                setter.SetDouble(Position(manager, id), value);
            });
            ExpectSaveThenLoadRestores();
        }
    }
}

// A percentage of a scaled coordinate: the reading of the percentage the setter writes for these,
// scaled and unscaled again, lands a step beside it, and would write another percentage; the setter
// writes the one its own reading writes again.
TEST_F(LimitsAETest, ScaledPercentagesSaveAndLoadBackExactly)
{
    const struct {
        int id;
        std::vector<double> values;
    } sliders[] = {
        {kFirstSliderId + 5, {0.081, 33, 130, 2100, 5e31}}, // x, scaled by a third
        {kFirstSliderId + 7, {0.001, 2.1, 35, 70, 4900}}, // y, scaled by 0.7
    };
    for (const auto& slider : sliders) {
        for (const double value : slider.values) {
            SCOPED_TRACE(fmt::format("{} into {}", value, slider.id));
            Write([&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
                setter.SetDouble(Position(manager, slider.id), value);
            });
            ExpectSaveThenLoadRestores();
        }
    }
}

TEST_F(LimitsAETest, IntSliderValuesTheSetterWritesSaveAndLoadBackExactly)
{
    const int slot = 1 + int(kAngleRanges.size() + SliderCases().size());
    for (const int32_t value : {0, 10, 11, -7, 1000, std::numeric_limits<int32_t>::max(),
                                std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(value);
        Write([&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
            setter.SetInt(Position(manager, kIntSliderId), value);
        });
        EXPECT_EQ(Stored(slot).u.sd.value, value);
        ExpectSaveThenLoadRestores();
    }
}

// A number that the setter's undoing of the scale would take beyond what the host holds (a double for
// a slider, a float for a 3-D point's part) refuses the file, naming the range that scales within it.
TEST_F(LimitsAETest, ValuesThatUnscaleBeyondWhatTheHostHoldsAreRefused)
{
    const double pointScale = 1.0 / double(mHost.InData().width);
    const struct {
        json element;
        std::string error;
    } cases[] = {
        {{{"id", kFirstSliderId + 6}, {"value", 1e308}},
         fmt::format("\"value\" 1e+308 outside the range {} to {} of parameter {}",
                     -std::numeric_limits<double>::max() * double(1.0f / 3.0f),
                     std::numeric_limits<double>::max() * double(1.0f / 3.0f),
                     kFirstSliderId + 6)},
        {{{"id", kThreeSlidersId}, {"value", {3e38, 0, 0}}},
         fmt::format("\"value\" [3e+38,0,0] outside the range {} to {} of parameter {}",
                     -double(std::numeric_limits<float>::max() * float(pointScale)),
                     double(std::numeric_limits<float>::max() * float(pointScale)), kThreeSlidersId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.dump());
        const std::vector<PF_ParamDefUnion> before = Values();
        const std::optional<std::string> error = Load(json::array({{{"id", kIntSliderId}, {"value", 7}}, c.element}));
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, HasSubstr("Element 1 of the parameter values has " + c.error));
        EXPECT_THAT(Differences(Values(), before), IsEmpty());
    }
}

// Each slider of a Point3, of three sliders or beside a 2-D point, given a value within its range, at
// a limit or beyond it through the setter, while the other parts stay outside theirs, saves and loads
// back to exactly what the host held; so does the point as set up and as reset, outside its parts'
// ranges.
TEST_F(LimitsAETest, Point3SliderValuesTheSetterWritesSaveAndLoadBackExactly)
{
    {
        SCOPED_TRACE("as set up");
        ExpectSaveThenLoadRestores();
    }
    Reset();
    {
        SCOPED_TRACE("as reset");
        ExpectSaveThenLoadRestores();
    }
    const int first = 2 + int(kAngleRanges.size() + SliderCases().size());
    const struct {
        int id;
        int slot;
        int axis;
    } parts[] = {
        {kThreeSlidersId, first, 0},
        {kThreeSlidersId, first + 1, 1},
        {kThreeSlidersId, first + 2, 2},
        {kPointAndSliderId, first + 4, 2},
    };
    for (const auto& part : parts) {
        for (const double value : ValuesAround(SavedLimits(part.slot, part.id, part.axis), true)) {
            SCOPED_TRACE(fmt::format("{} into axis {} of {}", value, part.axis, part.id));
            Write([&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
                glm::vec3 point(0.25f, -0.5f, 0.0f);
                point[part.axis] = static_cast<float>(value);
                setter.SetVec3(Position(manager, part.id), point);
            });
            ExpectSaveThenLoadRestores();
        }
    }
}

// The setter and a load take the same values: a number whose host form leaves a double (a percentage
// whose x 100 does, a coordinate whose unscaling does), or that is none, and an item the popup does
// not have, are refused by both with nothing written; everything else the host holds, far beyond a
// slider's valid range too, and saves and loads back as it was.
TEST_F(LimitsAETest, TheSetterAndALoadTakeWhatTheHostHoldsAndNothingElse)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const int plain = kFirstSliderId;
    const int percent = kFirstSliderId + 2;
    const int scaledPercent = kFirstSliderId + 5; // x 3 once unscaled
    const struct {
        int id;
        json value;
        std::optional<double> held; // what the host holds (a popup's 1-based value); none: refused
    } cases[] = {
        {plain, 1e300, 1e300},
        {plain, -kLargest, -kLargest},
        {plain, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {plain, kInfinity, std::nullopt},
        {percent, 1.7e306, 1.7e308},
        {percent, kLargest * kPercentUnit, kLargest},
        {percent, -kLargest * kPercentUnit, -kLargest},
        {percent, std::nextafter(kLargest * kPercentUnit, kInfinity), std::nullopt},
        {percent, 1e307, std::nullopt},
        {percent, -1e307, std::nullopt},
        {scaledPercent, 5e305, 5e305 / double(1.0f / 3.0f) * 100},
        {scaledPercent, 1e306, std::nullopt},
        {scaledPercent, -1e306, std::nullopt},
        {kPopupId, 0, 1},
        {kPopupId, 2, 3},
        {kPopupId, -1, std::nullopt},
        {kPopupId, 3, std::nullopt},
        {kPopupId, std::numeric_limits<int32_t>::max(), std::nullopt},
    };
    for (const auto& c : cases) {
        const int slot = HostSlot(c.id);
        const auto held = [&] {
            const PF_ParamDef& def = Stored(slot);
            return c.id == kPopupId ? double(def.u.pd.value) : def.u.fs_d.value;
        };
        const auto setterWrite = [&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
            if (c.id == kPopupId) {
                setter.SetPopup(Position(manager, c.id), c.value.get<int32_t>());
            } else {
                setter.SetDouble(Position(manager, c.id), c.value.get<double>());
            }
        };
        for (const bool load : {false, true}) {
            SCOPED_TRACE(fmt::format("{} into {} by {}", c.value.dump(), c.id, load ? "a load" : "the setter"));
            Reset();
            const std::vector<PF_ParamDefUnion> before = Values();
            std::optional<std::string> error;
            if (load) {
                error = Load(json::array({{{"id", kIntSliderId}, {"value", 7}}, {{"id", c.id}, {"value", c.value}}}));
            } else {
                Write([&](const ParameterValueSetter& setter, const ParametersManagerBase& manager) {
                    try {
                        setterWrite(setter, manager);
                    } catch (const Exception& e) {
                        error = e.what();
                    }
                });
            }
            if (!c.held) {
                ASSERT_TRUE(error.has_value());
                const char* expected = load               ? "Element 1 of the parameter values has \"value\""
                                       : c.id == kPopupId ? "is not one of the 3 items"
                                                          : "outside the range";
                EXPECT_THAT(*error, HasSubstr(expected));
                EXPECT_THAT(Differences(Values(), before), IsEmpty()) << "a refused value changed the host";
                continue;
            }
            ASSERT_EQ(error, std::nullopt);
            EXPECT_EQ(held(), *c.held);
            ExpectSaveThenLoadRestores();
        }
    }
}

// The range a refused slider value names is exactly what loads: its limits load, and the next doubles
// beyond them are refused, plain, percent and scaled.
TEST_F(LimitsAETest, TheRangeARefusalNamesIsWhatLoads)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const int id :
         {kFirstSliderId, kFirstSliderId + 2, kFirstSliderId + 5, kFirstSliderId + 6, kFirstSliderId + 7}) {
        SCOPED_TRACE(id);
        const auto load = [&](double value) { return Load(json::array({{{"id", id}, {"value", value}}})); };
        const std::optional<std::string> error = load(kInfinity);
        ASSERT_TRUE(error.has_value());
        double min = 0;
        double max = 0;
        const std::size_t at = error->find("outside the range ");
        ASSERT_NE(at, std::string::npos) << *error;
        ASSERT_EQ(std::sscanf(error->c_str() + at, "outside the range %lf to %lf", &min, &max), 2) << *error;
        EXPECT_EQ(load(min), std::nullopt);
        EXPECT_EQ(load(max), std::nullopt);
        EXPECT_NE(load(std::nextafter(min, -kInfinity)), std::nullopt);
        EXPECT_NE(load(std::nextafter(max, kInfinity)), std::nullopt);
    }
}

// The host holds what no values file can carry (an infinity, not a number) or what no load takes (an
// item the popup does not have): saving fails, naming the parameter, instead of writing what could
// not be loaded back.
TEST_F(LimitsAETest, SavingWhatALoadCannotTakeFailsNamingTheParameter)
{
    const int sliderSlot = HostSlot(kFirstSliderId);
    const int pointPartSlot = HostSlot(kThreeSlidersId + 2);
    const int popupSlot = HostSlot(kPopupId);
    const struct {
        int slot;
        std::function<void(PF_ParamDef& def)> hold;
        std::string error;
    } cases[] = {
        {sliderSlot, [](PF_ParamDef& def) { def.u.fs_d.value = std::numeric_limits<double>::infinity(); },
         fmt::format("Parameter {0} (\"Parameter {0}\") holds inf, which the parameter values cannot carry",
                     kFirstSliderId)},
        {sliderSlot, [](PF_ParamDef& def) { def.u.fs_d.value = -std::numeric_limits<double>::infinity(); },
         "holds -inf"},
        {sliderSlot, [](PF_ParamDef& def) { def.u.fs_d.value = std::numeric_limits<double>::quiet_NaN(); },
         "holds nan"},
        // A part of a 3-D point is carried as a float.
        {pointPartSlot, [](PF_ParamDef& def) { def.u.fs_d.value = 1e300; },
         fmt::format("Parameter {0} (\"Parameter {0}\") holds [inf, 0, 0]", kThreeSlidersId)},
        {popupSlot, [](PF_ParamDef& def) { def.u.pd.value = 0; },
         fmt::format("Parameter {0} (\"Parameter {0}\") holds item -1, which is not one of its 3 items", kPopupId)},
        {popupSlot, [](PF_ParamDef& def) { def.u.pd.value = 4; }, "holds item 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Reset();
        c.hold(Stored(c.slot));
        std::optional<std::string> error;
        EXPECT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      const ParameterCurrentValueGetterAE getter(Manager(plugin), Spatial(plugin), GetParamsArray());
                      try {
                          Manager(plugin).SaveValuesToJSON(getter, -1);
                      } catch (const Exception& e) {
                          error = e.what();
                      }
                  }),
                  PF_Err_NONE);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, HasSubstr(c.error));
    }
}

} // namespace
} // namespace ko::test
