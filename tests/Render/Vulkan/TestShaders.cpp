/*
 * Registers three embedded shaders, each with a single variant, under fixed names from arrays of
 * compiled 32-bit words: one compute-only shader, one sampling compute shader and one
 * vertex-plus-pixel pair.
 */
#include "Render/Vulkan/TestShaders.h"

#include <cstdint>

#include "kTestEmptyCompute.h"
#include "kTestPositionColorPixel.h"
#include "kTestPositionColorVertex.h"
#include "kTestSampleTwoTexturesCompute.h"

namespace ko::test {
namespace {

// N is taken from the array type, so the size passed is in bytes: an array of 100 words gives 400.
template <std::size_t N>
render::EmbeddedShaderStage Stage(const char* entryPoint, const uint32_t (&code)[N])
{
    return {entryPoint, sizeof(code), code};
}

} // namespace

void RegisterTestShaders(render::Render& render)
{
    render::EmbeddedShaderVariant empty;
    empty.mCompute = Stage("main", kTestEmptyCompute);
    // The braces build a list of one variant.
    render.SetEmbeddedShaderData("TestEmpty", {empty});

    render::EmbeddedShaderVariant sample;
    sample.mCompute = Stage("main", kTestSampleTwoTexturesCompute);
    render.SetEmbeddedShaderData("TestSampleTwoTextures", {sample});

    render::EmbeddedShaderVariant positionColor;
    positionColor.mVertex = Stage("VSMain", kTestPositionColorVertex);
    positionColor.mPixel = Stage("PSMain", kTestPositionColorPixel);
    render.SetEmbeddedShaderData("TestPositionColor", {positionColor});
}

} // namespace ko::test
