#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <Host/EffectRecords.h>

#include <functional>

namespace ko {

class ParametersManagerBase;

// Make the value getter and setter of one event, when the event needs them.
using InteractGetterFactory = std::function<OwningPtr<ParameterCurrentValueGetter>()>;
using InteractSetterFactory = std::function<OwningPtr<ParameterValueSetter>()>;

// The records of a host UI event as the controls see them. In the composition and layer windows
// the rectangle is the frame position of the layer's origin with size 0, and the scale is the frame
// position of the layer point (1, 1) minus it; in the effect panel the scale is 1 and the rectangle
// the parameter's control area (area kind 0) or title (1).
void FillInteractDrawInfoAE(const PF_EventExtra& extra, InteractDrawInfo& info);
// The draw record, then the pointer position and the shift, ctrl and alt keys.
void FillInteractEventInfoAE(const PF_EventExtra& extra, InteractEventInfo& info);

// Handles one EVENT of the host for the on-screen controls: keeps each UI context's state (the
// effect-panel controls made so far, the composition window's interacts manager) in the context's
// plug-in state, calls the control the event belongs to with a getter (drawing) or a getter and a
// setter (pointer events) made for this event, and answers in extra. Failures throw; the event is
// then not answered.
void HandleInteractEventAE(ParametersManagerBase& parameters, const InteractGetterFactory& makeGetter,
                           const InteractSetterFactory& makeSetter, PF_EventExtra& extra);

} // namespace ko
