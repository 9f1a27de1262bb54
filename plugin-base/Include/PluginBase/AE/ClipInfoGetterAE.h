#pragma once

#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <Host/EffectRecords.h>

#include <cstdint>

namespace ko {

class ClipCheckoutCacheAE;

// Layer extents during SMART_PRE_RENDER: every query is a new checkout_layer with an empty request
// (only the extent is wanted) under the next id of the caller's counter, which the pre-render's
// own check-outs share. Nothing is cached.
class ClipInfoGetterAE : public ClipInfoGetter, public ParameterDescriptionGetter {
public:
    ClipInfoGetterAE(const ParametersManagerBase& manager, PF_PreRenderExtra* extra, int32_t* requestId);

    bool HasRect(int32_t position) override;
    ClipRect GetRect(int32_t position) override;
    bool HasSourceRect() override;
    ClipRect GetSourceRect() override;

private:
    PF_PreRenderExtra* mExtra;
    int32_t* mRequestId;
};

// Layer extents during RENDER, from the layers checked out into a clip checkout cache at the current
// time.
class ClipInfoGetterFromClipDataAE : public ClipInfoGetter, public ParameterDescriptionGetter {
public:
    ClipInfoGetterFromClipDataAE(const ParametersManagerBase& manager, ClipCheckoutCacheAE& cache);

    // The layer has pixels (a parameter without a layer has none).
    bool HasRect(int32_t position) override;
    ClipRect GetRect(int32_t position) override;
    bool HasSourceRect() override;
    ClipRect GetSourceRect() override;

private:
    const PF_EffectWorld& GetWorld(int32_t position);

    ClipCheckoutCacheAE* mCache;
};

} // namespace ko
