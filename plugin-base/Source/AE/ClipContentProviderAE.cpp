/*
 * Turns an input clip request into an ImageInfo in one of two ways. The smart-render provider
 * checks out layer pixels by a precomputed id for each request and frame, and the returned
 * pointer's deleter checks them back in. The clip-data provider reads worlds from parameter
 * checkouts held in a ClipCheckoutCacheAE, so those images depend on the cache, not on the
 * pointer. Both take the color space and the premultiplication override from the request.
 */
#include <PluginBase/AE/ClipContentProviderAE.h>

#include <PluginBase/AE/ClipDataAE.h>
#include <PluginBase/AE/ImageInfoUtilAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include "AE/ReleaseGuardAE.h"

namespace ko {
namespace {

// The image of a host world as the request wants it.
ImageInfo DescribeForRequest(const PF_EffectWorld& world, const InputClipRequest& request)
{
    ImageInfo image = GetImageInfoByEffectWorldAE(world);
    image.mColorSpace = request.mColorSpace;
    ApplyPremultiplicationOverride(request.mOverridePremulitplyAlpha, image);
    return image;
}

} // namespace

// checkoutIds is indexed first by request and then by frame, and it must match the ids checked out
// for this render.
ClipContentProviderFromRequestAE::ClipContentProviderFromRequestAE(PF_SmartRenderExtra* extra,
                                                                   std::vector<std::vector<int32_t>> checkoutIds)
    : mEffectRef(InData()->effect_ref)
    , mExtra(extra)
    , mCheckoutIds(std::move(checkoutIds))
{
}

OwningPtr<ImageInfo> ClipContentProviderFromRequestAE::MakeContent(const InputClipRequest& request,
                                                                   int32_t requestIndex, int32_t frameIndex)
{
    // Both lookups use at(), so an index outside the id table throws before any pixels are checked
    // out.
    const int32_t currentId = mCheckoutIds.at(static_cast<std::size_t>(requestIndex))
                                  .at(static_cast<std::size_t>(frameIndex));
    PF_EffectWorld* world = nullptr;
    if (const PF_Err err = mExtra->cb->checkout_layer_pixels(mEffectRef, currentId, &world)) {
        KO_THROW(err, "Failed to call mExtra->cb->checkout_layer_pixels(mEffectRef, currentId, &world)");
    }
    // The effect reference, the extra pointer and the id are captured by value, so checking in
    // does not depend on this provider still existing.
    auto checkin = [effectRef = mEffectRef, extra = mExtra, currentId] {
        ReleaseGuardedAE([&] { extra->cb->checkin_layer_pixels(effectRef, currentId); });
    };
    ImageInfo image;
    try {
        if (!world) {
            KO_FAIL("The host gave no pixels for checkout id {}", currentId);
        }
        image = DescribeForRequest(*world, request);
    } catch (...) {
        // Once pixels are checked out, any failure checks them in before the error is rethrown.
        checkin();
        throw;
    }
    // The image's deleter checks the pixels in and then frees the ImageInfo, so the pixels stay
    // checked out as long as the image lives.
    return OwningPtr<ImageInfo>(new ImageInfo(image), [checkin](void* object) {
        checkin();
        delete static_cast<ImageInfo*>(object);
    });
}

ClipContentProviderFromClipDataAE::ClipContentProviderFromClipDataAE(const ParametersManagerBase& manager,
                                                                     ClipCheckoutCacheAE& cache)
    : ParameterDescriptionGetter(manager)
    , mCache(&cache)
{
}

OwningPtr<ImageInfo> ClipContentProviderFromClipDataAE::MakeContent(const InputClipRequest& request, int32_t,
                                                                    int32_t frameIndex)
{
    const ParameterDescription& description = GetDescription(request.mIndex);
    const Time& time = request.mFrames.at(static_cast<std::size_t>(frameIndex));
    const PF_ParamDef* def = ClipDataAE::Init(*mCache, description.hostIndex, time);
    // The checkout belongs to the cache, so the returned image points into pixels that live only
    // as long as that cache entry.
    return MakeOwning<ImageInfo>(DescribeForRequest(def->u.ld, request));
}

} // namespace ko
