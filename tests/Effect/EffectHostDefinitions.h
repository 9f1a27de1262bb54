/*
 * HostDefinition holds one parameter's expected definition, and EffectHostDefinitions keeps the
 * full list in host order. DefinedInThisBuild trims that list for a build. ExpectDefinition
 * compares one PF_ParamDef the host received against one entry. Each entry's position indexes
 * EffectParameters(), which supplies the unique ID and the skip rule, so every position must be a
 * valid index there. Fields that a type does not use keep their defaults and are not checked for
 * that type.
 */
#pragma once

// What the host must receive at PARAMS_SETUP for each of the effect's parameters that it defines,
// written out by hand in the host's units, so that the tests compare the definitions with what
// they must hold rather than with the description they come from.

#include "Effect/EffectParameterTables.h"

#include <Host/EffectRecords.h>
#include <Host/HostValues.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace glimmerhold::test {

struct HostDefinition {
    // Index into EffectParameters(), not the host index.
    int32_t position;
    PF_ParamType type;
    // Empty for group ends and buttons, which carry no name.
    std::string_view name;
    // Group ends, buttons and the version label override this default.
    PF_ParamFlags flags = PF_ParamFlag_START_COLLAPSED;
    // Compared exactly, so every UI flag a definition sets must be listed.
    PF_ParamUIFlags uiFlags = 0;
    // A slider's value, a popup's 1-based item, a checkbox's state or an angle in 16.16 degrees.
    double dephault = 0;
    // Valid minimum and maximum, then slider minimum and maximum.
    std::array<float, 4> range{};
    // Compared only for float sliders.
    A_short precision = 0;
    // Expected as display_flags 1 when set, 0 otherwise.
    bool percent = false;
    // A popup's items joined by "|", or a button's text.
    std::string_view text;
    // The popup's num_choices.
    A_short choices = 0;
    // Checked against both the default and the current value.
    PF_Pixel colour{};
};

