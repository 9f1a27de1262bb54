#include <PluginBase/Parameters/Custom/CustomInteracts.h>

namespace ko {

RampInteract::RampInteract(int32_t position, int32_t showControlIndex)
    : mPosition(position)
    , mShowControlIndex(showControlIndex)
{
}

GradientInteract::GradientInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex, bool usePicker)
    : mPosition(position)
    , mColorIndex(colorIndex)
    , mShowControlIndex(showControlIndex)
    , mUsePicker(usePicker)
{
}

GradientColorSpaceInteract::GradientColorSpaceInteract(int32_t position, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker)
    : GradientInteract(position, colorIndex, showControlIndex, usePicker)
    , mColorSpaceIndex(colorSpaceIndex)
    , mHueInterpolationIndex(hueInterpolationIndex)
{
}

VectorPath2DInteract::VectorPath2DInteract(int32_t position)
    : mPosition(position)
{
}

OwningPtr<InteractBase> MakeRampInteract(int32_t position, int32_t showControlIndex)
{
    return MakeOwningAs<InteractBase, RampInteract>(position, showControlIndex);
}

OwningPtr<InteractBase> MakeGradientInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientInteract>(position, colorIndex, showControlIndex, usePicker);
}

OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t position, int32_t colorIndex, int32_t showControlIndex,
                                                       int32_t colorSpaceIndex, int32_t hueInterpolationIndex,
                                                       bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientColorSpaceInteract>(position, colorIndex, showControlIndex,
                                                                  colorSpaceIndex, hueInterpolationIndex, usePicker);
}

OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t position)
{
    return MakeOwningAs<InteractBase, VectorPath2DInteract>(position);
}

} // namespace ko
