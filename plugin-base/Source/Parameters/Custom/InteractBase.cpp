/*
 * Holds the hit-test and show-checkbox helpers that interacts share.
 */
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

namespace ko {

bool IsInsideRect(const InteractDrawInfo& info, float x, float y)
{
    // Edges count as inside: with left 10 and width 20, both x = 10 and x = 30 hit.
    return info.mLeft <= x && x <= info.mLeft + info.mWidth && info.mTop <= y && y <= info.mTop + info.mHeight;
}

bool IsShownByCheckbox(int32_t showControlIndex, int32_t areaKind, const ParameterCurrentValueGetter& getter)
{
    const bool inEffectPanel = areaKind == static_cast<int32_t>(InteractAreaKind::ControlArea) ||
                               areaKind == static_cast<int32_t>(InteractAreaKind::TitleArea);
    // The checkbox only gates the control and title areas, and only when it is a parameter the
    // host shows; in every other case the interact is shown.
    if (!inEffectPanel || showControlIndex == -1 || getter.GetDescription(showControlIndex).hostIndex == -1) {
        return true;
    }
    return getter.GetBool(showControlIndex);
}

} // namespace ko
