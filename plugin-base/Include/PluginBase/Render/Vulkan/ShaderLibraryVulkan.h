#pragma once

#include <PluginBase/Render/EmbeddedShaderVariant.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/ShaderLibrary.h>

#include <string>

namespace ko::render {

class DeviceVulkan;

// The stages of one variant of the render's embedded shaders. Every GetShader makes a new shader
// module over the stage's SPIR-V code, which is not copied.
class ShaderLibraryFromEmbeddedDataVulkan : public ShaderLibrary {
public:
    ShaderLibraryFromEmbeddedDataVulkan(DeviceVulkan& device, std::string name, const EmbeddedShaderVariant& variant);

    // Throws "Unexpected shader type of {}" for a type other than vertex, pixel and compute, and
    // refuses a stage the variant does not have.
    OwningPtr<Shader> GetShader(ShaderType type) override;

private:
    DeviceVulkan& mDevice;
    const EmbeddedShaderVariant mVariant;
};

// A shader source compiled at run time with the render's defines and include paths. Compiling at
// run time is unavailable in this build, so GetShader always fails.
class ShaderLibraryFromSourceVulkan : public ShaderLibrary {
public:
    ShaderLibraryFromSourceVulkan(DeviceVulkan& device, std::string name, std::string source,
                                  const ShaderCompileOptions& options);

    // Throws "Failed to get compiler options for shader of type {} with name \"{}\"" for a type
    // without options.
    OwningPtr<Shader> GetShader(ShaderType type) override;

private:
    DeviceVulkan& mDevice;
    const std::string mSource;
    const ShaderCompileOptions mOptions;
};

} // namespace ko::render
