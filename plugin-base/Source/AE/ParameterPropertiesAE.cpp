/*
 * Reads and changes the visibility, enabled state and label of parameters during a host call. In
 * Premiere Pro, visibility and labels live in the PF_ParamDef flags and name and are changed
 * through PF_UpdateParamUI. In other hosts they are read from and written to effect streams, while
 * enabled state always goes through the def. Defs this object has updated are cached in
 * mDefinitions, so later reads in the same object see the new state instead of the list the call
 * started with. mChanged records that something was changed.
 */
#include <PluginBase/AE/ParameterPropertiesAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/PluginBase.h>

#include "AE/EffectStreamsAE.h"
#include "AE/ParamDefAE.h"

#include <cstring>

namespace ko {

ParameterPropertiesAE::ParameterPropertiesAE(const ParametersManagerBase& manager, PF_ParamList params,
                                             bool migrating)
    : ParameterProperties(manager)
    , mParams(params)
    , mMigrating(migrating)
    , mPremierePro(GetPluginBase().IsPremierePro())
    , mHostTransition(GetPluginBase().IsHostTransition())
{
}

const PF_ParamDef& ParameterPropertiesAE::CurrentDef(int32_t hostIndex) const
{
    // A def this object has already updated takes precedence over the host's list.
    if (const auto cached = mDefinitions.find(hostIndex); cached != mDefinitions.end()) {
        return cached->second;
    }
    // Throws when the slot is negative or the call carried no parameter list.
    if (hostIndex < 0 || !mParams) {
        KO_FAIL("Parameter {} has no definition in this call", hostIndex);
    }
    return *mParams[hostIndex];
}

bool ParameterPropertiesAE::DoIsVisible(const ParameterDescription& description)
{
    if (mPremierePro) {
        return (CurrentDef(description.hostIndex).ui_flags & PF_PUI_INVISIBLE) == 0;
    }
    return !IsEffectStreamHidden(description.hostIndex);
}

void ParameterPropertiesAE::DoShow(const ParameterDescription& description, bool visible)
{
    // While the host runs the effect as a transition, parameters with a transition role stay
    // hidden even when asked to show.
    const bool show = visible && !(mHostTransition && description.transitionRole != TransitionRole::None);
    if (!mPremierePro) {
        ShowInStream(description, show);
        return;
    }
    // Nothing is updated when the parameter is already in the requested state.
    if (show == DoIsVisible(description)) {
        return;
    }
    PF_ParamDef def = CurrentDef(description.hostIndex);
    def.ui_flags = show ? (def.ui_flags & ~PF_PUI_INVISIBLE) : (def.ui_flags | PF_PUI_INVISIBLE);
    UpdateUIParam(description.hostIndex, def);
}

// A migration hides again what is hidden already: projects of older versions may hold streams
// whose hidden state the host shows wrongly until it is set anew.
void ParameterPropertiesAE::ShowInStream(const ParameterDescription& description, bool show)
{
    const bool hidden = IsEffectStreamHidden(description.hostIndex);
    if (hidden == !show) {
        if (mMigrating && !show) {
            // Toggling the hidden state off and on again forces the host to apply it anew.
            SetEffectStreamHidden(description.hostIndex, false);
            SetEffectStreamHidden(description.hostIndex, true);
            mChanged = true;
        }
        return;
    }
    SetEffectStreamHidden(description.hostIndex, !show);
    mChanged = true;
}

bool ParameterPropertiesAE::DoIsEnabled(const ParameterDescription& description)
{
    return (CurrentDef(description.hostIndex).ui_flags & PF_PUI_DISABLED) == 0;
}

void ParameterPropertiesAE::DoEnable(const ParameterDescription& description, bool enabled)
{
    if (enabled == DoIsEnabled(description)) {
        return;
    }
    PF_ParamDef def = CurrentDef(description.hostIndex);
    def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    def.ui_flags = enabled ? (def.ui_flags & ~PF_PUI_DISABLED) : (def.ui_flags | PF_PUI_DISABLED);
    UpdateUIParam(description.hostIndex, def);
}

std::string ParameterPropertiesAE::DoGetLabel(const ParameterDescription& description)
{
    if (mPremierePro) {
        const PF_ParamDef& def = CurrentDef(description.hostIndex);
        // The name array need not end in a null character, so its length is bounded by the array
        // size.
        return std::string(def.name, strnlen(def.name, sizeof(def.name)));
    }
    return GetEffectStreamName(description.hostIndex);
}

void ParameterPropertiesAE::DoSetLabel(const ParameterDescription& description, const std::string& label)
{
    // The label is passed through ParamNamePrefix before the comparison, so it is compared in the
    // same form that gets stored.
    const std::string name(ParamNamePrefix(label));
    if (name == DoGetLabel(description)) {
        return;
    }
    if (!mPremierePro) {
        SetEffectStreamName(description.hostIndex, name);
        mChanged = true;
        return;
    }
    PF_ParamDef def = CurrentDef(description.hostIndex);
    CopyParamName(def.name, name);
    UpdateUIParam(description.hostIndex, def);
}

void ParameterPropertiesAE::UpdateUIParam(int32_t hostIndex, const PF_ParamDef& def)
{
    // Outside Premiere Pro the stream name is saved before the update and restored if
    // PF_UpdateParamUI changed it.
    const std::string name = mPremierePro ? std::string() : GetEffectStreamName(hostIndex);
    const PF_Err error = AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI(InData()->effect_ref, hostIndex, &def);
    if (error != PF_Err_NONE) {
        KO_THROW(error, "Failed to call AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI( InData()->effect_ref, "
                        "parameterIndex, &def)");
    }
    if (!mPremierePro && GetEffectStreamName(hostIndex) != name) {
        SetEffectStreamName(hostIndex, name);
    }
    // Later reads in this object use the updated def instead of the host's list.
    mDefinitions[hostIndex] = def;
    mChanged = true;
}

} // namespace ko