// Position in the description, then the definition, in host order; the Debug group ends the list.
inline const std::vector<HostDefinition>& EffectHostDefinitions()
{
    // Buttons carry SUPERVISE alone, without START_COLLAPSED.
    constexpr PF_ParamFlags kButton = PF_ParamFlag_SUPERVISE;
    // Built once on the first call; the returned reference stays valid afterwards.
    static const std::vector<HostDefinition> definitions{
        // The version label stands in the name.
        {.position = 1,
         .type = PF_Param_NO_DATA,
         .name = "v1.0.0",
         .flags = 0,
         .uiFlags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL},
        {.position = 2, .type = PF_Param_BUTTON, .flags = kButton, .text = "Documentation"},
        {.position = 6, .type = PF_Param_LAYER, .name = "Occlusion"},
        {.position = 7,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Intensity",
         .dephault = 100,
         .range = {0, 2000, 0, 200},
         .precision = 1,
         .percent = true},
        {.position = 8,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Emission Threshold",
         .dephault = 0,
         .range = {0, 1000, 0, 100},
         .precision = 1,
         .percent = true},
        {.position = 9,
         .type = PF_Param_POPUP,
         .name = "Lighting Mode",
         .dephault = 1,
         .text = "Alpha|Brightness",
         .choices = 2},
        // Hidden in the default mode, Alpha.
        {.position = 10,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Lighting Threshold",
         .uiFlags = PF_PUI_INVISIBLE,
         .dephault = 10,
         .range = {0, 100, 0, 100},
         .precision = 1,
         .percent = true},
        {.position = 11,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Alpha Threshold",
         .dephault = 75,
         .range = {0.1f, 100, 0.1f, 100},
         .precision = 1,
         .percent = true},
        {.position = 12, .type = PF_Param_CHECKBOX, .name = "Fix Alpha Edges", .dephault = 0},
        {.position = 13, .type = PF_Param_CHECKBOX, .name = "Draw Source", .dephault = 1},
        {.position = 14, .type = PF_Param_CHECKBOX, .name = "Transparent Background", .dephault = 0},
        {.position = 15, .type = PF_Param_GROUP_START, .name = "Sky & Sun"},
        {.position = 16, .type = PF_Param_CHECKBOX, .name = "Enabled", .dephault = 0},
        {.position = 17,
         .type = PF_Param_COLOR,
         .name = "Sky Color",
         .colour = {.alpha = 255, .red = 51, .green = 127, .blue = 255}},
        {.position = 18,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Sky Intensity",
         .dephault = 100,
         .range = {0, 2000, 0, 200},
         .precision = 1,
         .percent = true},
        {.position = 19,
         .type = PF_Param_COLOR,
         .name = "Sun Color",
         .colour = {.alpha = 255, .red = 255, .green = 178, .blue = 25}},
        {.position = 20,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Sun Intensity",
         .dephault = 1000,
         .range = {0, 10000, 0, 2000},
         .precision = 1,
         .percent = true},
        // -24.591559 degrees.
        {.position = 21, .type = PF_Param_ANGLE, .name = "Sun Angle", .dephault = -1611632},
        {.position = 22,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Sun Size",
         .dephault = 15,
         .range = {10, 180, 10, 90},
         .precision = 1},
        {.position = 23, .type = PF_Param_GROUP_END, .flags = 0},
        {.position = 24, .type = PF_Param_GROUP_START, .name = "Render Settings"},
        {.position = 25, .type = PF_Param_CHECKBOX, .name = "Preview Lighting Area", .dephault = 0},
        {.position = 26, .type = PF_Param_SLIDER, .name = "Probe Spacing", .dephault = 1, .range = {1, 8, 1, 8}},
        {.position = 27,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "Base Interval Length",
         .dephault = 1,
         .range = {0.25f, 256, 0.25f, 64},
         .precision = 1},
        {.position = 28,
         .type = PF_Param_POPUP,
         .name = "Working Resolution",
         .dephault = 1,
         .text = "Full|1/2|1/4",
         .choices = 3},
        {.position = 29,
         .type = PF_Param_POPUP,
         .name = "Angular Quality",
         .dephault = 2,
         .text = "Low|Medium|High",
         .choices = 3},
        {.position = 30, .type = PF_Param_CHECKBOX, .name = "Anti-Aliasing", .dephault = 1},
        {.position = 31,
         .type = PF_Param_FLOAT_SLIDER,
         .name = "HDR Lighting Compression",
         .dephault = 0,
         .range = {0, 100, 0, 100},
         .precision = 1,
         .percent = true},
        {.position = 33, .type = PF_Param_BUTTON, .flags = kButton, .text = "Render Info"},
        {.position = 34, .type = PF_Param_GROUP_END, .flags = 0},
        {.position = 35, .type = PF_Param_GROUP_START, .name = "Debug"},
        {.position = 36,
         .type = PF_Param_POPUP,
         .name = "Render",
         .flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_START_COLLAPSED,
         .dephault = 1,
         .text = "Default|Vulkan",
         .choices = 2},
        {.position = 37, .type = PF_Param_BUTTON, .flags = kButton, .text = "Capture GAPI Calls"},
        {.position = 38, .type = PF_Param_BUTTON, .flags = kButton, .text = "Capture Render State"},
        {.position = 39, .type = PF_Param_BUTTON, .flags = kButton, .text = "Save Parameters"},
        {.position = 40, .type = PF_Param_BUTTON, .flags = kButton, .text = "Load Parameters"},
        {.position = 41, .type = PF_Param_BUTTON, .flags = kButton, .text = "Reset Parameters"},
        {.position = 42, .type = PF_Param_GROUP_END, .flags = 0},
    };
    return definitions;
}

// The definitions a build defines: the Debug group only where the build configuration keeps it.
inline std::vector<HostDefinition> DefinedInThisBuild(bool release)
{
    std::vector<HostDefinition> defined;
    for (const HostDefinition& definition : EffectHostDefinitions()) {
        // The row holds the skip rule for this position.
        const ParameterRow& row = EffectParameters()[static_cast<std::size_t>(definition.position)];
        // A row marked Skip::InRelease drops out only when release is true; every other row is
        // kept in every build.
        if (!(release && row.skip == Skip::InRelease)) {
            defined.push_back(definition);
        }
    }
    return defined;
}

