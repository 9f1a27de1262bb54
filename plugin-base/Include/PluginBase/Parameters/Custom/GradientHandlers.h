#pragma once

#include <cstdint>

namespace ko {

class ParameterCurrentValueGetter;
class ParameterProperties;
class ParameterValueSetter;

// The companion Color parameter of a gradient, on hosts without a colour picker: it shows the
// colour of the gradient's selected key and recolours that key when it changes. A position of -1
// names no parameter: no Color to show or set, a Checkbox that counts as on, a popup at item 0.

// How a colour-space gradient is sampled, as its two popups choose it.
struct GradientColorChoice {
    int32_t colorSpace = 0; // a ColorInterpolationSpace
    int32_t hueMode = 0;    // a HueInterpolationMode
};

// Items 0 and 2 of the colour-space popup are Linear and LCh(uv), any other Oklab; items 1 to 3 of
// the hue popup are their hue modes, any other Shorter.
GradientColorChoice ReadGradientColorChoice(const ParameterCurrentValueGetter& getter, int32_t colorSpaceIndex,
                                            int32_t hueInterpolationIndex);

// Writes the companion Color's value into the selected key of the Gradient at index.
void SetSelectedGradientKeyColor(const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                                 int32_t index, int32_t colorIndex);
// The same for a GradientColorSpace, which is first turned into plain keys in its colour space.
void SetSelectedGradientColorSpaceKeyColor(const ParameterCurrentValueGetter& getter,
                                           const ParameterValueSetter& setter, int32_t index, int32_t colorIndex,
                                           int32_t colorSpaceIndex, int32_t hueInterpolationIndex);
// Shows the companion Color while the show Checkbox is on, enabled while a key is selected.
void UpdateGradientParametersUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                int32_t index, int32_t colorIndex, int32_t showControlIndex);
// Shows the colour-space popup and the show Checkbox with the gradient, the hue popup when the
// space is LCh(uv), and the companion Color as for a Gradient; parameters without a host slot are
// left alone.
void UpdateGradientColorSpaceParametersUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                          int32_t index, int32_t colorIndex, int32_t showControlIndex,
                                          int32_t colorSpaceIndex, int32_t hueInterpolationIndex);

} // namespace ko
