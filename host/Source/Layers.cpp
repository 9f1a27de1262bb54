/*
 * Serves layer images to an effect in two ways: through layer parameters checked out via the
 * host's parameter store, and through the pre-render and smart-render callbacks. Callers set an
 * image per parameter index, optionally per time. Each request builds a new World from the image,
 * and the World is kept for the life of this object with its pixel format recorded, so the world
 * suite can answer for it. A smart render goes PreRenderExtra, then the module's pre-render, then
 * SmartRenderExtra, then EndSmartRender. Like EffectHost, only one instance is reachable at a
 * time, through a global pointer.
 */
#include <GlimmerholdHost/Layers.h>

#include <GlimmerholdHost/EffectHost.h>

#include <Host/HostValues.h>
#include <Host/Suites.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace host {
namespace {

// The constructor claims this and the destructor clears it; the thunks find the Layers through it.
std::atomic<Layers*> gLayers{nullptr};

// Returns the overlap of two rectangles, or all zeros when there is none. For example, {0,0,10,10}
// and {5,5,20,20} give {5,5,10,10}, while rectangles that only touch at an edge give zeros.
PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b)
{
    PF_LRect result{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    if (result.right <= result.left || result.bottom <= result.top) {
        return {0, 0, 0, 0};
    }
    return result;
}

// Bounds in layer space: an image 4 wide with origin x 2 spans left 2 to right 6.
PF_LRect BoundsOf(const Image& image)
{
    return {image.mOriginX, image.mOriginY, image.mOriginX + image.mWidth, image.mOriginY + image.mHeight};
}

// The part of image inside rect (layer space), keeping its place.
Image Crop(const Image& image, const PF_LRect& rect)
{
    // rect must lie within the image's bounds. Each caller passes an intersection with them, and
    // pixels are read at the rectangle's offset from the image origin.
    Image cropped = Image::Filled(rect.right - rect.left, rect.bottom - rect.top, {});
    cropped.mOriginX = rect.left;
    cropped.mOriginY = rect.top;
    for (int y = 0; y < cropped.mHeight; ++y) {
        for (int x = 0; x < cropped.mWidth; ++x) {
            cropped.At(x, y) = image.At(rect.left - image.mOriginX + x, rect.top - image.mOriginY + y);
        }
    }
    return cropped;
}

bool IsEmpty(const PF_LRect& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

} // namespace

// The C functions of the world suite and the smart-render callbacks.
struct LayerThunks {
    using Lock = std::lock_guard<std::recursive_mutex>;

    // Only worlds whose addresses were recorded in mFormats are known: kept worlds, the
    // smart-render output, and the copy inside a checked-out layer parameter. Any other world is a
    // problem and a bad parameter.
    static PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format)
    {
        Layers& layers = Layers::Active();
        Lock lock(layers.mMutex);
        if (const PF_Err failure = layers.mHost->GetFaults().Call("PF World Suite.PF_GetPixelFormat")) {
            return failure;
        }
        const auto found = layers.mFormats.find(world);
        if (found == layers.mFormats.end()) {
            layers.Problem(fmt::format("Pixel format asked of a world the host did not make ({})", fmt::ptr(world)));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *format = found->second;
        return PF_Err_NONE;
    }

    // Each id must be unique among the current render's checkouts. The checkout is recorded before
    // the image is looked up, so a missing layer still counts and later yields an empty world.
    // Only the request's rect is used, and the result rectangles stay zero when there is no image.
    static PF_Err CheckoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* request,
                                A_long whatTime, A_long, A_u_long, PF_CheckoutResult* result)
    {
        Layers& layers = Layers::Active();
        Lock lock(layers.mMutex);
        if (const PF_Err failure = layers.mHost->GetFaults().Call("cb.checkout_layer")) {
            return failure;
        }
        const bool reused = std::any_of(layers.mLayerCheckouts.begin(), layers.mLayerCheckouts.end(),
                                        [&](const Layers::LayerCheckout& out) { return out.mId == checkoutId; });
        if (reused) {
            layers.Problem(fmt::format("checkout_layer with id {}, which is already checked out", checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        layers.mLayerCheckouts.push_back({checkoutId, index, whatTime, request->rect});
        *result = {};
        if (const Image* image = layers.FindLayer(index, whatTime)) {
            result->max_result_rect = BoundsOf(*image);
            result->result_rect = Intersect(request->rect, result->max_result_rect);
            result->ref_width = image->mWidth;
            result->ref_height = image->mHeight;
        }
        result->par = {1, 1};
        return PF_Err_NONE;
    }

    // Requires an id the pre-render checked out whose pixels are not already out. The world is
    // cropped to the rectangle requested at checkout time, and *pixels stays null on every
    // failure.
    static PF_Err CheckoutLayerPixels(PF_ProgPtr, A_long checkoutId, PF_EffectWorld** pixels)
    {
        Layers& layers = Layers::Active();
        Lock lock(layers.mMutex);
        *pixels = nullptr;
        if (const PF_Err failure = layers.mHost->GetFaults().Call("cb.checkout_layer_pixels")) {
            return failure;
        }
        const auto checkout = std::find_if(layers.mLayerCheckouts.begin(), layers.mLayerCheckouts.end(),
                                           [&](const Layers::LayerCheckout& out) { return out.mId == checkoutId; });
        if (checkout == layers.mLayerCheckouts.end()) {
            layers.Problem(fmt::format("checkout_layer_pixels of id {}, which the pre-render did not check out",
                                       checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (layers.mPixelsOut.count(checkoutId) != 0) {
            layers.Problem(fmt::format("checkout_layer_pixels of id {}, whose pixels are already out", checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        World& world = layers.MakeLayerWorld(checkout->mIndex, checkout->mTime, &checkout->mRect);
        layers.mPixelsOut[checkoutId] = &world;
        ++layers.mPixelCheckouts;
        *pixels = world.Get();
        return PF_Err_NONE;
    }

    static PF_Err CheckinLayerPixels(PF_ProgPtr, A_long checkoutId)
    {
        Layers& layers = Layers::Active();
        Lock lock(layers.mMutex);
        // A refused check-in still takes the pixels back: the answer is all that fails.
        const PF_Err failure = layers.mHost->GetFaults().Call("cb.checkin_layer_pixels");
        // The world stays in mWorlds; only its entry in mPixelsOut is dropped, so the same id can
        // have its pixels checked out again.
        const auto out = layers.mPixelsOut.find(checkoutId);
        if (out == layers.mPixelsOut.end()) {
            layers.Problem(fmt::format("checkin_layer_pixels of id {}, whose pixels are not out", checkoutId));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        out->second->Poison();
        layers.mPixelsOut.erase(out);
        return failure;
    }

    // Hands out the same output world on every call and counts the calls. Outside a smart render
    // there is no output world to give.
    static PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output)
    {
        Layers& layers = Layers::Active();
        Lock lock(layers.mMutex);
        *output = nullptr;
        if (const PF_Err failure = layers.mHost->GetFaults().Call("cb.checkout_output")) {
            return failure;
        }
        if (!layers.mOutput) {
            layers.Problem("checkout_output outside a smart render");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        ++layers.mOutputCheckouts;
        *output = layers.mOutput->Get();
        return PF_Err_NONE;
    }
};

namespace {

const PF_WorldSuite kWorldSuite{&LayerThunks::GetPixelFormat};
PF_PreRenderCallbacks kPreRenderCallbacks{&LayerThunks::CheckoutLayer};
PF_SmartRenderCallbacks kSmartRenderCallbacks{&LayerThunks::CheckoutLayerPixels, &LayerThunks::CheckinLayerPixels,
                                              &LayerThunks::CheckoutOutput};

} // namespace

// The parameter hooks decide per index. Indices never passed to SetLayer, SetLayerAt or SetNoLayer
// return false and fill in nothing. Any index that was set, even one with no image, becomes a
// layer parameter.
Layers::Layers(EffectHost& host)
    : mHost(&host)
{
    Layers* expected = nullptr;
    if (!gLayers.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one set of layers can serve a host at a time");
    }
    host.AddSuite(kPFWorldSuite2, &kWorldSuite);
    EffectHost::ParamCheckoutHooks hooks;
    hooks.mCheckout = [this](PF_ParamIndex index, const A_Time& time, PF_ParamDef& def) {
        std::lock_guard lock(mMutex);
        if (mLayerParams.count(index) == 0) {
            return false;
        }
        World& world = MakeLayerWorld(index, time.value, nullptr);
        def.param_type = PF_Param_LAYER;
        def.u.ld = *world.Get();
        // The effect asks about the layer through the definition's own copy of the world.
        mFormats[&def.u.ld] = world.GetPixelFormat();
        // Keyed by the definition's address, so check-in must pass the same PF_ParamDef that the
        // checkout filled.
        mParamsOut[&def] = {&world, time.value};
        ++mParamCheckouts;
        return true;
    };
    // Check-ins of definitions this object did not fill are ignored.
    hooks.mCheckin = [this](const PF_ParamDef& def) {
        std::lock_guard lock(mMutex);
        const auto out = mParamsOut.find(&def);
        if (out != mParamsOut.end()) {
            out->second.mWorld->Poison();
            mFormats.erase(&def.u.ld);
            mParamCheckinTimes.push_back(out->second.mTime);
            mParamsOut.erase(out);
        }
    };
    host.SetParamCheckoutHooks(std::move(hooks));
}

Layers::~Layers()
{
    // Runs first, so unreturned pixels are reported and pre-render data is freed. The hooks are
    // cleared before the global slot, so the host stops calling into this object.
    EndSmartRender();
    mHost->SetParamCheckoutHooks({});
    gLayers.store(nullptr);
}

Layers& Layers::Active()
{
    Layers* layers = gLayers.load();
    if (!layers) {
        throw std::logic_error("A layer callback was called with no layers serving the host");
    }
    return *layers;
}

// An image set for a specific time through SetLayerAt is found before this one.
void Layers::SetLayer(PF_ParamIndex index, Image image)
{
    std::lock_guard lock(mMutex);
    mLayers.insert_or_assign(index, std::move(image));
    mLayerParams.insert(index);
}

void Layers::SetLayerAt(PF_ParamIndex index, A_long time, Image image)
{
    std::lock_guard lock(mMutex);
    mLayersAtTime.insert_or_assign({index, time}, std::move(image));
    mLayerParams.insert(index);
}

// Removes only the timeless image. Images set for specific times remain, and the index still
// counts as a layer parameter.
void Layers::SetNoLayer(PF_ParamIndex index)
{
    std::lock_guard lock(mMutex);
    mLayers.erase(index);
    mLayerParams.insert(index);
}

// Every world is kept until this object goes away, so pointers handed to the module stay valid
// after check-in.
World& Layers::Keep(std::unique_ptr<World> world)
{
    std::lock_guard lock(mMutex);
    mFormats[world->Get()] = world->GetPixelFormat();
    mWorlds.push_back(std::move(world));
    return *mWorlds.back();
}

PF_LRect Layers::LayerBounds(PF_ParamIndex index, A_long time) const
{
    std::lock_guard lock(mMutex);
    const Image* image = FindLayer(index, time);
    return image ? BoundsOf(*image) : PF_LRect{0, 0, 0, 0};
}

World& Layers::LayerWorld(PF_ParamIndex index, A_long time, const PF_LRect* request)
{
    std::lock_guard lock(mMutex);
    return MakeLayerWorld(index, time, request);
}

// Ends any previous render first, so stale checkouts and pre-render data are not carried over. The
// returned pointer refers to members and is refilled by the next call.
PF_PreRenderExtra* Layers::PreRenderExtra(const PF_LRect& request)
{
    std::lock_guard lock(mMutex);
    EndSmartRender();
    mPreRenderInput = {};
    mPreRenderInput.output_request.rect = request;
    mPreRenderInput.output_request.channel_mask = 15;
    // Bits per channel, taken from the bytes of a four-channel pixel: for example, 8 bytes give 8
    // * 8 / 4 = 16.
    mPreRenderInput.bitdepth = static_cast<A_short>(8 * PixelBytes(mDepth) / 4);
    mPreRenderOutput = {};
    mPreRenderExtra = {&mPreRenderInput, &mPreRenderOutput, &kPreRenderCallbacks};
    return &mPreRenderExtra;
}

// The output is sized and placed at the rectangle the pre-render returned, so this call belongs
// after the pre-render command; a zero rectangle gives a zero-size output. Replacing mOutput drops
// the previous output world.
PF_SmartRenderExtra* Layers::SmartRenderExtra()
{
    std::lock_guard lock(mMutex);
    const PF_LRect rect = mPreRenderOutput.result_rect;
    mOutput = std::make_unique<World>(rect.right - rect.left, rect.bottom - rect.top, mDepth, rect.left, rect.top);
    mFormats[mOutput->Get()] = mOutput->GetPixelFormat();
    mSmartRenderInput = {};
    mSmartRenderInput.output_request = mPreRenderInput.output_request;
    mSmartRenderInput.bitdepth = mPreRenderInput.bitdepth;
    mSmartRenderInput.pre_render_data = mPreRenderOutput.pre_render_data;
    mSmartRenderExtra = {&mSmartRenderInput, &kSmartRenderCallbacks};
    return &mSmartRenderExtra;
}

// Pre-render data is deleted only when both the pointer and the function are set. Everything is
// then cleared, so a second call adds nothing. mOutput is left in place, so Audit still checks it.
void Layers::EndSmartRender()
{
    std::lock_guard lock(mMutex);
    if (mPreRenderOutput.pre_render_data && mPreRenderOutput.delete_pre_render_data_func) {
        mPreRenderOutput.delete_pre_render_data_func(mPreRenderOutput.pre_render_data);
    }
    mPreRenderOutput = {};
    for (const auto& [id, world] : mPixelsOut) {
        Problem(fmt::format("Pixels of checkout id {} were never checked in", id));
    }
    mPixelsOut.clear();
    mLayerCheckouts.clear();
    mPixelCheckouts = 0;
    mOutputCheckouts = 0;
}

std::vector<Layers::LayerCheckout> Layers::LayerCheckouts() const
{
    std::lock_guard lock(mMutex);
    return mLayerCheckouts;
}

int Layers::PixelCheckoutCount() const
{
    std::lock_guard lock(mMutex);
    return mPixelCheckouts;
}

int Layers::OutputCheckoutCount() const
{
    std::lock_guard lock(mMutex);
    return mOutputCheckouts;
}

int Layers::ParamCheckoutCount() const
{
    std::lock_guard lock(mMutex);
    return mParamCheckouts;
}

int Layers::ParamCheckinCount() const
{
    std::lock_guard lock(mMutex);
    return static_cast<int>(mParamCheckinTimes.size());
}

std::vector<A_long> Layers::ParamCheckinTimes() const
{
    std::lock_guard lock(mMutex);
    return mParamCheckinTimes;
}

// Reports, in order: recorded problems, pixels and parameters still out, then any kept world or
// output whose row padding was changed.
std::vector<std::string> Layers::Audit() const
{
    std::lock_guard lock(mMutex);
    std::vector<std::string> findings = mProblems;
    for (const auto& [id, world] : mPixelsOut) {
        findings.push_back(fmt::format("Pixels of checkout id {} are still out", id));
    }
    for (const auto& [def, world] : mParamsOut) {
        findings.push_back(fmt::format("Layer parameter checked out into {} is still out", fmt::ptr(def)));
    }
    for (const auto& world : mWorlds) {
        if (!world->Guarded()) {
            findings.push_back(fmt::format("A world's row padding was overwritten ({})", fmt::ptr(world->Get())));
        }
    }
    if (mOutput && !mOutput->Guarded()) {
        findings.push_back("The output world's row padding was overwritten");
    }
    return findings;
}

// Looks for the time-specific image first, then the timeless one, and returns null when neither
// exists.
const Image* Layers::FindLayer(PF_ParamIndex index, A_long time) const
{
    if (const auto atTime = mLayersAtTime.find({index, time}); atTime != mLayersAtTime.end()) {
        return &atTime->second;
    }
    const auto always = mLayers.find(index);
    return always == mLayers.end() ? nullptr : &always->second;
}

// No image, or an empty overlap with the request, gives a default-constructed world. Without a
// request the whole image is used; otherwise only the part inside the request.
World& Layers::MakeLayerWorld(PF_ParamIndex index, A_long time, const PF_LRect* request)
{
    const Image* image = FindLayer(index, time);
    if (!image) {
        return Keep(std::make_unique<World>());
    }
    if (!request) {
        return Keep(std::make_unique<World>(*image, mDepth));
    }
    const PF_LRect rect = Intersect(*request, BoundsOf(*image));
    if (IsEmpty(rect)) {
        return Keep(std::make_unique<World>());
    }
    return Keep(std::make_unique<World>(Crop(*image, rect), mDepth));
}

// These problems are kept apart from the host's list, and Audit returns them first.
void Layers::Problem(std::string text)
{
    mProblems.push_back(std::move(text));
}

} // namespace host
