#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>

namespace ko {

// The editor controls of the built-in custom parameter types, with the parameter positions they
// work with. A position of -1 names no parameter.

class RampInteract : public InteractBase {
public:
    RampInteract(int32_t position, int32_t showControlIndex);

    int32_t mPosition;
    // The Checkbox that switches the control on.
    int32_t mShowControlIndex;
};

class GradientInteract : public InteractBase {
public:
    GradientInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex, bool usePicker);

    int32_t mPosition;
    // The companion Color that shows the selected key where the host has no colour picker.
    int32_t mColorIndex;
    int32_t mShowControlIndex;
    // Keys are recoloured through the host's colour picker.
    bool mUsePicker;
};

class GradientColorSpaceInteract : public GradientInteract {
public:
    GradientColorSpaceInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex,
                               int32_t colorSpaceIndex, int32_t hueInterpolationIndex, bool usePicker);

    // The popups that choose the colour space and the hue interpolation.
    int32_t mColorSpaceIndex;
    int32_t mHueInterpolationIndex;
};

// Edits vector paths in the effect panel and on the composition.
class VectorPath2DInteract : public InteractBase {
public:
    explicit VectorPath2DInteract(int32_t position);

    int32_t mPosition;
};

OwningPtr<InteractBase> MakeRampInteract(int32_t position, int32_t showControlIndex);
OwningPtr<InteractBase> MakeGradientInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker);
OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex,
                                                       int32_t colorSpaceIndex, int32_t hueInterpolationIndex,
                                                       bool usePicker);
OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t position);

} // namespace ko
