#pragma once

#include <PluginBase/Parameters/Custom/InteractBase.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <vector>

namespace ko {

// Shows the content provider's image of its parameter in the effect panel's control area (the
// logo of a VersionInfo parameter, the picture of an ImagePreview); a click on it reports its
// parameter as changed.
class ImageInteract : public InteractBase {
public:
    ImageInteract(int32_t parameterIndex, int32_t showControlIndex, std::vector<int32_t> extraIndices);

    void ResetState() override { }
    // In the effect panel, the Checkbox at showControlIndex switches it, when there is one with a
    // host slot.
    bool IsEnabled(int32_t areaKind, const ParameterCurrentValueGetter& getter) const override;
    // Fills the area with the panel background and draws the image for that background at its
    // top-left corner.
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
    // Its own position, then the extra ones.
    std::vector<int32_t> GetParameterIndices() const override;

private:
    int32_t mParameterIndex;
    int32_t mShowControlIndex;
    std::vector<int32_t> mExtraIndices;
};

// Interact info whose factory makes an ImageInteract for a position, with a width by height panel
// that does not draw on the composition.
ParameterInteractInfo MakeImageInteractFactory(int32_t showControlIndex, int32_t width, int32_t height,
                                               std::vector<int32_t> extraIndices);

} // namespace ko
