/*
 * Owns one segment's length preparation, made by Path::GetSegment, and releases it through the
 * path-data suite on destruction. GetLength and EvalAtLength both pass the preparation by address,
 * so the host may update it between calls. The outline pointer is borrowed from the Path that made
 * the segment.
 */
#include <PluginBase/AE/AEGP/PathSegment.h>

#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

PathSegment::PathSegment(Suites& suites, PF_ProgPtr effect, PF_PathOutlinePtr outline, A_long whichSeg,
                         PF_PathSegPrepPtr prepared)
    : mSuites(suites)
    , mOwnership(1)
    , mEffectPtr(effect)
    , mPathOutlinePtr(outline)
    , mWhichSeg(whichSeg)
    , mPathSegPrepPtr(prepared)
{
}

PathSegment::PathSegment(PathSegment&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mEffectPtr(other.mEffectPtr)
    , mPathOutlinePtr(other.mPathOutlinePtr)
    , mWhichSeg(other.mWhichSeg)
    , mPathSegPrepPtr(other.mPathSegPrepPtr)
{
    // Only ownership and the preparation are cleared. The moved-from object keeps the outline and
    // segment index but skips cleanup.
    other.mOwnership = 0;
    other.mPathSegPrepPtr = nullptr;
}

PathSegment::~PathSegment()
{
    // Cleanup is keyed on ownership, not on a non-null preparation.
    if (mOwnership == 1) {
        detail::ReleaseFromDestructor([this] {
            mSuites.GetSuites().PathDataSuite1()->PF_PathCleanupSegLength(mEffectPtr, mPathOutlinePtr, mWhichSeg,
                                                                          &mPathSegPrepPtr);
        });
    }
}

double PathSegment::GetLength()
{
    PF_FpLong length = 0.0;
    KO_AEGP_CHECK(mSuites.GetSuites().PathDataSuite1()->PF_PathGetSegLength(mEffectPtr, mPathOutlinePtr, mWhichSeg,
                                                                             &mPathSegPrepPtr, &length),
                  "Failed to call GetSuites().PathDataSuite1()->PF_PathGetSegLength( mEffectPtr, mPathOutlinePtr, "
                  "mWhichSeg, &mPathSegPrepPtr, &length)");
    return length;
}

// length is measured along this segment in the same units GetLength returns. The host writes the
// point at that length into d.x and d.y.
PathPoint PathSegment::EvalAtLength(double length)
{
    PathPoint d;
    KO_AEGP_CHECK(mSuites.GetSuites().PathDataSuite1()->PF_PathEvalSegLength(
                      mEffectPtr, mPathOutlinePtr, &mPathSegPrepPtr, mWhichSeg, length, &d.x, &d.y),
                  "Failed to call GetSuites().PathDataSuite1()->PF_PathEvalSegLength(mEffectPtr, mPathOutlinePtr, "
                  "&mPathSegPrepPtr, mWhichSeg, length, &d.x, &d.y)");
    return d;
}

} // namespace ko::AEGP
