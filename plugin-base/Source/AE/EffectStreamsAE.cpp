#include "AE/EffectStreamsAE.h"

#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Stream.h>
#include <PluginBase/AE/AEGP/Suites.h>

#include <Host/HostValues.h>

namespace ko {
namespace {

// Runs use on the stream of the effect's parameter at hostIndex; the stream and the effect are
// given back when it returns.
template <typename Use>
auto WithEffectStream(int32_t hostIndex, Use use)
{
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(hostIndex);
    return use(stream);
}

} // namespace

bool IsEffectStreamHidden(int32_t hostIndex)
{
    return WithEffectStream(hostIndex, [](AEGP::Stream& stream) {
        return (stream.GetDynamicStreamFlags() & AEGP_DynStreamFlag_HIDDEN) != 0;
    });
}

void SetEffectStreamHidden(int32_t hostIndex, bool hidden)
{
    WithEffectStream(hostIndex, [hidden](AEGP::Stream& stream) {
        stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, hidden);
    });
}

std::string GetEffectStreamName(int32_t hostIndex)
{
    return WithEffectStream(hostIndex, [](AEGP::Stream& stream) { return stream.GetStreamName(); });
}

void SetEffectStreamName(int32_t hostIndex, const std::string& name)
{
    WithEffectStream(hostIndex, [&name](AEGP::Stream& stream) { stream.SetStreamName(name); });
}

} // namespace ko
