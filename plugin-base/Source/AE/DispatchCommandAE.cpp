/*
 * Routes each host command to the plug-in object kept in the host's global-data handle. Global
 * set-up and set-down are handled here: the handle and plug-in object are created before the
 * plug-in's GlobalSetup runs, and destroyed after its GlobalSetdown whether or not that throws.
 * For render, the output world is recorded for the current call first. Every command IsServed
 * accepts then goes to CallOperation, which reaches the plug-in through GetPluginBase; other
 * commands are ignored. Failures leave as exceptions, and release steps run through Quietly so a
 * failing clean-up never replaces the first error.
 */
#include <PluginBase/AE/EffectMainAE.h>

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/ScopeExit.h>

#include <exception>
#include <new>

namespace ko {
namespace {

// Runs a release that must not throw: clean-up goes on after a failure, which is logged.
template <typename Release>
void Quietly(Release release) noexcept
{
    try {
        release();
    } catch (...) {
        LogCurrentException(true);
    }
}

// A new global-data handle holding a new plug-in object, unlocked; nothing is left behind when the
// factory fails.
PF_Handle CreateGlobalData()
{
    const PF_Handle handle = handle::New(sizeof(PluginGlobalData));
    // Frees the handle on any throw below and is dismissed only once the record is built. It is
    // declared before unlock, so on the way out the unlock runs first and the dispose after.
    ScopeExit dispose([handle] { Quietly([handle] { handle::Dispose(handle); }); });
    void* block = handle::Lock(handle);
    ScopeExit unlock([handle] { Quietly([handle] { handle::Unlock(handle); }); });
    // If the factory throws, the block is unlocked and disposed with no record ever placed in it.
    OwningPtr<PluginBase> plugin = CreatePlugin();
    // The record keeps the deleter beside the raw pointer, so DestroyGlobalData frees the object
    // with the matching deleter.
    new (block) PluginGlobalData{plugin.get_deleter(), plugin.get()};
    // Ownership passes to the record only after the placement-new succeeded, so the object is not
    // leaked if building the record throws.
    plugin.release();
    dispose.Dismiss();
    return handle;
}

// Destroys the plug-in object and the record in place, then frees the handle. When the host refuses
// the lock the object is still reached through the master pointer, as on every call, so that nothing
// outlives set-down; the refusal is reported afterwards.
void DestroyGlobalData(PF_Handle handle)
{
    // A null handle is a no-op.
    if (!handle) {
        return;
    }
    // The handle is freed on every exit, including when the lock failure is rethrown.
    ScopeExit dispose([handle] { Quietly([handle] { handle::Dispose(handle); }); });
    // The lock failure is held rather than thrown, so the object and the record are still
    // destroyed first.
    std::exception_ptr lockFailure;
    try {
        handle::Lock(handle);
    } catch (...) {
        lockFailure = std::current_exception();
    }
    auto* record = static_cast<PluginGlobalData*>(*handle);
    // mObject is cleared after deleting, so the deleter runs at most once for this record.
    if (record->mObject) {
        record->mDeleter(record->mObject);
        record->mObject = nullptr;
    }
    // Ends the life of the record built by placement-new before its memory is disposed.
    record->~PluginGlobalData();
    if (lockFailure) {
        std::rethrow_exception(lockFailure);
    }
    // Reached only when the lock succeeded, so the unlock always matches a lock.
    handle::Unlock(handle);
}

// Calls the plug-in member matching cmd, casting extra to that command's record type.
// GetPluginBase runs before the switch, so callers first filter with IsServed; an unlisted command
// does nothing.
void CallOperation(PF_Cmd cmd, PF_ParamList params, void* extra)
{
    PluginBase& plugin = GetPluginBase();
    switch (cmd) {
    case PF_Cmd_ABOUT:
        return plugin.About();
    case PF_Cmd_GLOBAL_SETUP:
        return plugin.GlobalSetup();
    case PF_Cmd_GLOBAL_SETDOWN:
        return plugin.GlobalSetdown();
    case PF_Cmd_PARAMS_SETUP:
        return plugin.ParamsSetup();
    case PF_Cmd_SEQUENCE_SETUP:
        return plugin.SequenceSetup();
    case PF_Cmd_SEQUENCE_RESETUP:
        return plugin.SequenceResetup();
    case PF_Cmd_SEQUENCE_FLATTEN:
        return plugin.SequenceFlatten();
    case PF_Cmd_SEQUENCE_SETDOWN:
        return plugin.SequenceSetdown();
    case PF_Cmd_RENDER:
        return plugin.Render();
    case PF_Cmd_USER_CHANGED_PARAM:
        return plugin.UserChangedParam(params, static_cast<PF_UserChangedParamExtra*>(extra));
    case PF_Cmd_UPDATE_PARAMS_UI:
        return plugin.UpdateParametersUI(params);
    case PF_Cmd_EVENT:
        return plugin.HandleEvent(params, static_cast<PF_EventExtra*>(extra));
    case PF_Cmd_ARBITRARY_CALLBACK:
        return plugin.ArbitraryCallback(static_cast<PF_ArbParamsExtra*>(extra));
    case PF_Cmd_SMART_PRE_RENDER:
        return plugin.PreRender(static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
        return plugin.SmartRender(static_cast<PF_SmartRenderExtra*>(extra));
    case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA:
        return plugin.GetFlattenedSequenceData();
    }
}

// Must list exactly the commands CallOperation handles; DispatchCommand relies on it so that any
// other command never reaches GetPluginBase.
bool IsServed(PF_Cmd cmd)
{
    switch (cmd) {
    case PF_Cmd_ABOUT:
    case PF_Cmd_GLOBAL_SETUP:
    case PF_Cmd_GLOBAL_SETDOWN:
    case PF_Cmd_PARAMS_SETUP:
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_FLATTEN:
    case PF_Cmd_SEQUENCE_SETDOWN:
    case PF_Cmd_RENDER:
    case PF_Cmd_USER_CHANGED_PARAM:
    case PF_Cmd_UPDATE_PARAMS_UI:
    case PF_Cmd_EVENT:
    case PF_Cmd_ARBITRARY_CALLBACK:
    case PF_Cmd_SMART_PRE_RENDER:
    case PF_Cmd_SMART_RENDER:
    case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA:
        return true;
    default:
        return false;
    }
}

void GlobalSetup(PF_InData* inData, PF_OutData* outData)
{
    const PF_Handle handle = CreateGlobalData();
    // outData gives the host the handle to keep, and inData lets this very call find it where
    // later calls will.
    outData->global_data = handle;
    inData->global_data = handle;
    // The host keeps the handle only when set-up succeeds; afterwards it passes it in in_data.
    ScopeExit forget([inData] { inData->global_data = nullptr; });
    try {
        CallOperation(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr);
    } catch (...) {
        // Cleared before destroying, so the host is never handed a freed handle.
        outData->global_data = nullptr;
        // A failure while destroying is only logged; the plug-in's exception is the one rethrown.
        Quietly([handle] { DestroyGlobalData(handle); });
        throw;
    }
}

// The plug-in's set-down runs first, and the handle is destroyed afterwards on both paths. The
// plug-in's exception takes precedence over any clean-up failure.
void GlobalSetdown(PF_InData* inData)
{
    const PF_Handle handle = inData->global_data;
    try {
        CallOperation(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr);
    } catch (...) {
        Quietly([handle] { DestroyGlobalData(handle); });
        throw;
    }
    // With no earlier error, a failure to destroy propagates.
    DestroyGlobalData(handle);
}

} // namespace

// Set-up and set-down return early because they manage the handle themselves. For render, the
// output world is stored first so that OutputDataAE::Init can find it during the plug-in's call.
void DispatchCommand(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef* output,
                     void* extra)
{
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        return GlobalSetup(inData, outData);
    case PF_Cmd_GLOBAL_SETDOWN:
        return GlobalSetdown(inData);
    case PF_Cmd_SMART_RENDER:
        SetSmartRenderExtra(static_cast<PF_SmartRenderExtra*>(extra));
        break;
    case PF_Cmd_RENDER:
        SetRenderOutput(output);
        break;
    }
    // A command outside IsServed does nothing, and EffectMainAE then answers it with PF_Err_NONE.
    if (IsServed(cmd)) {
        CallOperation(cmd, params, extra);
    }
}

} // namespace ko
