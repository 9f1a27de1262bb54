#pragma once

#include <PluginBase/Parameters/Custom/InteractBase.h>
#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <vector>

namespace ko {

class ParameterCurrentValueGetter;

// A control in the effect panel that shows the content provider's image of its parameter.
class ImageInteract : public InteractBase {
public:
    ImageInteract(int32_t position, int32_t showControlIndex, std::vector<int32_t> masterIndexes);

    int32_t GetPosition() const { return mPosition; }

    // On when no Checkbox switches it, when that Checkbox has no host slot, or when it is on.
    bool IsEnabled(const ParameterCurrentValueGetter& getter) const;

    // The parameters whose changes redraw the control: its own position, then the listed ones.
    std::vector<int32_t> GetDependentParameters() const;

private:
    int32_t mPosition;
    int32_t mShowControlIndex;
    std::vector<int32_t> mMasterIndexes;
};

// Interact info whose factory makes an ImageInteract for a position, with a width by height panel.
ParameterInteractInfo MakeImageInteractFactory(int32_t showControlIndex, int32_t width, int32_t height,
                                               std::vector<int32_t> masterIndexes);

} // namespace ko
