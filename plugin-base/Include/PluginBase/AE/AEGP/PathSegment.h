#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Suites;

struct PathPoint {
    double x = 0.0;
    double y = 0.0;
};

// One segment of a checked-out path with its prepared length data, cleaned up by the destructor.
// It must not outlive its path.
class PathSegment {
public:
    PathSegment(Suites& suites, PF_ProgPtr effect, PF_PathOutlinePtr outline, A_long whichSeg,
                PF_PathSegPrepPtr prepared);
    ~PathSegment();
    PathSegment(PathSegment&& other) noexcept;
    PathSegment(const PathSegment&) = delete;
    PathSegment& operator=(const PathSegment&) = delete;
    PathSegment& operator=(PathSegment&&) = delete;

    double GetLength();
    PathPoint EvalAtLength(double length);

private:
    Suites& mSuites;
    A_long mOwnership;
    PF_ProgPtr mEffectPtr;
    PF_PathOutlinePtr mPathOutlinePtr;
    A_long mWhichSeg;
    PF_PathSegPrepPtr mPathSegPrepPtr;
};

} // namespace ko::AEGP
