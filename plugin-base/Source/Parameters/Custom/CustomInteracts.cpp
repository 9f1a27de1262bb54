/*
 * Factory functions that each build one concrete interact and return it as an owning InteractBase
 * pointer, forwarding every argument unchanged to the constructor. Callers get an interact through
 * these without including the concrete interact headers.
 */
#include <PluginBase/Parameters/Custom/CustomInteracts.h>

#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>

namespace ko {

OwningPtr<InteractBase> MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex)
{
    return MakeOwningAs<InteractBase, RampInteract>(parameterIndex, showControlIndex);
}

OwningPtr<InteractBase> MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientInteract>(parameterIndex, colorIndex, showControlIndex, usePicker);
}

// Same as the gradient interact, plus the indices of the colour-space and hue-interpolation
// parameters, which only this variant receives.
OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker)
{
    return MakeOwningAs<InteractBase, GradientColorSpaceInteract>(parameterIndex, colorIndex, showControlIndex,
                                                                  colorSpaceIndex, hueInterpolationIndex, usePicker);
}

OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t parameterIndex)
{
    return MakeOwningAs<InteractBase, VectorPath2DInteract>(parameterIndex);
}

} // namespace ko
