/*
 * Builds a fixed list of PF_ParamDef records covering many control types, two groups, hidden and
 * disabled flags, and a name used twice. SampleTable turns this list into one ParameterTable that
 * all the CLI tests share.
 */
#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <Host/EffectRecords.h>

#include <cstring>
#include <string>
#include <vector>

namespace host::cli::test {

// Definitions as an effect adds them at PARAMS_SETUP: one control of each type, two groups, and a
// name two parameters share.
inline std::vector<PF_ParamDef> SampleDefinitions()
{
    std::vector<PF_ParamDef> defs;
    // Appends a zero-initialised definition and sets its type, id and name. strncpy copies at most
    // size-1 bytes, so the last byte stays zero even for long names. The returned reference is
    // valid only until the next add, because emplace_back may reallocate.
    const auto add = [&](PF_ParamType type, const char* name, A_long id) -> PF_ParamDef& {
        PF_ParamDef& def = defs.emplace_back();
        def.param_type = type;
        def.uu.id = id;
        std::strncpy(def.name, name, sizeof(def.name) - 1);
        return def;
    };
    add(PF_Param_LAYER, "Occlusion", 323);
    PF_ParamDef& intensity = add(PF_Param_FLOAT_SLIDER, "Intensity", 313);
    intensity.u.fs_d = {100.0, 0.0f, 2000.0f, 0.0f, 200.0f, 100.0f, 1, PF_ValueDisplayFlag_PERCENT, 0.05f};
    PF_ParamDef& threshold = add(PF_Param_FLOAT_SLIDER, "Alpha Threshold", 315);
    threshold.u.fs_d = {75.0, 0.1f, 100.0f, 0.1f, 100.0f, 75.0f, 1, PF_ValueDisplayFlag_PERCENT, 0.05f};
    // This definition and the disabled Sky Color are the table's only two entries with UI flags
    // set.
    threshold.ui_flags = PF_PUI_INVISIBLE;
    PF_ParamDef& mode = add(PF_Param_POPUP, "Lighting Mode", 329);
    mode.u.pd = {1, 2, 1, "Alpha|Brightness"};
    // A button with an empty name; it is the only definition whose name is empty apart from the
    // two group ends.
    add(PF_Param_BUTTON, "", 328).u.button_d = {0, "Documentation"};
    add(PF_Param_GROUP_START, "Sky & Sun", 332);
    // The first "Enabled" checkbox, id 333, in the Sky & Sun group; id 900 in Render Settings has
    // the same name.
    add(PF_Param_CHECKBOX, "Enabled", 333).u.bd = {0, 0, "Enabled"};
    PF_ParamDef& sky = add(PF_Param_COLOR, "Sky Color", 334);
    sky.u.cd.value = sky.u.cd.dephault = {255, 51, 127, 255};
    sky.ui_flags = PF_PUI_DISABLED;
    PF_ParamDef& angle = add(PF_Param_ANGLE, "Sun Angle", 342);
    angle.u.ad.value = angle.u.ad.dephault = -1611633;
    PF_ParamDef& size = add(PF_Param_FLOAT_SLIDER, "Sun Size", 339);
    size.u.fs_d = {15.0, 10.0f, 180.0f, 10.0f, 90.0f, 15.0f, 1, PF_ValueDisplayFlag_NONE, 0.05f};
    add(PF_Param_GROUP_END, "", 340);
    add(PF_Param_GROUP_START, "Render Settings", 65);
    PF_ParamDef& spacing = add(PF_Param_SLIDER, "Probe Spacing", 316);
    spacing.u.sd = {1, 1, 8, 1, 8, 1};
    PF_ParamDef& resolution = add(PF_Param_POPUP, "Working Resolution", 325);
    resolution.u.pd = {1, 3, 1, "Full|1/2|1/4"};
    // Same name as id 333 but in another group, with value and default 1 instead of 0.
    add(PF_Param_CHECKBOX, "Enabled", 900).u.bd = {1, 1, "Enabled"};
    add(PF_Param_GROUP_END, "", 71);
    return defs;
}

inline const ParameterTable& SampleTable()
{
    // A function-local static: built from the definitions on the first call and then shared by
    // every test in the process.
    static const ParameterTable table(SampleDefinitions());
    return table;
}

} // namespace host::cli::test
