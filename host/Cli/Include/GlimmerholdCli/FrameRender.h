#pragma once

#include <GlimmerholdCli/EffectSession.h>

#include <GlimmerholdHost/Worlds.h>

#include <optional>
#include <string>
#include <vector>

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

// A side of the frame rendered at 1/factor: the full side times the downsample factor 1/factor,
// truncated, as a host sizes a preview frame and the effect its output. It may be 0.
int DownsampledFrameSide(int side, int factor);

// The image at 1/factor of its size in each direction, as a host hands layers to a preview: each
// pixel the average of a factor x factor block (smaller at the right and bottom edges), colours
// weighted by their alpha. A factor of 1 answers the image as it is, colours of transparent pixels
// included.
Image DownsampleImage(const Image& image, int factor);

// The size the effect renders the request's frame at with the values of the session's parameters,
// as a progress line names it: "480x270 at Working Resolution 1/4 of 1920x1080", "240x135 at
// Working Resolution 1/4 of 960x540 (1920x1080 downsampled 1/2)", or the frame's size alone when the
// effect works at the full resolution or has no Working Resolution.
std::string DescribeRenderSize(EffectSession& session, const FrameRequest& request);

// A frame rendered, and the host's books of it.
struct RenderedFrame {
    // The output world's pixels, the size of the frame at its downsampling.
    Image mPicture;
    // What the frame's books ("Frame: ...") and its layers' books ("Layers: ...") found once the
    // frame was done: misuses, and check-outs or pre-render data never given back. Empty when they
    // balance.
    std::vector<std::string> mProblems;
};

// Renders the frame as a host renders a layer's frame, on a session whose sequence is set up: in_data
// sized to the input layer at the downsampling, fresh host layers of the request's images and depth,
// SMART_PRE_RENDER for the whole frame, SMART_RENDER into an output world, and the pre-render data
// given back. Throws HostError with the host's message when a command fails or the output world does
// not cover the frame.
RenderedFrame RenderFrame(EffectSession& session, const FrameRequest& request);

} // namespace host::cli
