/*
 * Answers the framework's queries for the effect and hands the frame itself to RecordDraw. It
 * picks a render-target format for each host channel format and sizes the output to the
 * composition. It asks for two input clips: the source at position 0 and the occlusion layer at
 * position 6. The transform is identity, the clip planes are fixed, and anti-aliasing is read live
 * from a parameter. GetPreDrawData returns fixed JSON that GetInputClipRequests reads back key by
 * key, so the keys in the two methods must stay identical.
 */
#include "Plugin.h"

#include "EffectIdentity.h"
#include "ParametersManager.h"
#include "RecordDraw.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/OutputExtent.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/RenderSettings.h>

#include <nlohmann/json.hpp>

namespace {

// Positions of the effect's parameters that the plug-in reads or asks the host for.
constexpr int32_t kSourceLayer = 0;
// RecordDraw.cpp reads the occlusion texture from the draw's input textures at this same position,
// 6, so the two constants must change together.
constexpr int32_t kOcclusionLayer = 6;
constexpr int32_t kAntiAliasing = 30;

// The setting handed to the render's back end beside its type.
constexpr int32_t kRenderSettingB = 0;

// GetClipPlanes returns this pair, near first and far second.
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 10000.0f;

} // namespace

void Plugin::Init()
{
    // Assigned before the base class's Init is called, so anything that call does with the member
    // already sees this value.
    mRenderSettingB = kRenderSettingB;
    ko::PluginBaseAE::Init();
}

ko::render::Format Plugin::GetPluginRenderTargetFormat(ko::PixelChannels /*channels*/, ko::ChannelFormat format,
                                                       int32_t /*tileEdge*/)
{
    // The host's 16-bit pixels hold 0..32768, which a 16-bit normalised target cannot carry.
    switch (format) {
    case ko::ChannelFormat::U8:
        return ko::render::Format::RGBA8Unorm;
    case ko::ChannelFormat::U16:
        return ko::render::Format::RGBA16Unorm;
    case ko::ChannelFormat::F16:
        return ko::render::Format::RGBA16Float;
    // Both I16 and F32 leave the switch and get the 32-bit float target below.
    case ko::ChannelFormat::I16:
    case ko::ChannelFormat::F32:
        break;
    }
    return ko::render::Format::RGBA32Float;
}

void Plugin::Draw(ko::OwningPtr<ko::render::CommandList>& listOut, ko::render::Device& device,
                  const ko::DrawInfo& drawInfo, ko::render::Texture& destination)
{
    RecordDraw(listOut, device, drawInfo, &destination);
}

ko::OutputExtent Plugin::GetOutputExtent(const nlohmann::json& /*preDraw*/, const ko::ClipInfoGetter& /*clipInfo*/,
                                         glm::vec2 /*downsample*/)
{
    ko::OutputExtent extent;
    // Only the mode is set: the output covers the composition size whatever the pre-draw data,
    // clip info or downsampling.
    extent.mMode = ko::OutputExtent::kModeCompositionSize;
    return extent;
}

std::vector<ko::InputClipRequest> Plugin::GetInputClipRequests(const nlohmann::json& preDraw,
                                                               const ko::ClipInfoGetter& /*clipInfo*/,
                                                               glm::vec2 /*downsample*/)
{
    ko::InputClipRequest source;
    source.mIndex = kSourceLayer;
    // at() throws if a key is missing, so preDraw must carry all three keys that GetPreDrawData
    // writes; a false "DrawSource" marks the source request as empty.
    source.mColorSpace = preDraw.at("SourceColorSpace").get<ko::ColorSpace>();
    source.mEmpty = !preDraw.at("DrawSource").get<bool>();
    source.mOverridePremulitplyAlpha =
        preDraw.at("SourceOverridePremulitplyAlpha").get<ko::PremultiplyAlphaOverride>();

    // Only the index is set, so the occlusion clip keeps the request's default color space,
    // emptiness and premultiply handling.
    ko::InputClipRequest occlusion;
    occlusion.mIndex = kOcclusionLayer;
    return {source, occlusion};
}

glm::mat4 Plugin::GetGlobalTransform(const ko::ParameterCurrentValueGetter& /*getter*/,
                                     const ko::ParameterTemporalValueGetter& /*temporalGetter*/)
{
    return glm::mat4(1.0f);
}

std::pair<float, float> Plugin::GetClipPlanes()
{
    return {kNearPlane, kFarPlane};
}

bool Plugin::IsMSAA(const ko::ParameterCurrentValueGetter& getter,
                    const ko::ParameterTemporalValueGetter& /*temporalGetter*/)
{
    // The anti-aliasing parameter's current boolean alone decides MSAA; the temporal getter is
    // unused.
    return getter.GetBool(kAntiAliasing);
}

ko::OwningPtr<ko::ParametersManagerBase> Plugin::CreateParametersManager()
{
    return ko::MakeOwningAs<ko::ParametersManagerBase, ParametersManager>();
}

nlohmann::json Plugin::GetPreDrawData(const ko::ParameterCurrentValueGetter& /*getter*/,
                                      const ko::ParameterTemporalValueGetter& /*temporalGetter*/)
{
    // The key's spelling is what stored pre-draw data carries.
    return {{"DrawSource", true}, {"SourceColorSpace", "RGB"}, {"SourceOverridePremulitplyAlpha", "KeepDefault"}};
}

nlohmann::json Plugin::GetDrawData(const ko::ParameterCurrentValueGetter& /*getter*/,
                                   const ko::ParameterTemporalValueGetter& /*temporalGetter*/)
{
    // Seconds as read at the moment the draw data is gathered, so each call carries a new time.
    return {{"time", ko::GetCurrentTimeSeconds()}};
}

ko::RenderSettings Plugin::GetRenderSettings()
{
    ko::RenderSettings settings;
    // Descriptor heap capacities: 1024 CBV/SRV/UAV entries, 32 render-target views, 32
    // depth-stencil views and 128 samplers.
    settings.mDescriptorHeapSizes = {.cbvSrvUav = 1024, .renderTarget = 32, .depthStencil = 32, .sampler = 128};
    return settings;
}

uint32_t Plugin::GetOutFlags()
{
    return glimmerhold::kOutFlags;
}

uint32_t Plugin::GetOutFlags2()
{
    return glimmerhold::kOutFlags2;
}

uint32_t Plugin::GetUIVersion()
{
    return glimmerhold::kUIVersion;
}

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    // Makes the plug-in object and returns it owned through its ko::PluginBase base.
    return ko::MakeOwningAs<ko::PluginBase, Plugin>();
}
