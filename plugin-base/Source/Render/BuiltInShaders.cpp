/*
 * Copies each built-in shader from the static table into the render's embedded shader data under
 * the shader's name, turning every variant's define list and its vertex, pixel and compute stages
 * into embedded forms.
 */
#include <PluginBase/Render/BuiltInShaderTable.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/ShaderRegistration.h>

namespace ko::render {
namespace {

EmbeddedShaderStage ToEmbeddedStage(const BuiltInShaderStage& stage)
{
    // The entry point becomes an owned string; byte size and code are passed on as they are.
    return {std::string(stage.mEntryPoint), stage.mByteSize, stage.mCode};
}

EmbeddedShaderVariant ToEmbeddedVariant(const BuiltInShaderVariant& variant)
{
    EmbeddedShaderVariant result;
    for (const BuiltInShaderDefine& define : variant.mDefines) {
        result.mDefines.emplace(define.mName, define.mValue);
    }
    result.mVertex = ToEmbeddedStage(variant.mVertex);
    result.mPixel = ToEmbeddedStage(variant.mPixel);
    result.mCompute = ToEmbeddedStage(variant.mCompute);
    return result;
}

} // namespace

void RegisterBuiltInShaders(Render& render)
{
    for (const BuiltInShader& shader : GetBuiltInShaderTable()) {
        std::vector<EmbeddedShaderVariant> variants;
        // Sized up front because each table variant yields exactly one converted variant.
        variants.reserve(shader.mVariants.size());
        for (const BuiltInShaderVariant& variant : shader.mVariants) {
            variants.push_back(ToEmbeddedVariant(variant));
        }
        render.SetEmbeddedShaderData(std::string(shader.mName), std::move(variants));
    }
}

} // namespace ko::render
