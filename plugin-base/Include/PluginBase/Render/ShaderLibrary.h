#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Shader.h>

#include <string>
#include <unordered_map>

namespace ko::render {

// The shaders of one shader name and define set.
class ShaderLibrary : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;

    virtual OwningPtr<Shader> GetShader(ShaderType type) = 0;
};

// How one stage of a shader library is compiled from source.
struct ShaderCompileOption {
    std::string entryPoint;
    std::string shaderModel; // appended to the target prefix of the stage
    bool compilerFlag = false;
};

using ShaderCompileOptions = std::unordered_map<ShaderType, ShaderCompileOption>;

} // namespace ko::render
