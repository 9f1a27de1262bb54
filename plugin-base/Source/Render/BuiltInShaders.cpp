#include <PluginBase/Render/ShaderRegistration.h>

namespace ko::render {

void RegisterBuiltInShaders(Render&)
{
}

} // namespace ko::render
