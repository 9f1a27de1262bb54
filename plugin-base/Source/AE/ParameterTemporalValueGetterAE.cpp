/*
 * Reads parameter values at a given time. Each parameter is checked out from the host for that
 * time, read through the shared Read helpers and checked back in. DefLock ties the checkout and
 * the check-in to a scope, so the def is released even when a read throws. Layer and file reads
 * ignore the time and go to the layer functions. An Angle3D read holds three checkouts at once,
 * one per axis slot.
 */
#include <PluginBase/AE/ParameterTemporalValueGetterAE.h>

#include <PluginBase/AE/ParameterLayerAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include "AE/ParamDefAE.h"

namespace ko {
namespace {

// One parameter checked out from the host at a time, checked back in when the lock ends.
class DefLock {
public:
    DefLock(int32_t hostIndex, const Time& time)
    {
        PF_InData* inData = InData();
        // If the checkout fails the constructor throws, so the destructor never runs and nothing
        // is checked in.
        if (const PF_Err error = inData->inter.checkout_param(inData->effect_ref, hostIndex, time.mTime,
                                                              time.mTimeStep, time.mTimeScale, &mDef)) {
            KO_THROW(error, "Failed to call PF_CHECKOUT_PARAM(ko::InData(), index, time.mTime, time.mTimeStep, "
                            "time.mTimeScale, &mDef)");
        }
    }

    ~DefLock()
    {
        // The destructor must not throw. The inner handler logs the error and rethrows it, and the
        // outer handlers report it to the host and stop it there.
        try {
            try {
                PF_InData* inData = InData();
                inData->inter.checkin_param(inData->effect_ref, &mDef);
            } catch (...) {
                LogCurrentException(true);
                throw;
            }
        } catch (const std::exception& exception) {
            ReportErrorToHost(exception.what());
        } catch (...) {
            ReportErrorToHost("Unexpected exception");
        }
    }

    // A copy would check the same def in twice.
    DefLock(const DefLock&) = delete;
    DefLock& operator=(const DefLock&) = delete;

    const PF_ParamDef& Def() const { return mDef; }

private:
    PF_ParamDef mDef{};
};

int32_t HostIndex(const ParameterDescription& description)
{
    // A negative slot throws before any checkout.
    if (description.hostIndex < 0) {
        KO_FAIL("Parameter \"{}\" has no host slot", description.fullName);
    }
    return description.hostIndex;
}

} // namespace

ParameterTemporalValueGetterAE::ParameterTemporalValueGetterAE(const ParametersManagerBase& manager,
                                                               const SpatialValues& spatialValues)
    : ParameterTemporalValueGetter(manager, spatialValues)
{
}

int32_t ParameterTemporalValueGetterAE::DoGetInt(const ParameterDescription& description, const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadInt(lock.Def());
}

double ParameterTemporalValueGetterAE::DoGetDouble(const ParameterDescription& description, const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadDouble(description, lock.Def());
}

glm::vec2 ParameterTemporalValueGetterAE::DoGetVec2(const ParameterDescription& description, const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadPoint(lock.Def());
}

glm::vec3 ParameterTemporalValueGetterAE::DoGetVec3(const ParameterDescription& description, const Time& time) const
{
    const int32_t index = HostIndex(description);
    if (description.controlType == ParameterControlType::Angle3D) {
        // All three axes stay checked out together and are checked in, in reverse order, when the
        // scope ends.
        const DefLock x(index, time);
        const DefLock y(index + 1, time);
        const DefLock z(index + 2, time);
        return ReadAngles(x.Def(), y.Def(), z.Def());
    }
    const DefLock lock(index, time);
    return ReadVec3(description, lock.Def());
}

bool ParameterTemporalValueGetterAE::DoGetBool(const ParameterDescription& description, const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadBool(lock.Def());
}

// A layer choice is not animated: the layer operations read the project whatever the time.
std::filesystem::path ParameterTemporalValueGetterAE::DoGetFilePath(const ParameterDescription& description,
                                                                    const Time&, bool reportErrors) const
{
    return GetLayerFootagePath(description.hostIndex, reportErrors);
}

std::vector<std::filesystem::path> ParameterTemporalValueGetterAE::DoGetFilePaths(
    const ParameterDescription& description, const Time&, bool reportErrors) const
{
    return GetLayerFootagePaths(description.hostIndex, reportErrors);
}

std::filesystem::path ParameterTemporalValueGetterAE::DoGetClipFilePath(const ParameterDescription& description,
                                                                        const Time&) const
{
    return GetLayerFootagePath(description.hostIndex, true);
}

bool ParameterTemporalValueGetterAE::DoHasClip(const ParameterDescription& description, const Time&) const
{
    // True when a layer is chosen for the slot; slot 0 counts the effect's own layer.
    return HasParameterLayer(description.hostIndex);
}

int32_t ParameterTemporalValueGetterAE::DoGetPopup(const ParameterDescription& description, const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadPopup(lock.Def());
}

std::string ParameterTemporalValueGetterAE::DoGetCustom(const ParameterDescription& description,
                                                        const Time& time) const
{
    const DefLock lock(HostIndex(description), time);
    return ReadCustom(lock.Def());
}

} // namespace ko
