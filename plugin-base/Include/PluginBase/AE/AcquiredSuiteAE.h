#pragma once

#include <Host/Suites.h>

namespace ko::AEFX {

// Acquires suite from the current host call's basic suite. Answers PF_Err_NONE, or
// PF_Err_BAD_CALLBACK_PARAM when there is no host call or the host has no such suite (a refused
// acquisition is released again).
PF_Err AcquireSuite(const host::SuiteId& suite, const void** table);
void ReleaseSuite(const host::SuiteId& suite) noexcept;

// One suite held from Acquire until destruction.
template <typename Table>
class AcquiredSuite {
public:
    explicit AcquiredSuite(const host::SuiteId& suite)
        : mSuite(suite)
    {
    }
    ~AcquiredSuite() { Release(); }
    AcquiredSuite(const AcquiredSuite&) = delete;
    AcquiredSuite& operator=(const AcquiredSuite&) = delete;

    PF_Err Acquire()
    {
        const void* table = nullptr;
        const PF_Err err = AcquireSuite(mSuite, &table);
        mTable = static_cast<const Table*>(table);
        return err;
    }
    void Release() noexcept
    {
        if (mTable) {
            mTable = nullptr;
            ReleaseSuite(mSuite);
        }
    }

    const Table* operator->() const { return mTable; }
    const Table* Get() const { return mTable; }

private:
    host::SuiteId mSuite;
    const Table* mTable = nullptr;
};

// The four Drawbot suites, acquired and released together.
struct DrawbotSuites {
    DrawbotSuites();

    // Acquires all four; when one fails, the ones acquired are released again.
    PF_Err Acquire();
    void Release() noexcept;

    AcquiredSuite<DRAWBOT_DrawSuite> drawbot_suiteP;
    AcquiredSuite<DRAWBOT_SupplierSuite> supplier_suiteP;
    AcquiredSuite<DRAWBOT_SurfaceSuite> surface_suiteP;
    AcquiredSuite<DRAWBOT_PathSuite> path_suiteP;
};

} // namespace ko::AEFX
