#ifndef KO_LBVH_BOUNDS_HLSLI
#define KO_LBVH_BOUNDS_HLSLI

// The internal boxes are merged level by level from the deepest internal level up, so that the
// children of every node are final before the node is merged. The shared state buffer holds:
// [0] the deepest internal level, [1] the number of nodes collected for the current level,
// [2..4] the indirect dispatch arguments that cover them.
#include "Bvh.hlsli"

static const uint kStateMaxDepth = 0;
static const uint kStateLevelNodeCount = 1;
static const uint kStateDispatchArguments = 2;

#endif
