#pragma once

#include <Host/Suites.h>

namespace ko::AEFX {

// The host's world suite, held for the lifetime of the object: tells the pixel format of a world.
// One is made per host call frame, on first use (ko::WorldSuite).
class WorldSuiteAE {
public:
    // Throws ko::Exception with the host's code when the suite cannot be acquired.
    WorldSuiteAE();
    ~WorldSuiteAE();
    WorldSuiteAE(const WorldSuiteAE&) = delete;
    WorldSuiteAE& operator=(const WorldSuiteAE&) = delete;

    // Throws ko::Exception with the host's code when the host cannot tell.
    PF_PixelFormat GetPixelFormat(const PF_EffectWorld* worldP) const;

private:
    // The call the suite was acquired in, which also gives it back.
    PF_InData* mInData;
    PF_OutData* mOutData;
    const PF_WorldSuite* mWorldSuite = nullptr;
};

} // namespace ko::AEFX
