/*
 * Acquires and releases host suites through the PICA basic suite found in the current InData,
 * reporting failure as PF_Err_BAD_CALLBACK_PARAM. DrawbotSuites acquires its four drawing suites
 * in a fixed order, stops at the first failure and then releases all of them.
 */
#include <PluginBase/AE/AcquiredSuiteAE.h>

#include <PluginBase/AE/ThreadContextAE.h>

#include <Host/HostValues.h>

namespace ko::AEFX {
namespace {

const SPBasicSuite* BasicSuite() noexcept
{
    // InData() may throw, and this noexcept helper turns that into null for its callers.
    try {
        return InData()->pica_basicP;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

PF_Err AcquireSuite(const host::SuiteId& suite, const void** table)
{
    *table = nullptr;
    const SPBasicSuite* basic = BasicSuite();
    if (!basic) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const void* acquired = nullptr;
    if (basic->AcquireSuite(suite.mName, suite.mVersion, &acquired) != 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!acquired) {
        // A success that returns no table still counts as an acquire, so it is released before the
        // error is reported.
        basic->ReleaseSuite(suite.mName, suite.mVersion);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *table = acquired;
    return PF_Err_NONE;
}

void ReleaseSuite(const host::SuiteId& suite) noexcept
{
    if (const SPBasicSuite* basic = BasicSuite()) {
        // A release the host refuses leaves nothing the plug-in could act on.
        basic->ReleaseSuite(suite.mName, suite.mVersion);
    }
}

DrawbotSuites::DrawbotSuites()
    : drawbot_suiteP(host::kDrawbotDrawSuite1)
    , supplier_suiteP(host::kDrawbotSupplierSuite1)
    , surface_suiteP(host::kDrawbotSurfaceSuite2)
    , path_suiteP(host::kDrawbotPathSuite1)
{
}

PF_Err DrawbotSuites::Acquire()
{
    // Each acquire runs only if every earlier one succeeded; the first error is the one returned.
    PF_Err err = drawbot_suiteP.Acquire();
    if (!err) {
        err = supplier_suiteP.Acquire();
    }
    if (!err) {
        err = surface_suiteP.Acquire();
    }
    if (!err) {
        err = path_suiteP.Acquire();
    }
    if (err) {
        // On failure all four suites are released, including any that were never acquired.
        Release();
    }
    return err;
}

void DrawbotSuites::Release() noexcept
{
    drawbot_suiteP.Release();
    supplier_suiteP.Release();
    surface_suiteP.Release();
    path_suiteP.Release();
}

} // namespace ko::AEFX
