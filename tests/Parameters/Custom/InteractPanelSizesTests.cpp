#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace ko::test {
namespace {

using nlohmann::json;

constexpr int32_t kGradientColor = 0;
constexpr int32_t kSpacesColor = 1;

// A parameter of every built-in custom type with a control, after the two colours its gradients edit
// keys with and a checkbox that shows the controls.
std::string Description()
{
    return Document({
        Param("Color", 1),
        Param("Color", 2),
        Param("Checkbox", 3),
        Param("Custom", 4, {{"valueType", "Ramp"}, {"showControlIndex", 2}, {"default", json::object()}}),
        Param("Custom", 5,
              {{"valueType", "Gradient"},
               {"colorIndex", kGradientColor},
               {"showControlIndex", 2},
               {"default", json::object()}}),
        Param("Custom", 6,
              {{"valueType", "GradientColorSpace"},
               {"colorIndex", kSpacesColor},
               {"showControlIndex", 2},
               {"colorSpaceIndex", -1},
               {"hueInterpolationIndex", -1},
               {"default", {{"keys", json::array()}}}}),
        Param("Custom", 7, {{"valueType", "VectorPath2D"}, {"default", {{"paths", json::array()}}}}),
        Param("Custom", 8, {{"valueType", "Text"}, {"default", ""}}),
    });
}

// The panel each built-in control asks the host for, whether it also works on the composition, and
// the control its factory makes.
TEST(InteractPanelSizesTest, BuiltInControlsTakeTheirPanelSizes)
{
    struct Row {
        const char* type;
        int32_t position;
        int32_t width;
        int32_t height;
        bool drawsOnComposition;
        const std::type_info* control; // null: no factory
    };
    const Row rows[] = {
        {"Ramp", 3, 150, 140, false, &typeid(RampInteract)},
        {"Gradient", 4, 150, 50, false, &typeid(GradientInteract)},
        {"GradientColorSpace", 5, 150, 50, false, &typeid(GradientColorSpaceInteract)},
        {"VectorPath2D", 6, 109, 28, true, &typeid(VectorPath2DInteract)},
        {"Text", 7, 300, 140, false, nullptr},
    };
    TestManager manager(Description());
    manager.InitFor(HostApplication::AfterEffects);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const auto& info = manager.GetDescriptions()[static_cast<std::size_t>(row.position)].interactInfo;
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->width, row.width);
        EXPECT_EQ(info->height, row.height);
        EXPECT_EQ(info->drawsOnComposition, row.drawsOnComposition);
        if (!row.control) {
            EXPECT_FALSE(info->factory);
            continue;
        }
        ASSERT_TRUE(info->factory);
        const OwningPtr<InteractBase> control = info->factory(row.position);
        const InteractBase& made = *control;
        EXPECT_EQ(typeid(made), *row.control);
    }
}

// Hosts with a colour picker (After Effects, KO, Premiere) edit gradient keys there; the others edit
// the selected key with the gradient's colour parameter, whose changes the gradient then handles.
TEST(InteractPanelSizesTest, OnlyHostsWithoutAPickerEditKeysWithTheColourParameter)
{
    const std::vector<std::pair<HostApplication, bool>> hosts{
        {HostApplication::AfterEffects, true}, {HostApplication::DaVinci, false}, {HostApplication::Nuke, false},
        {HostApplication::OFXOther, false},    {HostApplication::FinalCut, false}, {HostApplication::KO, true},
        {HostApplication::Premiere, true},
    };
    for (const auto& [host, picker] : hosts) {
        SCOPED_TRACE(static_cast<int>(host));
        TestManager manager(Description());
        manager.InitFor(host);
        for (const int32_t color : {kGradientColor, kSpacesColor}) {
            // The colour's position is free exactly when the gradient did not take it.
            const auto claim = [&] {
                manager.RegisterParameterChangedHandler(color, [](const ParameterCurrentValueGetter&,
                                                                  const ParameterValueSetter&, int32_t) {});
            };
            if (picker) {
                EXPECT_NO_THROW(claim()) << color;
            } else {
                EXPECT_THROW(claim(), Exception) << color;
            }
        }
    }
}

} // namespace
} // namespace ko::test
