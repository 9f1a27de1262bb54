/*
 * Turns a shader library into Vulkan shaders one stage at a time, either from per-stage SPIR-V
 * already embedded in a variant or by compiling the stored source on request. Both paths end in
 * CreateShaderVulkan, which checks the code and builds the module. The source path first looks up
 * that type's compile options, then asks the render's shader compiler for code using the render's
 * defines and include paths.
 */
#include <PluginBase/Render/Vulkan/ShaderLibraryVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DXCompiler.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

#include <utility>

namespace ko::render {

ShaderLibraryFromEmbeddedDataVulkan::ShaderLibraryFromEmbeddedDataVulkan(DeviceVulkan& device, std::string name,
                                                                         const EmbeddedShaderVariant& variant)
    : ShaderLibrary(std::move(name))
    , mDevice(device)
    , mVariant(variant)
{
}

// Picks the embedded stage matching the type, and any other type fails before stage is read. The
// stage's data, size and entry point go to CreateShaderVulkan unchanged, so an empty stage is
// reported there rather than here.
OwningPtr<Shader> ShaderLibraryFromEmbeddedDataVulkan::GetShader(ShaderType type)
{
    const EmbeddedShaderStage* stage = nullptr;
    switch (type) {
    case ShaderType::Vertex:
        stage = &mVariant.mVertex;
        break;
    case ShaderType::Pixel:
        stage = &mVariant.mPixel;
        break;
    case ShaderType::Compute:
        stage = &mVariant.mCompute;
        break;
    default:
        KO_FAIL("Unexpected shader type of {}", static_cast<int32_t>(type));
    }
    return CreateShaderVulkan(mDevice, GetName(), type, stage->mData, stage->mSize, stage->mEntryPoint);
}

ShaderLibraryFromSourceVulkan::ShaderLibraryFromSourceVulkan(DeviceVulkan& device, std::string name, std::string source,
                                                             const ShaderCompileOptions& options)
    : ShaderLibrary(std::move(name))
    , mDevice(device)
    , mSource(std::move(source))
    , mOptions(options)
{
}

// Compiles the source anew on every call, because nothing is cached between calls.
OwningPtr<Shader> ShaderLibraryFromSourceVulkan::GetShader(ShaderType type)
{
    const auto options = mOptions.find(type);
    // Each type needs its own entry in the options given at construction; a type without one fails
    // and names the library.
    if (options == mOptions.end()) {
        KO_FAIL("Failed to get compiler options for shader of type {} with name \"{}\"", static_cast<int32_t>(type),
                GetName());
    }
    const Render& render = *mDevice.GetRender();
    // The target joins the type's prefix with that type's shader model, so the same model string
    // yields a different target for each stage.
    const std::string target = GetTargetPrefixForShaderType(type) + options->second.shaderModel;
    const std::vector<uint8_t> code = render.GetShaderCompiler().CompileFromSource(
        mSource, options->second.entryPoint, target, render.GetShaderDefines(), render.GetShaderIncludePaths(), true,
        options->second.compilerFlag);
    return CreateShaderVulkan(mDevice, GetName(), type, code.data(), code.size(), options->second.entryPoint);
}

} // namespace ko::render
