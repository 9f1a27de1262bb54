#include <PluginBase/Render/ShaderRegistration.h>

void RegisterEffectShaders(ko::render::Render&)
{
}
