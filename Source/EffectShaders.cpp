/*
 * Registers the embedded shader code under the names the passes load. The composite gets a vertex
 * and a pixel stage, and the radiance pass gets a compute stage, each as a single variant.
 */
#include <PluginBase/Render/EmbeddedShaderVariant.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/ShaderRegistration.h>

#include <cstdint>

#include "DrawSourceQuad_ps.h"
#include "DrawSourceQuad_vs.h"
#include "RadiancePass_cs.h"

namespace {

// N is deduced from the array, so sizeof(code) is the byte size; 100 words give 400 bytes.
template <std::size_t N>
ko::render::EmbeddedShaderStage Stage(const char* entryPoint, const uint32_t (&code)[N])
{
    return {entryPoint, sizeof(code), code};
}

} // namespace

void RegisterEffectShaders(ko::render::Render& render)
{
    ko::render::EmbeddedShaderVariant quad;
    quad.mVertex = Stage("VSMain", kDrawSourceQuadVertex);
    quad.mPixel = Stage("PSMain", kDrawSourceQuadPixel);
    render.SetEmbeddedShaderData("DrawSourceQuad", {quad});

    ko::render::EmbeddedShaderVariant radiance;
    radiance.mCompute = Stage("CSMain", kRadiancePassCompute);
    render.SetEmbeddedShaderData("RadiancePass", {radiance});
}
