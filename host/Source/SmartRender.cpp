/*
 * Drives an effect through the two-pass smart render for one frame. PreRender sends
 * PF_Cmd_SMART_PRE_RENDER with the requested rectangle. Render then makes an output world the size
 * of the pre-render's result_rect and sends PF_Cmd_SMART_RENDER. During each send the thread-local
 * tFrame points at the frame, so the plain C callbacks in FrameThunks can find it to record layer
 * checkouts, hand out layer and output worlds, and log misuse. Those callbacks and the accessor
 * methods share the frame's lists and counters under mMutex. End frees the effect's pre-render
 * data, and Audit sums up what went wrong.
 */
#include <GlimmerholdHost/SmartRender.h>

#include <GlimmerholdHost/EffectHost.h>

#include <Host/HostValues.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace host {
namespace {

// The frame whose command the calling thread is sending.
thread_local SmartRenderFrame* tFrame = nullptr;

// Returns the overlap of two rectangles, or {0, 0, 0, 0} when they do not overlap or only touch.
// For a = {0, 0, 100, 100} and b = {50, 20, 200, 80} the result is {50, 20, 100, 80}; for b =
// {100, 0, 200, 50} right equals left, so the zero rectangle comes back.
PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b)
{
    const PF_LRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom)};
    if (result.right <= result.left || result.bottom <= result.top) {
        return {0, 0, 0, 0};
    }
    return result;
}

} // namespace

// The pre-render and smart-render callbacks, each for the frame of the calling thread; called
// outside a frame's command they fail.
struct FrameThunks {
    using Lock = std::lock_guard<std::mutex>;


