#pragma once

#include <cstdint>

namespace ko {

class ParameterCurrentValueGetter;
class ParameterProperties;
class ParameterValueSetter;

// The companion Color parameter of a gradient, on hosts without a colour picker: it shows the
// colour of the gradient's selected key and recolours that key when it changes.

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
