#pragma once

#include <PluginBase/AE/PluginBaseAE.h>
#include <PluginBase/OwningPtr.h>

namespace ko {

// The plug-in object's base class for the effect hosts: one per loaded plug-in, made by the
// effect's CreatePlugin and driven by the host binding, which calls exactly one command operation
// for each host command it serves.
class PluginBase : public PluginBaseAE {
};

} // namespace ko

// The plug-in object's factory, defined by the effect; called once per GLOBAL_SETUP.
ko::OwningPtr<ko::PluginBase> CreatePlugin();
