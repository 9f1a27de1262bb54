#include <PluginBase/HostBinding.h>

namespace ko {
namespace {

// Constant-initialised, so that a binding installed by another library's static initialiser is
// never overwritten by this one's.
constinit const HostBinding* gHostBinding = nullptr;

} // namespace

void SetHostBinding(const HostBinding* binding) noexcept
{
    gHostBinding = binding;
}

const HostBinding* FindHostBinding() noexcept
{
    return gHostBinding;
}

} // namespace ko
