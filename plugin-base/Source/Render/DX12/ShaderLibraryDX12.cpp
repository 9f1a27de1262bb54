/*
 * Supplies Direct3D 12 shaders for a named library in two ways. One takes bytecode embedded in the
 * build, picked by stage from one variant. The other compiles source text on each request, using
 * per-stage options and the render's compiler, defines and include paths.
 */
#include <PluginBase/Render/DX12/ShaderLibraryDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Render.h>

#include <utility>

namespace ko::render {

ShaderLibraryFromEmbeddedDataDX12::ShaderLibraryFromEmbeddedDataDX12(const std::string& name,
                                                                     const EmbeddedShaderVariant& variant)
    : ShaderLibrary(name)
    , mVariant(variant)
{
}

const EmbeddedShaderStage& ShaderLibraryFromEmbeddedDataDX12::GetBytecode(ShaderType type) const
{
    switch (type) {
    case ShaderType::Vertex:
        return mVariant.mVertex;
    case ShaderType::Pixel:
        return mVariant.mPixel;
    case ShaderType::Compute:
        return mVariant.mCompute;
    default:
        // Any stage other than vertex, pixel or compute fails.
        KO_FAIL("Unexpected shader type of {}", static_cast<int32_t>(type));
    }
}

OwningPtr<Shader> ShaderLibraryFromEmbeddedDataDX12::GetShader(ShaderType type)
{
    const EmbeddedShaderStage& stage = GetBytecode(type);
    // The shader refers to the embedded bytes rather than holding them, and the library name marks
    // it for the DXIL check made before pipeline creation.
    return MakeOwningAs<Shader, ShaderDX12>(stage.mData, stage.mSize, GetName());
}

ShaderLibraryFromSourceDX12::ShaderLibraryFromSourceDX12(const Render& render, const std::string& name,
                                                         std::string source, const ShaderCompileOptions& options)
    : ShaderLibrary(name)
    , mRender(render)
    , mSource(std::move(source))
    , mOptions(options)
{
}

OwningPtr<Shader> ShaderLibraryFromSourceDX12::GetShader(ShaderType type)
{
    const auto options = mOptions.find(type);
    if (options == mOptions.end()) {
        KO_FAIL("Failed to get compiler options for shader of type {} with name \"{}\"", static_cast<int32_t>(type),
                GetName());
    }
    const std::string target = GetTargetPrefixForShaderType(type) + options->second.shaderModel;
    // Compiles again on every call, with the render's defines, so the source can test the
    // KO_GAPI_DX12 define that the render adds.
    ShaderDX12::Data bytecode = mRender.GetShaderCompiler().CompileFromSource(
        mSource, options->second.entryPoint, target, mRender.GetShaderDefines(), mRender.GetShaderIncludePaths(),
        false, options->second.compilerFlag);
    // The compiled bytes move into the shader, which owns them.
    return MakeOwningAs<Shader, ShaderDX12>(std::move(bytecode));
}

} // namespace ko::render
