#include "Effect/Vulkan/EffectMainRenderer.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <GlimmerholdCli/ParameterValues.h>

#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/SmartRender.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace ko::test {
namespace {

constexpr PF_ParamIndex kSourceLayer = 0;

nlohmann::json Colour(const glm::vec3& colour)
{
    return nlohmann::json::array({colour.r, colour.g, colour.b});
}

// Every value by the name the host shows, in the units of the effect's parameters files, which are
// the units of EffectParameters.
std::vector<std::pair<std::string_view, nlohmann::json>> FileValues(const EffectParameters& p)
{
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

Picture ReadWorld(const host::World& world)
{
    const PF_EffectWorld& pixels = *world.Get();
    Picture picture(pixels.width, pixels.height);
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            const host::Argb argb = world.Read(x, y);
            picture.At(x, y) = {argb[1], argb[2], argb[3], argb[0]};
        }
    }
    return picture;
}

} // namespace

EffectMainRenderer::EffectMainRenderer(int32_t maxTextureSize)
    : mVulkan(render::kRenderTypeVulkan,
              [this, maxTextureSize](uint32_t, int32_t mode) {
                  OwningPtr<render::Render> render =
                      MakeOwningAs<render::Render, render::RenderVulkan>(mode, mDiagnostics);
                  if (maxTextureSize > 0) {
                      render->GetAnyDevice()->mMaxTextureSize = maxTextureSize;
                  }
                  return render;
              })
    , mHost(host::Module::FromEntryPoints(&EffectMainAE))
{
    host::Project& project = mAegp.GetProject();
    mComp = &project.AddComp("Composition", 128, 128);
    project.PlaceEffect(project.AddLayer(*mComp, "Lit"));
    Send(PF_Cmd_GLOBAL_SETUP, "Global set-up");
    mGlobal = true;
    try {
        Send(PF_Cmd_PARAMS_SETUP, "Parameter set-up");
        mParameters.emplace(mHost.Params().Definitions());
        Send(PF_Cmd_SEQUENCE_SETUP, "Sequence set-up");
        mSequence = true;
    } catch (...) {
        SetDownQuietly();
        throw;
    }
}

EffectMainRenderer::~EffectMainRenderer()
{
    SetDownQuietly();
}

void EffectMainRenderer::SetDownQuietly()
{
    if (std::exchange(mSequence, false)) {
        mHost.Send(PF_Cmd_SEQUENCE_SETDOWN);
    }
    if (std::exchange(mGlobal, false)) {
        mHost.Send(PF_Cmd_GLOBAL_SETDOWN);
    }
}

Picture EffectMainRenderer::Render(const Scene& scene, const EffectParameters& parameters)
{
    SetValues(parameters);
    const int32_t width = scene.source.width;
    const int32_t height = scene.source.height;
    mComp->mItem->mWidth = width;
    mComp->mItem->mHeight = height;
    mHost.InData().width = width;
    mHost.InData().height = height;

    host::Layers layers(mHost);
    layers.SetDepth(host::WorldDepth::Float);
    layers.SetLayer(kSourceLayer, ToImage(scene.source, scene.sourceOrigin));
    const PF_ParamIndex occlusion = mParameters->Find("Occlusion").mIndex;
    if (scene.occlusion.pixels.empty()) {
        layers.SetNoLayer(occlusion);
    } else {
        layers.SetLayer(occlusion, ToImage(scene.occlusion, {0, 0}));
    }

    Picture picture;
    {
        host::SmartRenderFrame frame(mHost, layers);
        Check(frame.PreRender({0, 0, width, height}), "Smart pre-render");
        Check(frame.Render(), "Smart render");
        const host::World* output = frame.Output();
        if (!output) {
            throw std::runtime_error("The smart render checked out no output world");
        }
        if (output->Get()->width != width || output->Get()->height != height) {
            throw std::runtime_error(fmt::format("The output world is {} x {}, the layer {} x {}",
                                                 output->Get()->width, output->Get()->height, width, height));
        }
        picture = ReadWorld(*output);
        frame.End();
        Note("Frame", frame.Audit());
    }
    Note("Layers", layers.Audit());
    return picture;
}

std::vector<std::string> EffectMainRenderer::TakeProblems()
{
    Note("Validation", mErrors.Take());
    return std::exchange(mProblems, {});
}

std::vector<std::string> EffectMainRenderer::Close()
{
    if (std::exchange(mSequence, false)) {
        NoteFailure(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), "Sequence set-down");
    }
    if (std::exchange(mGlobal, false)) {
        NoteFailure(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), "Global set-down");
    }
    Note("Host", mHost.Audit());
    Note("Validation", mErrors.Take());
    return std::exchange(mProblems, {});
}

void EffectMainRenderer::Send(PF_Cmd cmd, std::string_view name)
{
    Check(mHost.Send(cmd), name);
}

void EffectMainRenderer::Check(PF_Err result, std::string_view name) const
{
    if (result != PF_Err_NONE) {
        throw std::runtime_error(Failure(result, name));
    }
}

void EffectMainRenderer::NoteFailure(PF_Err result, std::string_view name)
{
    if (result != PF_Err_NONE) {
        mProblems.push_back(Failure(result, name));
    }
}

std::string EffectMainRenderer::Failure(PF_Err result, std::string_view name) const
{
    return fmt::format("{} failed with {}: {}", name, result, mHost.LastMessage());
}

void EffectMainRenderer::SetValues(const EffectParameters& parameters)
{
    std::vector<host::cli::ValueChange> changes;
    for (const auto& [name, value] : FileValues(parameters)) {
        changes.push_back(host::cli::ParseFileValue(mParameters->Find(name), value));
    }
    host::cli::ApplyChanges(mHost.Params(), changes);
}

void EffectMainRenderer::Note(std::string_view what, const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems) {
        mProblems.push_back(fmt::format("{}: {}", what, problem));
    }
}

} // namespace ko::test
