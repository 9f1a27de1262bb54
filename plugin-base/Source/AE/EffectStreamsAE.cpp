#include "AE/EffectStreamsAE.h"

#include <PluginBase/Exception.h>

namespace ko {

bool IsEffectStreamHidden(int32_t)
{
    KO_FAIL("Effect streams are not available on this host yet");
}

void SetEffectStreamHidden(int32_t, bool)
{
    KO_FAIL("Effect streams are not available on this host yet");
}

std::string GetEffectStreamName(int32_t)
{
    KO_FAIL("Effect streams are not available on this host yet");
}

void SetEffectStreamName(int32_t, const std::string&)
{
    KO_FAIL("Effect streams are not available on this host yet");
}

} // namespace ko
