#include "Effect/Vulkan/EffectMainRenderer.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <GlimmerholdCli/FrameRender.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <utility>

namespace ko::test {
namespace {

// The layer's size at construction; Render resizes the composition to each scene's source before
// its frame.
constexpr int32_t kFirstSize = 128;

// Colour parameters are handed to ParseFileValue as three-element JSON arrays.
nlohmann::json Colour(const glm::vec3& colour)
{
    return nlohmann::json::array({colour.r, colour.g, colour.b});
}

// Every value by the name the host shows, in the units of the effect's parameters files, which are
// the units of EffectParameters.
std::vector<std::pair<std::string_view, nlohmann::json>> FileValues(const EffectParameters& p)
{
    // Every field goes out on every frame, so a value a test leaves at its default undoes what an
    // earlier test set on the shared instance.
    return {
        {"Intensity", p.intensity},
        {"Emission Threshold", p.emissionThreshold},
        {"Lighting Mode", p.lightingMode},
        {"Lighting Threshold", p.lightingThreshold},
        {"Alpha Threshold", p.alphaThreshold},
        {"Fix Alpha Edges", p.fixAlphaEdges},
        {"Draw Source", p.drawSource},
        {"Transparent Background", p.transparentBackground},
        {"Sky & Sun/Enabled", p.skyEnabled},
        {"Sky Color", Colour(p.skyColor)},
        {"Sky Intensity", p.skyIntensity},
        {"Sun Color", Colour(p.sunColor)},
        {"Sun Intensity", p.sunIntensity},
        {"Sun Angle", p.sunAngle},
        {"Sun Size", p.sunSize},
        {"Preview Lighting Area", p.previewLightingArea},
        {"Probe Spacing", p.probeSpacing},
        {"Base Interval Length", p.baseIntervalLength},
        {"Working Resolution", p.workingResolution},
        {"Angular Quality", p.angularQuality},
        {"Anti-Aliasing", p.antiAliasing},
        {"HDR Lighting Compression", p.hdrLightingCompression},
    };
}

// Host pixels hold alpha first, so (r, g, b, a) becomes (a, r, g, b); the origin places the layer
// within the composition.
host::Image ToImage(const Picture& picture, glm::ivec2 origin)
{
    host::Image image = host::Image::Filled(picture.width, picture.height, {});
    image.mOriginX = origin.x;
    image.mOriginY = origin.y;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const glm::vec4& pixel = picture.At(x, y);
            image.At(x, y) = {pixel.a, pixel.r, pixel.g, pixel.b};
        }
    }
    return image;
}

// Reverses ToImage's channel order: index 0 of a host pixel is alpha.
Picture ToPicture(const host::Image& image)
{
    Picture picture(image.mWidth, image.mHeight);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const host::Argb& argb = image.At(x, y);
            picture.At(x, y) = {argb[1], argb[2], argb[3], argb[0]};
        }
    }
    return picture;
}

} // namespace

// The lambda captures this to reach mDiagnostics, which is declared, and so initialised, before
// mVulkan; every RenderVulkan it makes reports through it into mErrors.
EffectMainRenderer::EffectMainRenderer(int32_t maxTextureSize)
    : mVulkan(render::kRenderTypeVulkan,
              [this, maxTextureSize](uint32_t, int32_t mode) {
                  OwningPtr<render::Render> render =
                      MakeOwningAs<render::Render, render::RenderVulkan>(mode, mDiagnostics);
                  // The lowered size is set on the device before the effect reads it, so the
                  // output draws in tiles and the working textures split into layers.
                  if (maxTextureSize > 0) {
                      render->GetAnyDevice()->mMaxTextureSize = maxTextureSize;
                  }
                  return render;
              })
    , mSession(host::Module::FromEntryPoints(&EffectMainAE))
{
    mSession.PlaceOnLayer("Lit", kFirstSize, kFirstSize);
    mSession.SetUpSequence();
}

EffectMainRenderer::~EffectMainRenderer() = default;

Picture EffectMainRenderer::Render(const Scene& scene, const EffectParameters& parameters)
{
    // Values go into the host's store before the resize and the frame, so the frame renders with
    // them.
    SetValues(parameters);
    mSession.ResizeComposition(scene.source.width, scene.source.height);
    host::cli::FrameRequest request;
    request.mInput = ToImage(scene.source, scene.sourceOrigin);
    // The occlusion parameter's index is always sent; an empty occlusion Picture means no
    // occlusion layer goes with it.
    request.mOcclusionIndex = mSession.Parameters().Find("Occlusion").mIndex;
    if (!scene.occlusion.pixels.empty()) {
        request.mOcclusion = ToImage(scene.occlusion, {0, 0});
    }
    // A 32-bit float world keeps values above 1 and beyond the half-float range through the
    // readback.
    request.mDepth = host::WorldDepth::Float;
    host::cli::RenderedFrame frame = host::cli::RenderFrame(mSession, request);
    // Frame problems are kept rather than thrown, so a test's TearDown reports them.
    mProblems.insert(mProblems.end(), frame.mProblems.begin(), frame.mProblems.end());
    return ToPicture(frame.mPicture);
}

std::vector<std::string> EffectMainRenderer::TakeProblems()
{
    // Validation messages get a "Validation: " prefix and follow the frame problems; std::exchange
    // returns the list and leaves it empty.
    Note("Validation", mErrors.Take());
    return std::exchange(mProblems, {});
}

std::vector<std::string> EffectMainRenderer::Close()
{
    // Set-down problems come first, then the validation errors the set-downs themselves raised.
    const std::vector<std::string> closing = mSession.Close();
    mProblems.insert(mProblems.end(), closing.begin(), closing.end());
    Note("Validation", mErrors.Take());
    return std::exchange(mProblems, {});
}

void EffectMainRenderer::SetValues(const EffectParameters& parameters)
{
    std::vector<host::cli::ValueChange> changes;
    for (const auto& [name, value] : FileValues(parameters)) {
        // Each value is parsed against the parameter Find returns, and all changes are applied
        // together in one call.
        changes.push_back(host::cli::ParseFileValue(mSession.Parameters().Find(name), value));
    }
    host::cli::ApplyChanges(mSession.Host().Params(), changes);
}

void EffectMainRenderer::Note(std::string_view what, const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems) {
        mProblems.push_back(fmt::format("{}: {}", what, problem));
    }
}

} // namespace ko::test
