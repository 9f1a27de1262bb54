#pragma once

#include <PluginBase/OwningPtr.h>

namespace ko {

class JSContext;
class ParameterCurrentValueGetter;
class ParameterValueSetter;
class TextFileLoader;

// The plug-in object: one per loaded plug-in, made and driven by the host binding.
class PluginBase {
public:
    virtual ~PluginBase() = default;

    // A setter that writes the parameters of the current host call.
    virtual OwningPtr<ParameterValueSetter> MakeValueSetter() = 0;

    // The registry of the text files compiled into the plug-in; lives as long as the plug-in.
    virtual TextFileLoader& GetTextFileLoader() = 0;

    // Lets a plug-in add globals or native functions to the thread's script context before the
    // parameters are packed with getter.
    virtual void SetupPackScript(JSContext& /*script*/, const ParameterCurrentValueGetter& /*getter*/) { }
};

} // namespace ko
