/*
 * CompileFromSource ignores all its arguments and always throws through KO_FAIL, so no shader is
 * ever compiled from source here.
 */
#include <PluginBase/Render/DXCompiler.h>

#include <PluginBase/Exception.h>

namespace ko::render {

std::vector<uint8_t> DXCompiler::CompileFromSource(const std::string&, const std::string&, const std::string&,
                                                   const std::vector<std::string>&,
                                                   const std::vector<std::filesystem::path>&, bool, bool) const
{
    KO_FAIL("Shader compiling unavailable");
}

} // namespace ko::render
