/*
 * Wraps the host's world suite, which gives the pixel format of an effect world. The constructor
 * takes the host's in and out data from ko::InData() and ko::OutData() and acquires the suite
 * through the basic suite. GetPixelFormat calls through the held suite pointer, and the destructor
 * releases the suite. A failed acquire throws before any object exists, so every live WorldSuiteAE
 * has a suite to release.
 */
#include <PluginBase/AE/AEFXWorldSuiteAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <Host/HostValues.h>

namespace ko::AEFX {
namespace {

constexpr const char* kPFWorldSuite = host::kPFWorldSuite2.mName;
constexpr int32_t kPFWorldSuiteVersion2 = host::kPFWorldSuite2.mVersion;

// Acquires a suite from the host's basic suite. A suite the host cannot give is a bad callback
// parameter, and the user sees errorText.
PF_Err AEFX_AcquireSuite(PF_InData* inData, PF_OutData*, const char* name, int32_t version, const char* errorText,
                         const void** suite)
{
    *suite = nullptr;
    // Kept apart from *suite, so *suite is written only once everything has succeeded and stays
    // null on every failure path.
    const void* acquired = nullptr;
    if (!inData->pica_basicP || inData->pica_basicP->AcquireSuite(name, version, &acquired) != 0) {
        ReportErrorToHost(errorText);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The host reported success but gave no pointer. The acquire is still paired with a release
    // before the failure is returned.
    if (!acquired) {
        inData->pica_basicP->ReleaseSuite(name, version);
        ReportErrorToHost(errorText);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suite = acquired;
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(PF_InData* inData, PF_OutData*, const char* name, int32_t version, const char*)
{
    // With no basic suite there is nothing to release from. The destructor, the caller here,
    // ignores the result.
    return inData->pica_basicP ? inData->pica_basicP->ReleaseSuite(name, version) : PF_Err_BAD_CALLBACK_PARAM;
}

} // namespace

WorldSuiteAE::WorldSuiteAE()
    : mInData(ko::InData())
    , mOutData(ko::OutData())
{
    // On failure AEFX_AcquireSuite leaves mWorldSuite null and the error becomes an exception, so
    // no object with a null suite is built.
    if (const PF_Err result = AEFX_AcquireSuite(mInData, mOutData, kPFWorldSuite, kPFWorldSuiteVersion2,
                                                "Failed to load the AEFX world suite.",
                                                reinterpret_cast<const void**>(&mWorldSuite))) {
        KO_THROW(result, "Failed to call AEFX_AcquireSuite(ko::InData(), ko::OutData(), kPFWorldSuite, "
                         "kPFWorldSuiteVersion2, \"Failed to load the AEFX world suite.\", "
                         "reinterpret_cast<void**>(&mWorldSuite))");
    }
}

WorldSuiteAE::~WorldSuiteAE()
{
    // The host's answer to a release changes nothing the plug-in could act on.
    AEFX_ReleaseSuite(mInData, mOutData, kPFWorldSuite, kPFWorldSuiteVersion2,
                      "Failed to release the AEFX world suite.");
}

PF_PixelFormat WorldSuiteAE::GetPixelFormat(const PF_EffectWorld* worldP) const
{
    // Returned as is only if the host reports success without writing a format.
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (const PF_Err result = mWorldSuite->PF_GetPixelFormat(worldP, &format)) {
        KO_THROW(result, "Failed to call mWorldSuite->PF_GetPixelFormat(worldP, &format)");
    }
    return format;
}

} // namespace ko::AEFX
