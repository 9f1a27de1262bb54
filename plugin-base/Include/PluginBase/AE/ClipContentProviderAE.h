#pragma once

#include <PluginBase/Parameters/ClipContentProvider.h>
#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <Host/EffectRecords.h>

#include <cstdint>
#include <vector>

namespace ko {

class ClipCheckoutCacheAE;

// Pixels of the layers the smart pre-render checked out: one checkout id per request and frame.
// Each image holds its pixels checked out until its deleter checks them in.
class ClipContentProviderFromRequestAE : public ClipContentProvider {
public:
    ClipContentProviderFromRequestAE(PF_SmartRenderExtra* extra, std::vector<std::vector<int32_t>> checkoutIds);

    // Throws std::out_of_range for a request or frame without an id and ko::Exception with the
    // host's code when the host cannot give the pixels.
    OwningPtr<ImageInfo> MakeContent(const InputClipRequest& request, int32_t requestIndex,
                                     int32_t frameIndex) override;

private:
    PF_ProgPtr mEffectRef;
    PF_SmartRenderExtra* mExtra;
    std::vector<std::vector<int32_t>> mCheckoutIds;
};

// Pixels of layers checked out into a clip checkout cache during RENDER. The images point into the
// cache's layers: use and release them before the cache goes.
class ClipContentProviderFromClipDataAE : public ClipContentProvider, public ParameterDescriptionGetter {
public:
    ClipContentProviderFromClipDataAE(const ParametersManagerBase& manager, ClipCheckoutCacheAE& cache);

    // Throws std::out_of_range for a parameter or frame outside their lists and ko::Exception with
    // the host's code when the host cannot check the layer out.
    OwningPtr<ImageInfo> MakeContent(const InputClipRequest& request, int32_t requestIndex,
                                     int32_t frameIndex) override;

private:
    ClipCheckoutCacheAE* mCache;
};

} // namespace ko
