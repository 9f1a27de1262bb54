#pragma once

#include <Host/EffectRecords.h>

namespace ko {

// The host's command entry point: runs one command inside the call's thread context and answers
// the host with 0 or an error code and message; never throws. Exported as EffectMain.
PF_Err EffectMainAE(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef* output,
                    void* extra);

// Calls the plug-in object's operation for cmd, creating the object at GLOBAL_SETUP and destroying
// it at GLOBAL_SETDOWN; failures leave as exceptions.
void DispatchCommand(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef* output,
                     void* extra);

} // namespace ko
