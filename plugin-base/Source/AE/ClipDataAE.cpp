/*
 * Caches parameter checkouts keyed by host index and time, so repeated lookups during one
 * operation reuse a single checkout. Init returns the existing entry or checks out a new one, and
 * the cache's destructor checks every entry back in.
 */
#include <PluginBase/AE/ClipDataAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include "AE/ReleaseGuardAE.h"

#include <algorithm>

namespace ko {

PF_ParamDef* ClipDataAE::Init(ClipCheckoutCacheAE& cache, int32_t hostIndex, const Time& time)
{
    // An entry matches only when the index, time, step and scale are all equal.
    const auto found = std::find_if(cache.mEntries.begin(), cache.mEntries.end(), [&](const ClipDataAE& entry) {
        return entry.mParameterIndex == hostIndex && entry.mTime.mTime == time.mTime &&
               entry.mTime.mTimeStep == time.mTimeStep && entry.mTime.mTimeScale == time.mTimeScale;
    });
    if (found != cache.mEntries.end()) {
        return &found->mParamDef;
    }
    const PF_InData* inData = InData();
    // The entry is added before the checkout so the host writes straight into its parameter slot;
    // on failure it is removed, leaving the cache as it was.
    ClipDataAE& entry = cache.mEntries.emplace_back();
    entry.mParameterIndex = hostIndex;
    entry.mTime = time;
    const PF_Err result = inData->inter.checkout_param(inData->effect_ref, hostIndex, time.mTime, time.mTimeStep,
                                                       time.mTimeScale, &entry.mParamDef);
    if (result != PF_Err_NONE) {
        cache.mEntries.pop_back();
        KO_THROW(result, "Failed to call PF_CHECKOUT_PARAM(ko::InData(), index, time.mTime, time.mTimeStep, "
                         "time.mTimeScale, &mParamDef)");
    }
    return &entry.mParamDef;
}

void ClipDataAE::Cleanup(ClipDataAE& entry)
{
    const PF_InData* inData = InData();
    if (const PF_Err result = inData->inter.checkin_param(inData->effect_ref, &entry.mParamDef)) {
        KO_THROW(result, "Failed to call PF_CHECKIN_PARAM(ko::InData(), &mParamDef)");
    }
}

ClipCheckoutCacheAE::~ClipCheckoutCacheAE()
{
    for (ClipDataAE& entry : mEntries) {
        // Each check-in runs through ReleaseGuardedAE, so a failing entry does not stop the ones
        // after it.
        ReleaseGuardedAE([&] { ClipDataAE::Cleanup(entry); });
    }
}

} // namespace ko
