#pragma once

#include <PluginBase/OwningPtr.h>

struct PF_ParamDef;
struct PF_UserChangedParamExtra;
struct PF_EventExtra;
struct PF_ArbParamsExtra;
struct PF_PreRenderExtra;
struct PF_SmartRenderExtra;

namespace ko {

class JSContext;
class ParameterCurrentValueGetter;
class ParameterValueSetter;
class TextFileLoader;

// The plug-in object: one per loaded plug-in, made and driven by the host binding. The dispatcher
// calls exactly one command operation for each host command it serves.
class PluginBase {
public:
    virtual ~PluginBase() = default;

    // A setter that writes the parameters of the current host call.
    virtual OwningPtr<ParameterValueSetter> MakeValueSetter() = 0;

    // The registry of the text files compiled into the plug-in; lives as long as the plug-in.
    virtual TextFileLoader& GetTextFileLoader() = 0;

    // Lets a plug-in add globals or native functions to the thread's script context before the
    // parameters are packed with getter.
    virtual void SetupPackScript(JSContext& /*script*/, const ParameterCurrentValueGetter& /*getter*/) { }

    // Set-up and clean-up of the services the object owns.
    virtual void Init() { }
    virtual void Cleanup() { }

    // Host commands.
    virtual void About() { }
    virtual void GlobalSetup() { Init(); }
    virtual void GlobalSetdown() { Cleanup(); }
    virtual void ParamsSetup() { }
    virtual void SequenceSetup() { }
    virtual void SequenceResetup() { }
    virtual void SequenceFlatten() { }
    virtual void SequenceSetdown() { }
    virtual void GetFlattenedSequenceData() { }
    virtual void Render() { }
    virtual void UserChangedParam(PF_ParamDef** /*params*/, PF_UserChangedParamExtra* /*extra*/) { }
    virtual void UpdateParametersUI(PF_ParamDef** /*params*/) { }
    virtual void HandleEvent(PF_ParamDef** /*params*/, PF_EventExtra* /*extra*/) { }
    virtual void ArbitraryCallback(PF_ArbParamsExtra* /*extra*/) { }
    virtual void PreRender(PF_PreRenderExtra* /*extra*/) { }
    virtual void SmartRender(PF_SmartRenderExtra* /*extra*/) { }
};

} // namespace ko

// The plug-in object's factory, defined by the effect; called once per GLOBAL_SETUP.
ko::OwningPtr<ko::PluginBase> CreatePlugin();
