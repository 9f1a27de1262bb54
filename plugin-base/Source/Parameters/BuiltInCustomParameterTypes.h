#pragma once

#include <PluginBase/Parameters/ParameterTypes.h>

namespace ko {

class ParametersManagerBase;

// Registers "Ramp", "Gradient", "GradientColorSpace", "VectorPath2D" and "Text", in this order, with
// their controls, settings and handlers for host.
void RegisterBuiltInCustomParameterTypes(ParametersManagerBase& manager, HostApplication host);

} // namespace ko
