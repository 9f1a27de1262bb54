/*
 * Declares Plugin as a ko::PluginBase whose overrides are all defined in Plugin.cpp, except
 * IsHostTransition. IsHostTransition is defined inline and returns the base class's
 * mHostTransition flag unchanged. Init sets a base-class member before the base initialisation
 * runs.
 */
#pragma once

#include <PluginBase/PluginBase.h>

// Glimmerhold's plug-in object: the effect's fixed answers to the framework (identity, flags,
// formats, inputs, render settings) and its frame recording. It keeps no state of its own.
class Plugin : public ko::PluginBase {
public:
    void Init() override;
    bool IsHostTransition() override { return mHostTransition; }
    ko::render::Format GetPluginRenderTargetFormat(ko::PixelChannels channels, ko::ChannelFormat format,
                                                   int32_t tileEdge) override;
    // Forwards to RecordDraw, which leaves a new command list in listOut; destination is passed on
    // by address.
    void Draw(ko::OwningPtr<ko::render::CommandList>& listOut, ko::render::Device& device,
              const ko::DrawInfo& drawInfo, ko::render::Texture& destination) override;
    ko::OutputExtent GetOutputExtent(const nlohmann::json& preDraw, const ko::ClipInfoGetter& clipInfo,
                                     glm::vec2 downsample) override;
    // Returns two requests, the source at position 0 and the occlusion layer at position 6.
    // preDraw must hold the keys that GetPreDrawData writes, or at() throws.
    std::vector<ko::InputClipRequest> GetInputClipRequests(const nlohmann::json& preDraw,
                                                           const ko::ClipInfoGetter& clipInfo,
                                                           glm::vec2 downsample) override;
    glm::mat4 GetGlobalTransform(const ko::ParameterCurrentValueGetter& getter,
                                 const ko::ParameterTemporalValueGetter& temporalGetter) override;
    // Fixed near and far distances, 0.1 and 10000.
    std::pair<float, float> GetClipPlanes() override;
    bool IsMSAA(const ko::ParameterCurrentValueGetter& getter,
                const ko::ParameterTemporalValueGetter& temporalGetter) override;
    ko::OwningPtr<ko::ParametersManagerBase> CreateParametersManager() override;
    nlohmann::json GetPreDrawData(const ko::ParameterCurrentValueGetter& getter,
                                  const ko::ParameterTemporalValueGetter& temporalGetter) override;
    nlohmann::json GetDrawData(const ko::ParameterCurrentValueGetter& getter,
                               const ko::ParameterTemporalValueGetter& temporalGetter) override;
    ko::RenderSettings GetRenderSettings() override;
    uint32_t GetOutFlags() override;
    uint32_t GetOutFlags2() override;
    uint32_t GetUIVersion() override;
};
