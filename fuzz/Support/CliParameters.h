#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <Host/EffectRecords.h>

#include <cstring>
#include <vector>

namespace fuzz {

// Definitions as the effect adds them at PARAMS_SETUP, one control of each kind glimmerhold reads
// values for, with the effect's unique IDs and ranges.
inline const host::cli::ParameterTable& CliParameters()
{
    static const host::cli::ParameterTable table([] {
        std::vector<PF_ParamDef> defs;
        const auto add = [&](PF_ParamType type, const char* name, A_long id) -> PF_ParamDef& {
            PF_ParamDef& def = defs.emplace_back();
            def.param_type = type;
            def.uu.id = id;
            std::strncpy(def.name, name, sizeof(def.name) - 1);
            return def;
        };
        add(PF_Param_LAYER, "Occlusion", 323);
        add(PF_Param_FLOAT_SLIDER, "Intensity", 313).u.fs_d = {100.0, 0.0f,  2000.0f, 0.0f, 200.0f, 100.0f,
                                                               1,     PF_ValueDisplayFlag_PERCENT, 0.05f};
        add(PF_Param_POPUP, "Lighting Mode", 329).u.pd = {1, 2, 1, "Alpha|Brightness"};
        add(PF_Param_BUTTON, "", 328).u.button_d = {0, "Documentation"};
        add(PF_Param_GROUP_START, "Sky & Sun", 332);
        add(PF_Param_CHECKBOX, "Enabled", 333).u.bd = {0, 0, "Enabled"};
        PF_ParamDef& sky = add(PF_Param_COLOR, "Sky Color", 334);
        sky.u.cd.value = sky.u.cd.dephault = {255, 51, 127, 255};
        PF_ParamDef& angle = add(PF_Param_ANGLE, "Sun Angle", 342);
        angle.u.ad.value = angle.u.ad.dephault = -1611633;
        add(PF_Param_FLOAT_SLIDER, "Sun Size", 339).u.fs_d = {15.0, 10.0f, 180.0f, 10.0f, 90.0f, 15.0f,
                                                              1,    PF_ValueDisplayFlag_NONE, 0.05f};
        add(PF_Param_GROUP_END, "", 340);
        add(PF_Param_GROUP_START, "Render Settings", 65);
        add(PF_Param_SLIDER, "Probe Spacing", 316).u.sd = {1, 1, 8, 1, 8, 1};
        add(PF_Param_POPUP, "Working Resolution", 325).u.pd = {1, 3, 1, "Full|1/2|1/4"};
        add(PF_Param_CHECKBOX, "Enabled", 900).u.bd = {1, 1, "Enabled"};
        add(PF_Param_GROUP_END, "", 71);
        return defs;
    }());
    return table;
}

} // namespace fuzz
