#pragma once

#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>
#include <vector>

namespace ko {

// Edits a "Ramp" value in the effect panel's control area: a plot of the curve over [0, 1] x [0, 1]
// with a square per key. Keys are dragged, added by a double click on empty plot space and removed
// by a double click on them; a ctrl-click cycles the interpolation. The key under the pointer is
// drawn bold.
class RampInteract : public InteractBase {
public:
    RampInteract(int32_t parameterIndex, int32_t showControlIndex);

    // Ends a drag; the hovered key stays.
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
    std::vector<int32_t> GetParameterIndices() const override;

private:
    int32_t mParameterIndex;
    // The Checkbox that switches the control on.
    int32_t mShowControlIndex;
    // Index in position order of the key being dragged.
    int32_t mDraggedKey = -1;
    // Pixels from the pointer to the dragged key's square at the click.
    float mGrabOffsetX = 0.0f;
    float mGrabOffsetY = 0.0f;
    int32_t mHoveredKey = -1;
};

} // namespace ko
