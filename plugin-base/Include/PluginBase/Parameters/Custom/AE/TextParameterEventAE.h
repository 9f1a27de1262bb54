#pragma once

#include <Host/EffectRecords.h>

namespace ko {

// Offers a host UI event to the panels of text parameters, which draw and edit themselves. Answers
// whether it handled the event; when not, the event belongs to the on-screen controls.
bool HandleTextParameterEvent(PF_ParamDef** params, PF_EventExtra& extra);

} // namespace ko
