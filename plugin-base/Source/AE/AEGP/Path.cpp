/*
 * Holds a path outline that PathQuery::GetPath checked out from the host, and checks it back in on
 * destruction. Queries on the outline go through the path-data suite. GetSegment prepares one
 * segment for length queries and gives that preparation to a PathSegment. The PathSegment keeps
 * this outline's pointer, so it should not outlive this Path.
 */
#include <PluginBase/AE/AEGP/Path.h>

#include <PluginBase/AE/AEGP/PathSegment.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include "AE/AEGP/HostCalls.h"

namespace ko::AEGP {

Path::Path(Suites& suites, PF_ProgPtr effect, PF_PathID pathId, PF_PathOutlinePtr outline)
    : mSuites(suites)
    , mOwnership(1)
    , mEffectPtr(effect)
    , mPathId(pathId)
    , mPathOutlinePtr(outline)
{
}

Path::Path(Path&& other) noexcept
    : mSuites(other.mSuites)
    , mOwnership(other.mOwnership)
    , mEffectPtr(other.mEffectPtr)
    , mPathId(other.mPathId)
    , mPathOutlinePtr(other.mPathOutlinePtr)
{
    other.mOwnership = 0;
    other.mPathId = 0;
    other.mPathOutlinePtr = nullptr;
}

Path::~Path()
{
    // A moved-from Path has a null outline and checks nothing in.
    if (mPathOutlinePtr) {
        detail::ReleaseFromDestructor([this] {
            mSuites.GetSuites().PathQuerySuite1()->PF_CheckinPath(mEffectPtr, mPathId, detail::kFalse,
                                                                  mPathOutlinePtr);
        });
    }
}

bool Path::IsOpen()
{
    PF_Boolean isOpen = detail::kFalse;
    KO_AEGP_CHECK(mSuites.GetSuites().PathDataSuite1()->PF_PathIsOpen(mEffectPtr, mPathOutlinePtr, &isOpen),
                  "Failed to call GetSuites().PathDataSuite1()->PF_PathIsOpen( mEffectPtr, mPathOutlinePtr, "
                  "&isOpen)");
    return isOpen != detail::kFalse;
}

A_long Path::GetNumSegments()
{
    A_long numSegments = 0;
    KO_AEGP_CHECK(
        mSuites.GetSuites().PathDataSuite1()->PF_PathNumSegments(mEffectPtr, mPathOutlinePtr, &numSegments),
        "Failed to call GetSuites().PathDataSuite1()->PF_PathNumSegments( mEffectPtr, mPathOutlinePtr, "
        "&numSegments)");
    return numSegments;
}

// whichPoint goes to the host unchanged. An index it rejects throws.
PF_PathVertex Path::GetVertexInfo(A_long whichPoint)
{
    PF_PathVertex v{};
    KO_AEGP_CHECK(
        mSuites.GetSuites().PathDataSuite1()->PF_PathVertexInfo(mEffectPtr, mPathOutlinePtr, whichPoint, &v),
        "Failed to call GetSuites().PathDataSuite1()->PF_PathVertexInfo( mEffectPtr, mPathOutlinePtr, whichPoint, "
        "&v)");
    return v;
}

// The prepared data is handed to the returned PathSegment, which cleans it up. If preparation
// fails, nothing is created to clean up.
PathSegment Path::GetSegment(A_long whichSeg, A_long frequency)
{
    PF_PathSegPrepPtr lengthPrep = nullptr;
    KO_AEGP_CHECK(mSuites.GetSuites().PathDataSuite1()->PF_PathPrepareSegLength(mEffectPtr, mPathOutlinePtr,
                                                                                 whichSeg, frequency, &lengthPrep),
                  "Failed to call GetSuites().PathDataSuite1()->PF_PathPrepareSegLength( mEffectPtr, "
                  "mPathOutlinePtr, whichSeg, frequency, &lengthPrep)");
    return PathSegment(mSuites, mEffectPtr, mPathOutlinePtr, whichSeg, lengthPrep);
}

} // namespace ko::AEGP
