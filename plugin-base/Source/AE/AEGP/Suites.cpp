/*
 * Holds the plug-in id, the current effect reference and the host suite table, all read from the
 * current InData when it is built. It creates the Effect, Project and Footage wrappers, passing
 * itself to each so they reach the host through it. It also converts effect time to comp time,
 * runs scripts with their error text captured, and opens and closes undo groups. Every host call
 * is checked, and a failure becomes a thrown error that carries the call's text.
 */
#include <PluginBase/AE/AEGP/Suites.h>

#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Footage.h>
#include <PluginBase/AE/AEGP/MemHandle.h>
#include <PluginBase/AE/AEGP/Project.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/PluginBase.h>

#include <Host/HostValues.h>

#include "AE/AEGP/HostCalls.h"
#include "AE/AEGP/TextResults.h"

namespace ko::AEGP {
namespace {

const SPBasicSuite* RequireBasicSuite(const PF_InData* inData)
{
    // Without the basic suite no other suite can be reached, so construction fails at once with an
    // int error code.
    if (!inData->pica_basicP) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    return inData->pica_basicP;
}

} // namespace

// Takes the plug-in id from the global plug-in base and delegates to the id constructor.
Suites::Suites()
    : Suites(GetPluginBase().GetPluginAEID())
{
}

Suites::Suites(AEGP_PluginID pluginId)
    : mPluginId(pluginId)
    , mEffectRef(InData()->effect_ref)
    , mSuites(RequireBasicSuite(InData()))
{
}

Effect Suites::GetEffect()
{
    // Prepares effect disposal before the host hands out an effect handle.
    Effect::AcquireDisposal(*this);
    AEGP_EffectRefH effectHandle = nullptr;
    KO_AEGP_CHECK(mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(mPluginId, mEffectRef, &effectHandle),
                  "Failed to call mSuites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect( mPluginId, mEffectRef, "
                  "&effectHandle)");
    return Effect(*this, effectHandle);
}

A_Time Suites::ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale)
{
    // Starts at zero over a scale of 1, so the value is well formed before the host fills it in.
    A_Time compTime{0, 1};
    KO_AEGP_CHECK(mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime(mEffectRef, whatTime, timeScale, &compTime),
                  "Failed to call mSuites.PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( mEffectRef, whatTime, "
                  "timeScaleLu, &compTime)");
    return compTime;
}

Project Suites::GetProjectByIndex(A_long index)
{
    AEGP_ProjectH projHandle = nullptr;
    KO_AEGP_CHECK(mSuites.ProjSuite6()->AEGP_GetProjectByIndex(index, &projHandle),
                  "Failed to call mSuites.ProjSuite6()->AEGP_GetProjectByIndex(projIndex, &projHandle)");
    return Project(*this, projHandle);
}

Footage Suites::NewFootage(const std::filesystem::path& path, const AEGP_FootageLayerKey* layerInfo,
                           const AEGP_FileSequenceImportOptions* sequenceOptions, AEGP_InterpretationStyle interpStyle)
{
    // The UTF-16 copy must live until the host call returns, because the host reads its buffer
    // through pathU16Ptr.
    const std::u16string pathU16 = path.u16string();
    const auto* pathU16Ptr = reinterpret_cast<const A_UTF16Char*>(pathU16.c_str());
    AEGP_FootageH footageHandle = nullptr;
    KO_AEGP_CHECK(mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, sequenceOptions,
                                                           interpStyle, nullptr, &footageHandle),
                  "Failed to call mSuites.FootageSuite5()->AEGP_NewFootage(GetPluginId(), pathU16Ptr, layerInfo, "
                  "sequenceOptions, interpStyle, nullptr, &footageHandle)");
    // The new footage is marked owned, unlike the effect and project handles above.
    return Footage(*this, true, footageHandle);
}

std::string Suites::ExecuteScript(const std::string& script)
{
    MemHandle::AcquireRelease(*this);
    AEGP_MemHandle outScriptH = nullptr;
    AEGP_MemHandle errorH = nullptr;
    // The result is kept rather than checked right away, because both handles must be wrapped
    // before any throw.
    const A_Err result = mSuites.UtilitySuite5()->AEGP_ExecuteScript(
        GetPluginId(), reinterpret_cast<const A_char*>(script.c_str()), detail::kFalse, &outScriptH, &errorH);
    // Both handles are the caller's whatever the outcome.
    MemHandle output(*this, true, outScriptH);
    MemHandle error(*this, true, errorH);
    // The host's error text is added after ": " only when it is non-empty, so a silent failure
    // ends the message with the call text alone.
    if (result != 0) {
        const std::string errorText = detail::ReadUtf8Text(error);
        KO_THROW(result, "Failed to call mSuites.UtilitySuite5()->AEGP_ExecuteScript( GetPluginId(), "
                         "reinterpret_cast<const A_char*>(script.c_str()), FALSE, &outScriptH, nullptr){}{}",
                 errorText.empty() ? "" : ": ", errorText);
    }
    return detail::ReadUtf8Text(output);
}

bool Suites::IsScriptingAvailable()
{
    A_Boolean available = detail::kFalse;
    KO_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available),
                  "Failed to call mSuites.UtilitySuite6()->AEGP_IsScriptingAvailable(&available)");
    // Any value other than kFalse counts as available.
    return available != detail::kFalse;
}

// Each StartUndoGroup is meant to be paired with an EndUndoGroup; the name is passed as a C
// string.
void Suites::StartUndoGroup(const std::string& name)
{
    KO_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str()),
                  "Failed to call mSuites.UtilitySuite6()->AEGP_StartUndoGroup(name.c_str())");
}

void Suites::EndUndoGroup()
{
    KO_AEGP_CHECK(mSuites.UtilitySuite6()->AEGP_EndUndoGroup(),
                  "Failed to call mSuites.UtilitySuite6()->AEGP_EndUndoGroup()");
}

} // namespace ko::AEGP