// Checks an added definition against what it must hold.
inline void ExpectDefinition(const PF_ParamDef& def, const HostDefinition& expected)
{
    // Every failure below is reported with the position.
    SCOPED_TRACE(::testing::Message() << "position " << expected.position);
    const ParameterRow& row = EffectParameters()[static_cast<std::size_t>(expected.position)];
    EXPECT_EQ(def.param_type, expected.type);
    // strnlen is bounded by the array size, so a name that fills the array without a terminator is
    // still read within bounds. Group ends and buttons must come back with an empty name.
    EXPECT_EQ(std::string_view(def.name, strnlen(def.name, sizeof(def.name))), expected.name);
    // The unique ID comes from the description table rather than from the hand-written list.
    EXPECT_EQ(def.uu.id, row.uniqueID);
    EXPECT_EQ(def.flags, expected.flags);
    EXPECT_EQ(def.ui_flags, expected.uiFlags);
    // A null pointer becomes an empty view, so an unset pointer matches an empty expected text
    // instead of being dereferenced.
    const auto text = [](const char* chars) { return chars ? std::string_view(chars) : std::string_view(); };
    switch (expected.type) {
    case PF_Param_FLOAT_SLIDER: {
        const PF_FloatSliderDef& slider = def.u.fs_d;
        EXPECT_FLOAT_EQ(slider.dephault, static_cast<float>(expected.dephault));
        // Every definition must start with its value equal to its default.
        EXPECT_DOUBLE_EQ(slider.value, static_cast<double>(slider.dephault));
        EXPECT_FLOAT_EQ(slider.valid_min, expected.range[0]);
        EXPECT_FLOAT_EQ(slider.valid_max, expected.range[1]);
        EXPECT_FLOAT_EQ(slider.slider_min, expected.range[2]);
        EXPECT_FLOAT_EQ(slider.slider_max, expected.range[3]);
        EXPECT_EQ(slider.precision, expected.precision);
        EXPECT_EQ(slider.display_flags, expected.percent ? 1 : 0);
        // Every float slider is expected to use the same curve tolerance.
        EXPECT_FLOAT_EQ(slider.curve_tolerance, 0.05f);
        break;
    }
    case PF_Param_SLIDER: {
        const PF_SliderDef& slider = def.u.sd;
        // The integer fields are compared with the double default, e.g. Probe Spacing's 1.
        EXPECT_EQ(slider.dephault, expected.dephault);
        EXPECT_EQ(slider.value, expected.dephault);
        EXPECT_EQ(slider.valid_min, expected.range[0]);
        EXPECT_EQ(slider.valid_max, expected.range[1]);
        EXPECT_EQ(slider.slider_min, expected.range[2]);
        EXPECT_EQ(slider.slider_max, expected.range[3]);
        break;
    }
    case PF_Param_POPUP:
        // Popup defaults are 1-based.
        EXPECT_EQ(def.u.pd.dephault, expected.dephault);
        EXPECT_EQ(def.u.pd.value, expected.dephault);
        EXPECT_EQ(def.u.pd.num_choices, expected.choices);
        EXPECT_EQ(text(def.u.pd.names), expected.text);
        break;
    case PF_Param_CHECKBOX:
        EXPECT_EQ(def.u.bd.dephault, expected.dephault);
        EXPECT_EQ(def.u.bd.value, expected.dephault);
        break;
    case PF_Param_COLOR:
        // The default and the current value must both hold the colour.
        for (const PF_Pixel& pixel : {def.u.cd.dephault, def.u.cd.value}) {
            EXPECT_EQ(pixel.alpha, expected.colour.alpha);
            EXPECT_EQ(pixel.red, expected.colour.red);
            EXPECT_EQ(pixel.green, expected.colour.green);
            EXPECT_EQ(pixel.blue, expected.colour.blue);
        }
        break;
    case PF_Param_ANGLE:
        EXPECT_EQ(def.u.ad.dephault, expected.dephault);
        EXPECT_EQ(def.u.ad.value, expected.dephault);
        // Angles are expected with no valid range, both bounds 0.
        EXPECT_EQ(def.u.ad.valid_min, 0);
        EXPECT_EQ(def.u.ad.valid_max, 0);
        break;
    case PF_Param_BUTTON:
        EXPECT_EQ(text(def.u.button_d.name), expected.text);
        break;
    // Layers, labels and groups are checked only by the common fields above.
    default:
        break;
    }
}

} // namespace glimmerhold::test
