#pragma once

#include "FrameCase.h"

#include <benchmark/benchmark.h>

namespace glimmerhold::bench {

// One whole frame of the host through EffectMain, rendered by glimmerhold's own frame function:
// fresh host layers of the scene, smart pre-render, then smart render (input upload, the effect's
// passes, output conversion, read-back and the copy into the host's output world), the output world
// read into a picture and the frame's books checked. The effect is set up once, on a layer of the
// scene in a composition, and one frame is rendered before the timing starts. The peak GPU memory
// covers every frame from the first, which makes the effect's GPU objects.
void BenchmarkFrame(benchmark::State& state, const FrameCase& frame);

} // namespace glimmerhold::bench
