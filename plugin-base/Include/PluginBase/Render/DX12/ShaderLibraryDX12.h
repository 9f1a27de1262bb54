#pragma once

#include <PluginBase/Render/EmbeddedShaderVariant.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/ShaderLibrary.h>

#include <string>

namespace ko::render {

class Render;

// The stages of one embedded variant, copied; the bytecode stays in the library's constant data.
class ShaderLibraryFromEmbeddedDataDX12 : public ShaderLibrary {
public:
    ShaderLibraryFromEmbeddedDataDX12(const std::string& name, const EmbeddedShaderVariant& variant);

    // A stage the variant lacks gives empty bytecode; a type other than vertex, pixel or compute throws
    // "Unexpected shader type of {}".
    OwningPtr<Shader> GetShader(ShaderType type) override;
    const EmbeddedShaderStage& GetBytecode(ShaderType type) const;

private:
    const EmbeddedShaderVariant mVariant;
};

// Stages compiled from source with the render's compiler, defines and include folders.
class ShaderLibraryFromSourceDX12 : public ShaderLibrary {
public:
    ShaderLibraryFromSourceDX12(const Render& render, const std::string& name, std::string source,
                                const ShaderCompileOptions& options);

    // Throws "Failed to get compiler options for shader of type {} with name \"{}\"" for a type without
    // options, and the compiler's exception when compiling fails.
    OwningPtr<Shader> GetShader(ShaderType type) override;

private:
    const Render& mRender;
    const std::string mSource;
    const ShaderCompileOptions mOptions;
};

} // namespace ko::render
