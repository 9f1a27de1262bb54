/*
 * Exports the entry through which the host asks for the plugin's registration data. It passes the
 * plugin's name, match name, category, entry point name and effect API version to the host's
 * callback.
 */
#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/Export.h>
#include <PluginBase/Version.h>

#include <Host/EffectRecords.h>

namespace {

// The host's callback takes unsigned character text while the names are plain C strings, so only
// the pointer type changes.
const A_u_char* HostText(const char* text)
{
    return reinterpret_cast<const A_u_char*>(text);
}

} // namespace

KO_EXPORT PF_Err PluginDataEntryFunction(PF_PluginDataPtr data, PF_PluginDataCB callback, SPBasicSuite*,
                                         const A_char*, const A_char*)
{
    return callback(data, HostText(GetPluginName()), HostText(GetPluginMatchName()), HostText(GetPluginCategory()),
                    HostText(ko::kEntryPointName.data()), static_cast<A_long>(host::kPiPLKindEffect),
                    host::kEffectApiVersionMajor, host::kEffectApiVersionMinor, ko::kPiPLReservedInfo);
}
