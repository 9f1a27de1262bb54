#pragma once

#include <PluginBase/Render/Render.h>

namespace ko::test {

// Registers the shaders of the Vulkan tests under their names, without defines: "TestEmpty" (a
// compute stage binding nothing), "TestSampleTwoTextures" (compute: textures t0 and t1, sampler s2,
// storage image u3, 4 × 4 threads) and "TestPositionColor" (vertex stage with a float2 position at
// location 0 and a float4 colour at location 1, and a pixel stage writing the colour).
void RegisterTestShaders(render::Render& render);

} // namespace ko::test
