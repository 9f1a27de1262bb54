/*
 * Exports the host's effect entry point, passing every command and its records unchanged to
 * ko::EffectMainAE.
 */
#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Export.h>

KO_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                            PF_LayerDef* output, void* extra)
{
    return ko::EffectMainAE(cmd, in_data, out_data, params, output, extra);
}
