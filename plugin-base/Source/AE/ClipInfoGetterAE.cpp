/*
 * Provides the rectangle of each input clip in one of two ways. The pre-render getter asks the
 * host to check out the layer with an empty request rectangle and reads back the largest result
 * rectangle. Each of those checkouts uses the next id from a counter it shares with its caller.
 * The clip-data getter reads rectangles from parameter worlds checked out through a
 * ClipCheckoutCacheAE at the current time.
 */
#include <PluginBase/AE/ClipInfoGetterAE.h>

#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

namespace ko {
namespace {

bool IsAtLeastOnePixel(const ClipRect& rect)
{
    // A rectangle counts only when it is at least one pixel wide and one pixel high.
    return rect.width >= 1 && rect.height >= 1;
}

ClipRect ToClipRect(const PF_LRect& rect)
{
    // Turns edges into origin and size: left 10 and right 110 give a width of 100.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

ClipInfoGetterAE::ClipInfoGetterAE(const ParametersManagerBase& manager, PF_PreRenderExtra* extra, int32_t* requestId)
    : ParameterDescriptionGetter(manager)
    , mExtra(extra)
    , mRequestId(requestId)
{
}

bool ClipInfoGetterAE::HasRect(int32_t position)
{
    return IsAtLeastOnePixel(GetRect(position));
}

ClipRect ClipInfoGetterAE::GetRect(int32_t position)
{
    const ParameterDescription& desc = GetDescription(position);
    const PF_InData* in_data = InData();
    // The request copies the output request but carries an empty rectangle, and only
    // max_result_rect is read from the result.
    PF_RenderRequest req = mExtra->input->output_request;
    req.rect = {0, 0, 0, 0};
    PF_CheckoutResult result{};
    if (const PF_Err err = mExtra->cb->checkout_layer(in_data->effect_ref, desc.hostIndex,
                                                      static_cast<A_long>(*mRequestId), &req, in_data->current_time,
                                                      in_data->time_step, in_data->time_scale, &result)) {
        KO_THROW(err, "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, desc.mParameterIndex, "
                      "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                      "in_data->time_scale, &result)");
    }
    // The id is advanced only after a successful checkout, so ids stay unique across all getters
    // that share the counter.
    ++*mRequestId;
    return ToClipRect(result.max_result_rect);
}

bool ClipInfoGetterAE::HasSourceRect()
{
    return IsAtLeastOnePixel(GetSourceRect());
}

ClipRect ClipInfoGetterAE::GetSourceRect()
{
    const PF_InData* in_data = InData();
    PF_RenderRequest req = mExtra->input->output_request;
    req.rect = {0, 0, 0, 0};
    PF_CheckoutResult result{};
    // Host layer index 0 is the effect's own input layer.
    if (const PF_Err err = mExtra->cb->checkout_layer(in_data->effect_ref, 0, static_cast<A_long>(*mRequestId), &req,
                                                      in_data->current_time, in_data->time_step,
                                                      in_data->time_scale, &result)) {
        KO_THROW(err, "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, 0, "
                      "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                      "in_data->time_scale, &result)");
    }
    ++*mRequestId;
    return ToClipRect(result.max_result_rect);
}

ClipInfoGetterFromClipDataAE::ClipInfoGetterFromClipDataAE(const ParametersManagerBase& manager,
                                                           ClipCheckoutCacheAE& cache)
    : ParameterDescriptionGetter(manager)
    , mCache(&cache)
{
}

bool ClipInfoGetterFromClipDataAE::HasRect(int32_t position)
{
    // True when the checked-out world has pixel data, whatever its size.
    return GetWorld(position).data != nullptr;
}

ClipRect ClipInfoGetterFromClipDataAE::GetRect(int32_t position)
{
    const ImageInfo image = GetImageInfoByEffectWorldAE(GetWorld(position));
    return {image.mOffsetX, image.mOffsetY, image.mWidth, image.mHeight};
}

bool ClipInfoGetterFromClipDataAE::HasSourceRect()
{
    return IsAtLeastOnePixel(GetSourceRect());
}

ClipRect ClipInfoGetterFromClipDataAE::GetSourceRect()
{
    // The source is the clip at position 0 of the parameter list.
    return GetRect(0);
}

const PF_EffectWorld& ClipInfoGetterFromClipDataAE::GetWorld(int32_t position)
{
    const ParameterDescription& desc = GetDescription(position);
    // Always checks out at the current time; the cache turns repeat calls into a single checkout.
    return ClipDataAE::Init(*mCache, desc.hostIndex, GetCurrentTime())->u.ld;
}

} // namespace ko
