#pragma once

#include <PluginBase/OwningPtr.h>

namespace ko {

class ParameterValueSetter;

// The plug-in object: one per loaded plug-in, made and driven by the host binding.
class PluginBase {
public:
    virtual ~PluginBase() = default;

    // A setter that writes the parameters of the current host call.
    virtual OwningPtr<ParameterValueSetter> MakeValueSetter() = 0;
};

} // namespace ko
