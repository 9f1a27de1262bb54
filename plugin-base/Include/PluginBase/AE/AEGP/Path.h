#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class PathSegment;
class Suites;

// A checked-out mask path; checked back in by the destructor. Moving hands the check-in on.
class Path {
public:
    Path(Suites& suites, PF_ProgPtr effect, PF_PathID pathId, PF_PathOutlinePtr outline);
    ~Path();
    Path(Path&& other) noexcept;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    Path& operator=(Path&&) = delete;

    bool IsOpen();
    A_long GetNumSegments();
    PF_PathVertex GetVertexInfo(A_long whichPoint);
    // The segment's length data prepared at frequency; cleaned up by the segment.
    PathSegment GetSegment(A_long whichSeg, A_long frequency);

private:
    Suites& mSuites;
    A_long mOwnership;
    PF_ProgPtr mEffectPtr;
    PF_PathID mPathId;
    PF_PathOutlinePtr mPathOutlinePtr;
};

} // namespace ko::AEGP
