#include <PluginBase/AE/HostSuitesAE.h>

#include <Host/HostValues.h>

namespace ko {
namespace {

// The suite behind each slot, in the order of HostSuites::Slot.
constexpr host::SuiteId kSlotSuites[] = {
    host::kPFHandleSuite2,    host::kPFParamUtilsSuite3,  host::kPFPathQuerySuite1,
    host::kPFPathDataSuite1,  host::kAEGPUtilitySuite7,   host::kAEGPUtilitySuite11,
    host::kAEGPUtilitySuite13, host::kAEGPRegisterSuite6, host::kAEGPMemorySuite1,
    host::kAEGPPFInterfaceSuite1, host::kAEGPEffectSuite2, host::kAEGPProjSuite9,
    host::kAEGPItemSuite10,   host::kAEGPItemSuite14,     host::kAEGPFootageSuite11,
    host::kAEGPCompSuite9,    host::kAEGPLayerSuite14,    host::kAEGPStreamSuite7,
    host::kAEGPStreamSuite9,  host::kAEGPStreamSuite10,   host::kAEGPDynamicStreamSuite5,
    host::kAEGPLightSuite2,   host::kAEGPCameraSuite2,
};

} // namespace

HostSuites::HostSuites(const SPBasicSuite* basicSuite) noexcept
    : mBasicSuite(basicSuite)
{
    static_assert(std::size(kSlotSuites) == static_cast<std::size_t>(Slot::Count));
}

HostSuites::~HostSuites()
{
    for (std::size_t slot = 0; slot < mAcquired.size(); ++slot) {
        if (mAcquired[slot]) {
            // A release the host refuses changes nothing the plug-in could act on.
            mBasicSuite->ReleaseSuite(kSlotSuites[slot].mName, kSlotSuites[slot].mVersion);
        }
    }
}

const void* HostSuites::Acquire(Slot slot)
{
    const auto index = static_cast<std::size_t>(slot);
    if (mSuites[index]) {
        return mSuites[index];
    }
    if (!mBasicSuite || mAcquired[index]) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    const void* suite = nullptr;
    if (mBasicSuite->AcquireSuite(kSlotSuites[index].mName, kSlotSuites[index].mVersion, &suite) != 0) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    // The host counted the acquisition even if it handed out nothing: release it with the others.
    mAcquired[index] = true;
    if (!suite) {
        throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
    }
    mSuites[index] = suite;
    return suite;
}

} // namespace ko
