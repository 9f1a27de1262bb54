#pragma once

#include <PluginBase/HostCall.h>

#include <Host/EffectRecords.h>

#include <cstdint>
#include <deque>

namespace ko {

class ClipCheckoutCacheAE;

// One layer parameter checked out of the host at one time (PF_CHECKOUT_PARAM); the layer member of
// mParamDef is the layer's world at that time.
struct ClipDataAE {
    int32_t mParameterIndex = 0; // host index
    Time mTime;
    PF_ParamDef mParamDef{};

    // The definition of the parameter at that time, checked out on the first request and then kept
    // in the cache. A failed check-out throws ko::Exception with the host's code and leaves the
    // cache as it was, so a later request tries again.
    static PF_ParamDef* Init(ClipCheckoutCacheAE& cache, int32_t hostIndex, const Time& time);
    // Checks the entry's parameter back in; throws ko::Exception with the host's code.
    static void Cleanup(ClipDataAE& entry);
};

// The layer parameters checked out during one host call, each (parameter, time) once. Entries keep
// their address while the cache lives; destroying it checks every entry in, front to back, and
// never throws: a failed check-in is logged and reported to the host, and the others go on.
class ClipCheckoutCacheAE {
public:
    ClipCheckoutCacheAE() = default;
    ~ClipCheckoutCacheAE();
    ClipCheckoutCacheAE(const ClipCheckoutCacheAE&) = delete;
    ClipCheckoutCacheAE& operator=(const ClipCheckoutCacheAE&) = delete;

    const std::deque<ClipDataAE>& GetEntries() const { return mEntries; }

private:
    friend struct ClipDataAE;

    std::deque<ClipDataAE> mEntries;
};

} // namespace ko
