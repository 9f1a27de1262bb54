#include <PluginBase/Parameters/Custom/AE/TextParameterEventAE.h>

namespace ko {

// Text panels keep their text in host storage, which is not reached yet: every event goes on to
// the on-screen controls.
bool HandleTextParameterEvent(PF_ParamDef** /*params*/, PF_EventExtra& /*extra*/)
{
    return false;
}

} // namespace ko