    // Records a pre-render checkout of layer parameter index at whatTime under the effect's
    // checkoutId and answers with the layer's bounds. The fault hook runs first, so a test can
    // force any error, and the bounds are fetched before the lock is taken. An id already recorded
    // in this frame is logged and refused. The result is zeroed, then filled: the stored rectangle
    // is the one requested, which CheckoutLayerPixels later passes to LayerWorld, and result_rect
    // is that request clipped to the bounds, so a request wholly outside the layer gets an empty
    // result.
    static PF_Err CheckoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* request,
                                A_long whatTime, A_long, A_u_long, PF_CheckoutResult* result)
    {
        if (!tFrame) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        SmartRenderFrame& frame = *tFrame;
        if (const PF_Err failure = frame.mHost->GetFaults().Call("cb.checkout_layer")) {
            return failure;
        }
        const PF_LRect bounds = frame.mLayers->LayerBounds(index, whatTime);
        Lock lock(frame.mMutex);
        const bool reused = std::any_of(frame.mLayerCheckouts.begin(), frame.mLayerCheckouts.end(),
                                        [&](const Layers::LayerCheckout& out) { return out.mId == checkoutId; });
        if (reused) {
            frame.Problem(fmt::format("checkout_layer with id {}, which is already checked out", checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        frame.mLayerCheckouts.push_back({checkoutId, index, whatTime, request->rect});
        *result = {};
        result->max_result_rect = bounds;
        result->result_rect = Intersect(request->rect, bounds);
        // The reference size is the whole layer whatever part was requested; for example, bounds
        // {0, 0, 640, 480} give 640 by 480.
        result->ref_width = bounds.right - bounds.left;
        result->ref_height = bounds.bottom - bounds.top;
        result->par = {1, 1};
        return PF_Err_NONE;
    }

    // Hands out the pixels of a layer that this frame's pre-render checked out. *pixels is nulled
    // before anything else, so every failing path leaves the effect holding null. An id the
    // pre-render never recorded, or one whose pixels are out and not yet checked in, is logged and
    // refused. Once checked in, the same id can be checked out again.
    static PF_Err CheckoutLayerPixels(PF_ProgPtr, A_long checkoutId, PF_EffectWorld** pixels)
    {
        *pixels = nullptr;
        if (!tFrame) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        SmartRenderFrame& frame = *tFrame;
        if (const PF_Err failure = frame.mHost->GetFaults().Call("cb.checkout_layer_pixels")) {
            return failure;
        }
        Layers::LayerCheckout checkout{};
        {
            Lock lock(frame.mMutex);
            const auto found = std::find_if(frame.mLayerCheckouts.begin(), frame.mLayerCheckouts.end(),
                                            [&](const Layers::LayerCheckout& out) { return out.mId == checkoutId; });
            if (found == frame.mLayerCheckouts.end()) {
                frame.Problem(fmt::format("checkout_layer_pixels of id {}, which the pre-render did not check out",
                                          checkoutId));
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            if (frame.mPixelsOut.count(checkoutId) != 0) {
                frame.Problem(fmt::format("checkout_layer_pixels of id {}, whose pixels are already out", checkoutId));
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            // The checkout is copied and the lock dropped before LayerWorld runs, so the mutex is
            // not held while the world is built; the lock is taken again only to record the
            // result.
            checkout = *found;
        }
        World& world = frame.mLayers->LayerWorld(checkout.mIndex, checkout.mTime, &checkout.mRect);
        Lock lock(frame.mMutex);
        // The world stays owned by mLayers. mPixelsOut keeps only its address, so that
        // CheckinLayerPixels can poison it and Audit can list ids never returned.
        frame.mPixelsOut[checkoutId] = &world;
        ++frame.mPixelCheckouts;
        *pixels = world.Get();
        return PF_Err_NONE;
    }

    // The fault result is taken first, but the bookkeeping runs regardless and that result is what
    // the effect gets back. An id whose pixels are not out, including a second check-in of the
    // same id, is logged and refused.
    static PF_Err CheckinLayerPixels(PF_ProgPtr, A_long checkoutId)
    {
        if (!tFrame) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        SmartRenderFrame& frame = *tFrame;
        // A refused check-in still takes the pixels back: the answer is all that fails.
        const PF_Err failure = frame.mHost->GetFaults().Call("cb.checkin_layer_pixels");
        Lock lock(frame.mMutex);
        const auto out = frame.mPixelsOut.find(checkoutId);
        if (out == frame.mPixelsOut.end()) {
            frame.Problem(fmt::format("checkin_layer_pixels of id {}, whose pixels are not out", checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Overwrites the pixel bytes but not the row padding, so an effect that keeps reading the
        // buffer after check-in sees a fill pattern instead of the layer.
        out->second->Poison();
        frame.mPixelsOut.erase(out);
        ++frame.mPixelCheckins;
        return failure;
    }

    // Gives the effect the output world that Render set. While mOutput is null the call is logged
    // and refused. Repeated calls return the same world, and each one adds to mOutputCheckouts,
    // which has no check-in counterpart.
    static PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output)
    {
        *output = nullptr;
        if (!tFrame) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        SmartRenderFrame& frame = *tFrame;
        if (const PF_Err failure = frame.mHost->GetFaults().Call("cb.checkout_output")) {
            return failure;
        }
        Lock lock(frame.mMutex);
        if (!frame.mOutput) {
            frame.Problem("checkout_output outside a smart render");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        ++frame.mOutputCheckouts;
        *output = frame.mOutput->Get();
        return PF_Err_NONE;
    }
};

namespace {

// The tables hold only the static thunks, so all frames share them, and each thunk finds its frame
// through tFrame.
PF_PreRenderCallbacks kPreRenderCallbacks{&FrameThunks::CheckoutLayer};
PF_SmartRenderCallbacks kSmartRenderCallbacks{&FrameThunks::CheckoutLayerPixels, &FrameThunks::CheckinLayerPixels,
                                              &FrameThunks::CheckoutOutput};

} // namespace

SmartRenderFrame::SmartRenderFrame(EffectHost& host, Layers& layers)
    : mHost(&host)
    , mLayers(&layers)
{
}

SmartRenderFrame::~SmartRenderFrame()
{
    End();
}

// Points tFrame at this frame for the length of the host call, then restores whatever was there. A
// command sent while another frame's command is in progress on the same thread therefore hands
// later callbacks back to the outer frame.
PF_Err SmartRenderFrame::Send(PF_Cmd cmd, void* extra)
{
    SmartRenderFrame* const outer = std::exchange(tFrame, this);
    const PF_Err result = mHost->Send(cmd, extra);
    tFrame = outer;
    return result;
}

// End frees whatever data the previous pre-render left. The input, output and extra are rebuilt in
// members because the effect receives pointers into them and Render later reads the output.
PF_Err SmartRenderFrame::PreRender(const PF_LRect& request)
{
    End();
    mPreRenderInput = {};
    mPreRenderInput.output_request.rect = request;
    mPreRenderInput.output_request.channel_mask = 15;
    // Gives bits per channel from four channels per pixel: the 4-byte PF_Pixel gives 8, the 8-byte
    // PF_Pixel16 gives 16 and the 16-byte PF_PixelFloat gives 32.
    mPreRenderInput.bitdepth = static_cast<A_short>(8 * PixelBytes(mLayers->GetDepth()) / 4);
    mPreRenderOutput = {};
    mPreRenderExtra = {&mPreRenderInput, &mPreRenderOutput, &kPreRenderCallbacks};
    return Send(PF_Cmd_SMART_PRE_RENDER, &mPreRenderExtra);
}

// Must follow PreRender, because it sizes the output from the pre-render's result_rect and passes
// on its output_request, bitdepth and pre_render_data. A result_rect of {10, 20, 110, 70} gives a
// 100 by 50 world whose origin is (10, 20).
PF_Err SmartRenderFrame::Render()
{
    const PF_LRect rect = mPreRenderOutput.result_rect;
    {
        // mOutput is set under the lock because CheckoutOutput reads it under the same lock. Keep
        // takes the unique_ptr, so mLayers owns the world from here on.
        std::lock_guard lock(mMutex);
        mOutput = &mLayers->Keep(std::make_unique<World>(rect.right - rect.left, rect.bottom - rect.top,
                                                          mLayers->GetDepth(), rect.left, rect.top));
    }
    mSmartRenderInput = {};
    mSmartRenderInput.output_request = mPreRenderInput.output_request;
    mSmartRenderInput.bitdepth = mPreRenderInput.bitdepth;
    // Only the pointer is passed on, so End, not the smart render, still frees this data.
    mSmartRenderInput.pre_render_data = mPreRenderOutput.pre_render_data;
    mSmartRenderExtra = {&mSmartRenderInput, &kSmartRenderCallbacks};
    return Send(PF_Cmd_SMART_RENDER, &mSmartRenderExtra);
}

// Calls the effect's delete function only when both the data and the function are set, then clears
// both. A later End, from PreRender or from the destructor, therefore frees nothing twice.
void SmartRenderFrame::End()
{
    if (mPreRenderOutput.pre_render_data && mPreRenderOutput.delete_pre_render_data_func) {
        mPreRenderOutput.delete_pre_render_data_func(mPreRenderOutput.pre_render_data);
    }
    mPreRenderOutput.pre_render_data = nullptr;
    mPreRenderOutput.delete_pre_render_data_func = nullptr;
}

// Each accessor takes the lock and returns a copy or a count, so it can be read while a command is
// in progress.
std::vector<Layers::LayerCheckout> SmartRenderFrame::LayerCheckouts() const
{
    std::lock_guard lock(mMutex);
    return mLayerCheckouts;
}

int SmartRenderFrame::PixelCheckoutCount() const
{
    std::lock_guard lock(mMutex);
    return mPixelCheckouts;
}

int SmartRenderFrame::PixelCheckinCount() const
{
    std::lock_guard lock(mMutex);
    return mPixelCheckins;
}

int SmartRenderFrame::OutputCheckoutCount() const
{
    std::lock_guard lock(mMutex);
    return mOutputCheckouts;
}

// Combines the logged problems with one finding per checkout id whose pixels were never checked
// in. If an output world exists, it adds one more finding when that world's row padding no longer
// holds its guard bytes, which means something wrote past a row's width.
std::vector<std::string> SmartRenderFrame::Audit() const
{
    std::lock_guard lock(mMutex);
    std::vector<std::string> findings = mProblems;
    for (const auto& [id, world] : mPixelsOut) {
        findings.push_back(fmt::format("Pixels of checkout id {} are still out", id));
    }
    if (mOutput && !mOutput->Guarded()) {
        findings.push_back("The output world's row padding was overwritten");
    }
    return findings;
}

// Takes no lock: every caller in FrameThunks already holds mMutex, and locking again here would
// deadlock on the non-recursive std::mutex.
void SmartRenderFrame::Problem(std::string text)
{
    mProblems.push_back(std::move(text));
}

} // namespace host
