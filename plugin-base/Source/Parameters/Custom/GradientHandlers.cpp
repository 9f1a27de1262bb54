/*
 * Reads a gradient parameter, recolours its selected key from a separate colour parameter, and
 * keeps that colour parameter's visibility and enabled state in step with the selection. Each
 * entry point takes parameter positions, and kNoParameter marks a control the caller does not
 * have; such cases return early or fall back to a default. ReadGradientColorChoice turns the
 * colour-space and hue popups into the pair that BakeInterpolation and sampling expect. The
 * colour-space setter bakes with that pair before it looks up the selected key. Edits reach the
 * parameter only through SetCustomValue, while the UI updaters only call Show and Enable.
 */
#include <PluginBase/Parameters/Custom/GradientHandlers.h>

#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <iterator>

namespace ko {
namespace {

// The key at the selected index in position order, or null.
GradientKey* FindKey(GradientKeys& keys, int32_t selected)
{
    // Negative or past-the-end selections, including the -1 that means no selection, give null.
    // The negative check comes before the unsigned cast so that -1 cannot wrap to a huge index.
    if (selected < 0 || static_cast<std::size_t>(selected) >= keys.size()) {
        return nullptr;
    }
    // Keys are ordered by position, so the index is found by stepping that many entries from the
    // start, which takes time linear in the index.
    return &std::next(keys.begin(), selected)->second;
}

// Position that callers pass for a control they do not have.
constexpr int32_t kNoParameter = -1;

bool HasHostSlot(const ParameterCurrentValueGetter& getter, int32_t position)
{
    // A host index of -1 marks a parameter the host has no slot for.
    return getter.GetDescription(position).hostIndex != -1;
}

void ShowIfDefined(const ParameterCurrentValueGetter& getter, ParameterProperties& properties, int32_t position,
                   bool visible)
{
    if (position == kNoParameter) {
        return;
    }
    const ParameterDescription& description = getter.GetDescription(position);
    // Parameters without a host slot are skipped, so Show is never called on them.
    if (description.hostIndex != -1) {
        properties.Show(description, visible);
    }
}

void ShowColor(const ParameterCurrentValueGetter& getter, ParameterProperties& properties, int32_t colorIndex,
               bool shown, int32_t selected)
{
    const ParameterDescription& color = getter.GetDescription(colorIndex);
    properties.Show(color, shown);
    // The colour is enabled only while a key is selected; when it is hidden, its enabled state is
    // left as it was.
    if (shown) {
        properties.Enable(color, selected != -1);
    }
}

int32_t PopupItem(const ParameterCurrentValueGetter& getter, int32_t position)
{
    // A missing popup reads as item 0, which the colour-space switch keeps and the hue switch
    // turns into Shorter.
    return position == kNoParameter ? 0 : getter.GetPopup(position);
}

} // namespace

GradientColorChoice ReadGradientColorChoice(const ParameterCurrentValueGetter& getter, int32_t colorSpaceIndex,
                                            int32_t hueInterpolationIndex)
{
    GradientColorChoice choice;
    // Items 0 and 2 pass through unchanged as the colour space; any other item, such as 1 or 5,
    // falls back to Oklab.
    switch (const int32_t item = PopupItem(getter, colorSpaceIndex)) {
    case 0:
    case 2:
        choice.colorSpace = item;
        break;
    default:
        choice.colorSpace = static_cast<int32_t>(ColorInterpolationSpace::Oklab);
        break;
    }
    // Items 1 to 3 pass through as the hue mode; item 0 and anything out of range become Shorter.
    switch (const int32_t item = PopupItem(getter, hueInterpolationIndex)) {
    case 1:
    case 2:
    case 3:
        choice.hueMode = item;
        break;
    default:
        choice.hueMode = static_cast<int32_t>(HueInterpolationMode::Shorter);
        break;
    }
    return choice;
}

void SetSelectedGradientKeyColor(const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                                 int32_t index, int32_t colorIndex)
{
    if (colorIndex == kNoParameter) {
        return;
    }
    const auto gradient = GetGradient(getter, index);
    // A missing selection or an index past the last key gives null, and nothing is written.
    GradientKey* key = FindKey(gradient->keys, GetSelectedKey(gradient->interactInfo));
    if (key == nullptr) {
        return;
    }
    key->color = getter.GetVec3Absolute(colorIndex);
    // The key is edited on the value read above and takes effect only once it is written back
    // here.
    SetCustomValue(setter, index, *gradient);
}

void SetSelectedGradientColorSpaceKeyColor(const ParameterCurrentValueGetter& getter,
                                           const ParameterValueSetter& setter, int32_t index, int32_t colorIndex,
                                           int32_t colorSpaceIndex, int32_t hueInterpolationIndex)
{
    if (colorIndex == kNoParameter) {
        return;
    }
    const auto gradient = GetGradientColorSpace(getter, index);
    const int32_t selected = GetSelectedKey(gradient->interactInfo);
    // Checked before baking, so nothing is baked or written when no key is selected.
    if (selected == -1) {
        return;
    }
    const GradientColorChoice choice = ReadGradientColorChoice(getter, colorSpaceIndex, hueInterpolationIndex);
    // Clicks pick the selected index from baked keys, so the same baking must happen before that
    // index is looked up here.
    gradient->BakeInterpolation(choice.colorSpace, choice.hueMode);
    GradientKey* key = FindKey(gradient->keys, selected);
    if (key == nullptr) {
        return;
    }
    key->color = getter.GetVec3Absolute(colorIndex);
    SetCustomValue(setter, index, *gradient);
}

void UpdateGradientParametersUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                int32_t index, int32_t colorIndex, int32_t showControlIndex)
{
    if (colorIndex == kNoParameter) {
        return;
    }
    // Without a show checkbox the colour is always shown; the gradient is only read when the
    // colour is shown.
    const bool shown = showControlIndex == kNoParameter || getter.GetBool(showControlIndex);
    const int32_t selected = shown ? GetSelectedKey(GetGradient(getter, index)->interactInfo) : -1;
    ShowColor(getter, properties, colorIndex, shown, selected);
}

void UpdateGradientColorSpaceParametersUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                          int32_t index, int32_t colorIndex, int32_t showControlIndex,
                                          int32_t colorSpaceIndex, int32_t hueInterpolationIndex)
{
    // The companion popups and the checkbox follow the gradient parameter's own visibility.
    const bool visible = properties.IsVisible(getter.GetDescription(index));
    ShowIfDefined(getter, properties, colorSpaceIndex, visible);
    ShowIfDefined(getter, properties, showControlIndex, visible);
    // The hue popup is shown only when the chosen colour space is LChUV.
    const bool lchuv = visible &&
        static_cast<ColorInterpolationSpace>(ReadGradientColorChoice(getter, colorSpaceIndex, hueInterpolationIndex)
                                                 .colorSpace) == ColorInterpolationSpace::LChUV;
    ShowIfDefined(getter, properties, hueInterpolationIndex, lchuv);
    // A colour parameter without a host slot is neither shown nor enabled.
    if (colorIndex == kNoParameter || !HasHostSlot(getter, colorIndex)) {
        return;
    }
    // A show checkbox without a host slot counts as unchecked, which hides the colour.
    const bool checked = showControlIndex == kNoParameter ||
        (HasHostSlot(getter, showControlIndex) && getter.GetBool(showControlIndex));
    const bool shown = visible && checked;
    const int32_t selected = shown ? GetSelectedKey(GetGradientColorSpace(getter, index)->interactInfo) : -1;
    ShowColor(getter, properties, colorIndex, shown, selected);
}

} // namespace ko
