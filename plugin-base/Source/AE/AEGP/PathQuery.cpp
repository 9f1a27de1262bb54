/*
 * Looks up the paths on the running effect. GetNumPaths counts them, and GetPath turns an index
 * into a path id and checks that path's outline out at the given time. The outline comes back as a
 * Path, which checks it in again when destroyed.
 */
#include <PluginBase/AE/AEGP/PathQuery.h>

#include <PluginBase/AE/AEGP/Path.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

PathQuery::PathQuery(Suites& suites, PF_ProgPtr effect)
    : mSuites(suites)
    , mOwnership(1)
    , mEffectPtr(effect)
{
}

A_long PathQuery::GetNumPaths()
{
    A_long numPaths = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths),
                  "Failed to call GetSuites().PathQuerySuite1()->PF_NumPaths(mEffectPtr, &numPaths)");
    return numPaths;
}

// Two host steps: index to path id, then checkout at whatTime with timeStep and timeScale. If
// either step throws, no Path exists and nothing is left checked out by this call.
Path PathQuery::GetPath(A_long ind, A_long whatTime, A_long timeStep, A_u_long timeScale)
{
    PF_PathID pathID = 0;
    KO_AEGP_CHECK(mSuites.GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID),
                  "Failed to call GetSuites().PathQuerySuite1()->PF_PathInfo(mEffectPtr, ind, &pathID)");
    PF_PathOutlinePtr pathPtr = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().PathQuerySuite1()->PF_CheckoutPath(mEffectPtr, pathID, whatTime, timeStep,
                                                                          timeScale, &pathPtr),
                  "Failed to call GetSuites().PathQuerySuite1()->PF_CheckoutPath( mEffectPtr, pathID, whatTime, "
                  "timeStep, timeScale, &pathPtr)");
    return Path(mSuites, mEffectPtr, pathID, pathPtr);
}

} // namespace ko::AEGP
