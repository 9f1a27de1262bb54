/*
 * Wraps an effect reference that it owns (mOwnership 1) and disposes through the effect suite on
 * destruction. Queries about the running effect itself go through Suites::GetEffectRef() rather
 * than mEffectHandle: time conversion, camera, layer and path query. Stream lookups use
 * mEffectHandle. A moved-from Effect holds a null handle and disposes nothing.
 */
#include <PluginBase/AE/AEGP/Effect.h>

#include <PluginBase/AE/AEGP/CameraLayer.h>
#include <PluginBase/AE/AEGP/PathQuery.h>
#include <PluginBase/AE/AEGP/Stream.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

Effect::Effect(Suites& suites, AEGP_EffectRefH handle)
    : mSuites(suites)
    , mOwnership(1)
    , mEffectHandle(handle)
{
}

Effect::Effect(Effect&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mEffectHandle(other.mEffectHandle)
{
    // Clearing the source keeps its destructor from disposing the same effect a second time.
    other.mEffectHandle = nullptr;
}

Effect::~Effect()
{
    // Disposal is keyed on a non-null handle only, not on mOwnership.
    if (mEffectHandle) {
        detail::ReleaseFromDestructor(
            [this] { mSuites.GetSuites().EffectSuite2()->AEGP_DisposeEffect(mEffectHandle); });
    }
}

// Gets the suite the destructor disposes with and discards the pointer. A suite the host cannot
// supply then throws here, not inside a destructor.
void Effect::AcquireDisposal(Suites& suites)
{
    suites.GetSuites().EffectSuite2();
}

A_Time Effect::ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale)
{
    // {0, 1} is zero time with scale 1, the value returned if the host succeeds without writing
    // one.
    A_Time compTimeT{0, 1};
    KO_AEGP_CHECK(mSuites.GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime(
                      mSuites.GetEffectRef(), whatTime, timeScale, &compTimeT),
                  "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_ConvertEffectToCompTime( GetEffectRef(), "
                  "whatTimeL, timeScaleLu, &compTimeT)");
    return compTimeT;
}

CameraLayer Effect::GetEffectCamera(const A_Time& time, A_long mustExist)
{
    AEGP_LayerH cameraLayerH = nullptr;
    KO_AEGP_CHECK(
        mSuites.GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera(mSuites.GetEffectRef(), &time, &cameraLayerH),
        "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_GetEffectCamera( GetEffectRef(), &time, "
        "&cameraLayerH)");
    // A missing camera throws only when mustExist is exactly 1. With 0 or any other value, a
    // CameraLayer over a null handle is returned.
    if (!cameraLayerH && mustExist == 1) {
        KO_FAIL("Failed to find the camera layer.");
    }
    return CameraLayer(mSuites, cameraLayerH);
}

Layer Effect::GetEffectLayer()
{
    AEGP_LayerH layerH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer(mSuites.GetEffectRef(), &layerH),
                  "Failed to call GetSuites().PFInterfaceSuite1()->AEGP_GetEffectLayer( GetEffectRef(), &layerH)");
    return Layer(mSuites, layerH);
}

Stream Effect::GetNewEffectStreamByIndex(PF_ParamIndex paramIndex)
{
    // Runs before the stream is created, so a stream whose disposal suite cannot be obtained is
    // never made.
    Stream::AcquireDisposal(mSuites);
    AEGP_StreamRefH streamH = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex(
                      mSuites.GetPluginId(), mEffectHandle, paramIndex, &streamH),
                  "Failed to call GetSuites().StreamSuite2()->AEGP_GetNewEffectStreamByIndex( GetPluginId(), "
                  "mEffectHandle, paramIndex, &streamH)");
    return Stream(mSuites, true, streamH);
}

PathQuery Effect::GetPathQuery()
{
    // Tied to the running effect's reference, not to this object's mEffectHandle.
    return PathQuery(mSuites, mSuites.GetEffectRef());
}

} // namespace ko::AEGP
