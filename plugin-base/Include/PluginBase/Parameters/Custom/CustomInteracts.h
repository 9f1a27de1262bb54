#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/InteractBase.h>

#include <cstdint>

namespace ko {

// The editor controls of the built-in custom parameter types, with the parameter positions they
// work with (-1 names no parameter): RampInteract.h, GradientInteract.h, VectorPath2DInteract.h.
OwningPtr<InteractBase> MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex);
OwningPtr<InteractBase> MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                             bool usePicker);
OwningPtr<InteractBase> MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex,
                                                       int32_t showControlIndex, int32_t colorSpaceIndex,
                                                       int32_t hueInterpolationIndex, bool usePicker);
OwningPtr<InteractBase> MakeVectorPath2DInteract(int32_t parameterIndex);

} // namespace ko
