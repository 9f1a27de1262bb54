/*
 * Drives the host's smart pre-render and render calls and its plain render call. PreRender builds
 * only the pre-draw part of the plug-in state, sets the output's largest and requested result
 * rectangles from the output extent, and checks every host-layer clip request's frames out of the
 * host. It hands the requests and their checkout ids to SmartRender in a heap PreRenderData, which
 * the host frees through PreRenderData::Delete. SmartRender and Render both build a RequestState,
 * gather input clips, fill a DrawInfo that points into that state and those clips, and draw in
 * tiles to the output. Render checks clips out itself through a cache instead of using pre-render
 * data.
 */
#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/ClipContentProviderAE.h>
#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ClipInfoGetterAE.h>
#include <PluginBase/AE/OutputDataAE.h>
#include <PluginBase/AE/PreRenderData.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/ClipsTextures.h>
#include <PluginBase/DrawInfo.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Log.h>
#include <PluginBase/OutputExtent.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginState.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/StateDump.h>

#include <Host/HostValues.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

namespace ko {
namespace {

using Part = PluginState::Part;

// Renders at a smaller downsample are previews, which never take a capture or dump request.
constexpr double kMinRequestDownsample = 0.1;

// Turns the host's rational factors into doubles; GetDownsampleFactors throws when any numerator
// or denominator is zero.
glm::dvec2 DownsampleOf(const PF_InData& inData)
{
    const auto [x, y] = GetDownsampleFactors(inData);
    return {x, y};
}

// Converts origin and size to edges, so x 10 with width 20 becomes left 10 and right 30.
PF_LRect ToLRect(const ClipRect& rect)
{
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

// At half downsample, a 1920x1080 composition in composition-size mode gives a 960x540 rectangle
// at the origin. An unknown mode gives a default ClipRect.
ClipRect GetExtentRect(const OutputExtent& extent, ClipInfoGetter& clipInfo, const PF_InData& inData,
                       glm::dvec2 downsample)
{
    switch (extent.mMode) {
    case OutputExtent::kModeSourceRect:
        return clipInfo.GetSourceRect();
    case OutputExtent::kModeCompositionSize:
        return {0, 0, static_cast<int32_t>(inData.width * downsample.x),
                static_cast<int32_t>(inData.height * downsample.y)};
    case OutputExtent::kModeGivenRect:
        return {extent.mX, extent.mY, extent.mWidth, extent.mHeight};
    default:
        return {};
    }
}

// The part of the extent the host asked for; empty when they do not overlap.
PF_LRect GetResultRect(const ClipRect& extent, const PF_LRect& request)
{
    // Intersects the two rectangles. An extent spanning x 0 to 100 with a request from left 50 to
    // right 200 gives left 50 and width 50.
    const int32_t left = std::max(extent.x, request.left);
    const int32_t top = std::max(extent.y, request.top);
    const int32_t width = std::min(request.right, extent.x + extent.width) - left;
    const int32_t height = std::min(request.bottom, extent.y + extent.height) - top;
    // Only negative spans count as no overlap; edges that just touch give a zero-sized rectangle
    // where they meet.
    if (width < 0 || height < 0) {
        return {0, 0, 0, 0};
    }
    return {left, top, left + width, top + height};
}

// Checks every frame of one request out of the host, each under the next id; the ids of an empty
// request are -1.
std::vector<int32_t> CheckoutRequest(PF_PreRenderExtra& extra, ClipInfoGetterAE& clipInfo,
                                     const ParametersManagerBase& manager, InputClipRequest& request,
                                     int32_t& requestId)
{
    // A clip without a rectangle is marked empty, so each of its frames gets id -1 and nothing is
    // checked out.
    if (!clipInfo.HasRect(request.mIndex)) {
        request.mEmpty = true;
    }
    PF_RenderRequest req{};
    req.channel_mask = 15;
    req.preserve_rgb_of_zero_alpha = true;
    // Type 0 requests take the layer's rectangle from the clip info; any other type, or an empty
    // request, uses the rectangle stored in the request.
    req.rect = ToLRect(request.mType != 0 || request.mEmpty ? request.mRect : clipInfo.GetRect(request.mIndex));
    // The request is taken by reference, so this default frame stays in the request that PreRender
    // stores for SmartRender.
    if (request.mFrames.empty()) {
        request.mFrames.push_back(GetCurrentTime());
    }
    // at() throws when the request's index is outside the parameter descriptions; hostIndex is the
    // layer parameter passed to the host.
    const A_long aeInd = manager.GetDescriptions().at(static_cast<std::size_t>(request.mIndex)).hostIndex;
    std::vector<int32_t> ids;
    for (const Time& time : request.mFrames) {
        if (request.mEmpty) {
            ids.push_back(-1);
            continue;
        }
        PF_CheckoutResult result{};
        // A non-zero error from the host aborts the whole pre-render with that error code.
        if (const PF_Err err = extra.cb->checkout_layer(InData()->effect_ref, aeInd, static_cast<A_long>(requestId),
                                                        &req, time.mTime, time.mTimeStep, time.mTimeScale, &result)) {
            KO_THROW(err, "Failed to call extra->cb->checkout_layer(in_data->effect_ref, aeInd, "
                          "static_cast<A_long>(requestId), &req, time.mTime, time.mTimeStep, time.mTimeScale, "
                          "&result)");
        }
        // The counter advances only after a successful checkout. If nothing else moves the shared
        // counter, two requests of two frames each starting at 1 get ids 1,2 and 3,4.
        ids.push_back(requestId++);
    }
    return ids;
}

// The state of one render request and what the draw reads of it; the draw record's views point
// into this object.
struct RequestState {
    // The getters the state is built from, held for as long as the request lives.
    OwningPtr<ParameterTemporalValueGetter> mTemporalGetter;
    OwningPtr<ParameterCurrentValueGetter> mCurrentGetter;
    PluginState mState;
    // DrawInfo's draw data points at mDraw, so this object must outlive the draw.
    nlohmann::json mPreDraw;
    nlohmann::json mDraw;
    // DrawInfo's parameters point here.
    ParameterPacker::UnpackedStructs mParameters;
    // Stays empty unless the state needs lights.
    std::vector<Light> mLights;
};

// Asks for exactly the parts the draw reads, then copies the pre-draw, draw, parameters and any
// lights out of the state so that DrawInfo can point at them.
void BuildRequestState(PluginBaseAE& plugin, RequestState& request)
{
    request.mTemporalGetter = plugin.MakeTemporalValueGetter();
    request.mCurrentGetter = plugin.MakeCurrentValueGetter();
    plugin.MakeState(request.mState, *request.mCurrentGetter, *request.mTemporalGetter,
                     {static_cast<int32_t>(Part::Camera), static_cast<int32_t>(Part::CommonData),
                      static_cast<int32_t>(Part::Lights), static_cast<int32_t>(Part::PackedParameters),
                      static_cast<int32_t>(Part::PreDraw), static_cast<int32_t>(Part::Draw),
                      static_cast<int32_t>(Part::DrawBinary)});
    const PluginState& state = request.mState;
    request.mPreDraw = state.GetPreDraw();
    request.mDraw = state.GetDraw();
    request.mParameters = state.UnpackParameters();
    if (state.NeedsLights()) {
        request.mLights = state.GetLights();
    }
}

// Parameters, draw data and clips are stored as pointers, so request and clips must outlive
// drawInfo; the lights are assigned as a vector.
void FillDrawInfo(DrawInfo& drawInfo, const RequestState& request, const GatheredClips& clips)
{
    const PluginState& state = request.mState;
    drawInfo.mParameters = &request.mParameters;
    drawInfo.mDrawData = &request.mDraw;
    drawInfo.mDrawBinary = state.GetPart(Part::DrawBinary).Bytes();
    // A state that needs no camera gets a default CameraInfo.
    drawInfo.mCameraInfo = state.NeedsCamera() ? state.GetCamera() : CameraInfo{};
    drawInfo.mGlobalTransform = state.GetGlobalTransform();
    drawInfo.mMSAA = state.IsMSAA();
    drawInfo.mTransitionCompletion = state.GetTransitionCompletion();
    drawInfo.mLights = request.mLights;
    drawInfo.mGatheredClips = &clips;
}

// The full size is the composition size before downsampling. The scale is the downsample, and the
// pivot is the output image's offset.
void SetOutputInfo(OutputInfo& output, int32_t fullWidth, int32_t fullHeight, glm::dvec2 downsample,
                   const ImageInfo& image)
{
    output.mFullWidth = fullWidth;
    output.mFullHeight = fullHeight;
    output.mScaleX = static_cast<float>(downsample.x);
    output.mScaleY = static_cast<float>(downsample.y);
    output.mPivotX = image.mOffsetX;
    output.mPivotY = image.mOffsetY;
    output.mOutputWidth = image.mWidth;
    output.mOutputHeight = image.mHeight;
    output.mNativeOrigin = 1;
}

// A frame capture around the render when one was requested and the device can make one.
class FrameCapture {
public:
    // The device check and the preview check come first, and || short-circuits. A preview or a
    // device without capture support therefore leaves a pending capture request for a later
    // render.
    FrameCapture(PluginBaseCommon& plugin, render::Device& device, glm::dvec2 downsample)
        : mDevice(device)
    {
        if (!device.IsFrameCaptureAvailable() || downsample.x < kMinRequestDownsample ||
            !plugin.TakeCaptureRequest()) {
            return;
        }
        // The effect makes its GPU objects again inside the capture, so that they are recorded.
        device.GetCurrentThreadContext().mDeviceCache.reset();
        device.BeginFrameCapture();
        mCapturing = true;
    }
    // Ends the capture when the render scope ends, including during exception unwinding. A failure
    // here is logged rather than thrown out of the destructor.
    ~FrameCapture()
    {
        if (!mCapturing) {
            return;
        }
        try {
            mDevice.EndFrameCapture();
        } catch (...) {
            LogCurrentException(true);
        }
    }
    // Not copyable, so only one object can end a given capture.
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

private:
    render::Device& mDevice;
    bool mCapturing = false;
};

// As with the capture, && short-circuits, so a preview render leaves the dump request pending.
bool TakeDumpRequest(PluginBaseCommon& plugin, glm::dvec2 downsample)
{
    return downsample.x >= kMinRequestDownsample && plugin.TakeRenderStateRequest();
}

} // namespace

// The host calls this to free the data PreRender released; the cast back makes the PreRenderData
// destructor run.
void PreRenderData::Delete(void* data) noexcept
{
    delete static_cast<PreRenderData*>(data);
}

// Only the pre-draw part is built, because the output extent and the clip requests are all derived
// from it.
void PluginBaseAE::PreRender(PF_PreRenderExtra* extra)
{
    const PF_InData& inData = *InData();
    const glm::dvec2 downsample = DownsampleOf(inData);
    const ParametersManagerBase& manager = RequireParametersManager();
    const OwningPtr<ParameterTemporalValueGetter> temporalGetter = MakeTemporalValueGetter();
    const OwningPtr<ParameterCurrentValueGetter> currentGetter = MakeCurrentValueGetter();
    PluginState state;
    MakeState(state, *currentGetter, *temporalGetter, {static_cast<int32_t>(Part::PreDraw)});
    const nlohmann::json preDraw = state.GetPreDraw();

    // Ids start at 1. The getter receives a pointer to the same counter that CheckoutRequest
    // advances.
    int32_t requestId = 1;
    ClipInfoGetterAE clipInfo(manager, extra, &requestId);
    const OutputExtent extent = GetOutputExtent(preDraw, clipInfo, glm::vec2(downsample));
    const ClipRect extentRect = GetExtentRect(extent, clipInfo, inData, downsample);
    // The maximum is the whole extent. The result is the part the host asked for, and it may be
    // empty.
    extra->output->max_result_rect = ToLRect(extentRect);
    extra->output->result_rect = GetResultRect(extentRect, extra->input->output_request.rect);

    auto data = std::make_unique<PreRenderData>();
    data->mFullWidth = inData.width;
    data->mFullHeight = inData.height;
    data->mClipRequests = GetInputClipRequests(preDraw, clipInfo, glm::vec2(downsample));
    // One id list per request, left empty for requests whose result is not a host layer.
    data->mCheckoutIds.resize(data->mClipRequests.size());
    for (std::size_t position = 0; position < data->mClipRequests.size(); ++position) {
        InputClipRequest& request = data->mClipRequests[position];
        if (IsHostLayer(request.mResultClipType)) {
            data->mCheckoutIds[position] = CheckoutRequest(*extra, clipInfo, manager, request, requestId);
        }
    }
    // Ownership passes to the host only after every step that can throw, so an exception frees the
    // data through the unique_ptr.
    extra->output->pre_render_data = data.release();
    extra->output->delete_pre_render_data_func = &PreRenderData::Delete;
}

// Always uses the high-quality context kind, whatever the host's quality setting.
void PluginBaseAE::SmartRender(PF_SmartRenderExtra* extra)
{
    render::Device& device = *GetRender().GetAnyDevice();
    const render::CurrentThreadContextGuard contextGuard(device, render::kContextKindHighQuality);
    const auto* data = static_cast<const PreRenderData*>(extra->input->pre_render_data);
    // Requests and checkout ids exist only in the pre-render data, so without it there is nothing
    // to read the clips by.
    if (!data) {
        KO_FAIL("The host gave no pre-render data");
    }
    const glm::dvec2 downsample = DownsampleOf(*InData());
    RequestState request;
    BuildRequestState(*this, request);
    // The dump and the capture are set up before any clip is gathered, so they cover the whole
    // render. The capture may first reset the device cache.
    StateDump dump(TakeDumpRequest(*this, downsample), RequireParametersManager());
    const FrameCapture capture(*this, device, downsample);

    ClipsTextures& clipsTextures = GetClipsTextures(device);
    // Reads the layers PreRender checked out by their stored ids; an id of -1 marks an empty
    // frame.
    ClipContentProviderFromRequestAE provider(extra, data->mCheckoutIds);
    GatheredClips clips;
    GatherInputClips(clips, provider, data->mClipRequests, &dump);
    DrawInfo drawInfo;
    FillDrawInfo(drawInfo, request, clips);
    MakeInputTextures(drawInfo.mInputTextures, request.mPreDraw, clipsTextures, provider, data->mClipRequests, &dump);

    OutputDataAE output;
    output.Init();
    const ImageInfo outputImage = output.GetImageInfo();
    // The full size is the input size stored at pre-render, not the size in this call's in-data.
    SetOutputInfo(drawInfo.mOutputInfo, data->mFullWidth, data->mFullHeight, downsample, outputImage);
    // The state is dumped before drawing, so a dump exists even if the draw throws.
    dump.DumpState(drawInfo, request.mState, outputImage, data->mClipRequests);
    DrawTiledToOutput(device, drawInfo, outputImage);
}

// Plain render path: the host's quality flag chooses between the high-quality and draft context
// kinds.
void PluginBaseAE::Render()
{
    const PF_InData& inData = *InData();
    render::Device& device = *GetRender().GetAnyDevice();
    const int32_t kind = inData.quality == PF_Quality_HI ? render::kContextKindHighQuality : render::kContextKindDraft;
    const render::CurrentThreadContextGuard contextGuard(device, kind);
    const glm::dvec2 downsample = DownsampleOf(inData);
    RequestState request;
    BuildRequestState(*this, request);
    StateDump dump(TakeDumpRequest(*this, downsample), RequireParametersManager());
    const FrameCapture capture(*this, device, downsample);

    // Declared before everything that points into the layers it checks out, so destroyed after.
    ClipCheckoutCacheAE cache;
    // The clip info and the provider share the cache, so each layer is checked out once per
    // render.
    const ParametersManagerBase& manager = RequireParametersManager();
    ClipInfoGetterFromClipDataAE clipInfo(manager, cache);
    ClipContentProviderFromClipDataAE provider(manager, cache);
    ClipsTextures& clipsTextures = GetClipsTextures(device);
    // UpdateRequests then fills in frames, empty flags and rectangles, as CheckoutRequest does at
    // pre-render.
    std::vector<InputClipRequest> requests =
        GetInputClipRequests(request.mPreDraw, clipInfo, glm::vec2(downsample));
    clipsTextures.UpdateRequests(requests, clipInfo);
    GatheredClips clips;
    GatherInputClips(clips, provider, requests, &dump);
    DrawInfo drawInfo;
    FillDrawInfo(drawInfo, request, clips);
    MakeInputTextures(drawInfo.mInputTextures, request.mPreDraw, clipsTextures, provider, requests, &dump);

    OutputDataAE output;
    output.Init();
    const ImageInfo outputImage = output.GetImageInfo();
    // Here the full size comes straight from the current in-data, since there is no pre-render
    // step.
    SetOutputInfo(drawInfo.mOutputInfo, inData.width, inData.height, downsample, outputImage);
    dump.DumpState(drawInfo, request.mState, outputImage, requests);
    DrawTiledToOutput(device, drawInfo, outputImage);
}

} // namespace ko
