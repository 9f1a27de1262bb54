#pragma once

#include <Host/Suites.h>

namespace ko::AEGP {

class Path;
class Suites;

// The mask paths of the effect's layer.
class PathQuery {
public:
    PathQuery(Suites& suites, PF_ProgPtr effect);

    A_long GetNumPaths();
    // Checks out the path at index at the given time; the path checks itself back in.
    Path GetPath(A_long index, A_long whatTime, A_long timeStep, A_u_long timeScale);

private:
    Suites& mSuites;
    A_long mOwnership;
    PF_ProgPtr mEffectPtr;
};

} // namespace ko::AEGP
