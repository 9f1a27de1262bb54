#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class CameraLayer;
class Layer;
class PathQuery;
class Stream;
class Suites;

// The host's effect object for the current call's effect; disposed of by the destructor.
class Effect {
public:
    Effect(Suites& suites, AEGP_EffectRefH handle);
    ~Effect();
    Effect(Effect&& other) noexcept;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    Effect& operator=(Effect&&) = delete;

    AEGP_EffectRefH GetHandle() const { return mEffectHandle; }

    // Acquires the suite the destructor disposes of an effect through. Whatever makes an effect
    // calls it first, so that a missing suite fails the call that would make one instead of
    // leaving an effect nobody can give back.
    static void AcquireDisposal(Suites& suites);

    A_Time ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale);
    // The camera that sees the effect at the composition time. When the composition has none,
    // mustExist 1 throws and any other value gives a camera layer with a null handle.
    CameraLayer GetEffectCamera(const A_Time& time, A_long mustExist);
    Layer GetEffectLayer();
    // Owned stream of the effect's parameter at paramIndex.
    Stream GetNewEffectStreamByIndex(PF_ParamIndex paramIndex);
    PathQuery GetPathQuery();

private:
    Suites& mSuites;
    A_long mOwnership;
    AEGP_EffectRefH mEffectHandle;
};

} // namespace ko::AEGP
