#pragma once

#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>
#include <vector>

namespace ko {

// A key drag of a gradient bar.
struct GradientKeyDrag {
    bool mDragging = false;
    // The dragged key's index in position order; -1 while it is dragged off below the bar.
    int32_t mActiveKey = -1;
    // Marker centre minus pointer x at the click, in pixels.
    float mGrabOffset = 0.0f;
    // The dragged key's type and linear colour, with which it is put back at every step.
    int32_t mSavedKeyType = 0;
    float mSavedKeyColor[3]{};
};

// Edits a "Gradient" value in the effect panel's control area: a colour bar with a marker per key
// underneath. Keys are dragged along the bar, dragged off below it to remove them, added by a
// double click on the bar and change type with a ctrl-click. Their colours are edited with the
// host's colour picker (a double click on a key) or, on hosts without one, through a companion
// Color parameter that shows the key selected by a click.
class GradientInteract : public InteractBase {
public:
    GradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex, bool usePicker);

    // Ends a drag.
    void ResetState() override;
    // In the effect panel, the Checkbox at showControlIndex switches it, when there is one with a
    // host slot.
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) override;
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                 const InteractEventInfo& info, int32_t clickCount) override;
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                const InteractEventInfo& info) override;
    // The colour, then the switch.
    std::vector<int32_t> GetParameterIndices() const override;

private:
    int32_t mParameterIndex;
    // The companion Color that shows the selected key where the host has no colour picker.
    int32_t mColorIndex;
    int32_t mShowControlIndex;
    // Keys are recoloured through the host's colour picker.
    bool mUsePicker;
    GradientKeyDrag mDrag;
};

// The same control for a "GradientColorSpace" value, which it samples in the colour space and hue
// mode of two popups. A value in interpolation mode is turned into plain keys before it changes.
class GradientColorSpaceInteract : public InteractBase {
public:
    GradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                               int32_t colorSpaceIndex, int32_t hueInterpolationIndex, bool usePicker);

    void ResetState() override;
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    void Draw(InteractResult& result, const ParameterCurrentValueGetter& getter, const InteractDrawInfo& info,
              ui::Graphics& graphics) override;
    void OnClick(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                 const InteractEventInfo& info, int32_t clickCount) override;
    void OnMouseMove(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnMouseExit(InteractResult& result, const ParameterCurrentValueGetter& getter,
                     const ParameterValueSetter& setter, const InteractEventInfo& info) override;
    void OnDrag(InteractResult& result, const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                const InteractEventInfo& info) override;
    // The colour, the switch, the colour-space popup and the hue popup.
    std::vector<int32_t> GetParameterIndices() const override;

private:
    int32_t mParameterIndex;
    int32_t mColorIndex;
    int32_t mShowControlIndex;
    // The popups that choose the colour space and the hue interpolation.
    int32_t mColorSpaceIndex;
    int32_t mHueInterpolationIndex;
    bool mUsePicker;
    GradientKeyDrag mDrag;
};

} // namespace ko
