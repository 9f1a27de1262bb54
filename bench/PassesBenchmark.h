#pragma once

#include "FrameCase.h"

#include <benchmark/benchmark.h>

namespace glimmerhold::bench {

// The effect's passes alone for the frame's one tile: recorded into one command list, submitted and
// waited for. The layers are uploaded once, the tile is drawn once before the timing starts, and
// the tile is the one the frame draws: the whole output, twice its size in each direction with the
// default anti-aliasing. The peak GPU memory is the device's from its creation: the uploaded layers
// and the tile's objects.
void BenchmarkPasses(benchmark::State& state, const FrameCase& frame);

} // namespace glimmerhold::bench
