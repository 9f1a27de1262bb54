#pragma once

#include <GlimmerholdCli/EffectSession.h>

#include <GlimmerholdHost/Worlds.h>

#include <optional>

namespace host::cli {

// One frame of one layer: the effect's input layer, the image of a second layer parameter or none,
// the depth of the host's worlds and the downsampling of a preview.
struct FrameRequest {
    Image mInput;
    PF_ParamIndex mOcclusionIndex = 0;
    std::optional<Image> mOcclusion;
    WorldDepth mDepth = WorldDepth::Bits8;
    int mDownsample = 1;
};

// The image at 1/factor of its size in each direction, as a host hands layers to a preview: each
// pixel the average of a factor x factor block (smaller at the right and bottom edges), colours
// weighted by their alpha.
Image DownsampleImage(const Image& image, int factor);

// Renders the frame through smart rendering (SMART_PRE_RENDER, then SMART_RENDER into an output
// world) on a session whose sequence is set up, and answers the output world's pixels. Throws
// HostError with the host's message.
Image RenderFrame(EffectSession& session, const FrameRequest& request);

} // namespace host::cli
