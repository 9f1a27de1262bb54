/*
 * Gives PluginBase the plainest answer each override can give, so framework tests can make a
 * plug-in object without an effect. Every argument is ignored and each answer is a constant, a
 * default-constructed value or an empty one, so no call depends on an earlier one and they may
 * come in any order.
 */
#pragma once

#include <PluginBase/DrawInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/OutputExtent.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/RenderSettings.h>

#include <nlohmann/json.hpp>

namespace ko::test {

// A plug-in class with the simplest answers to what an effect must answer, for tests of the
// framework: no parameters, no drawing, the module's flag words 0.
class TestPluginBase : public PluginBase {
public:
    // The same 32-bit float RGBA format is returned whatever channels, channel format or count are
    // asked for.
    render::Format GetPluginRenderTargetFormat(PixelChannels, ChannelFormat, int32_t) override
    {
        return render::Format::RGBA32Float;
    }
    void Draw(OwningPtr<render::CommandList>&, render::Device&, const DrawInfo&, render::Texture&) override { }
    OutputExtent GetOutputExtent(const nlohmann::json&, const ClipInfoGetter&, glm::vec2) override { return {}; }
    std::vector<InputClipRequest> GetInputClipRequests(const nlohmann::json&, const ClipInfoGetter&,
                                                       glm::vec2) override
    {
        return {};
    }
    // Fixed near and far values, 0.1 and 10000, so code that builds a projection from them gets a
    // finite, non-empty range.
    std::pair<float, float> GetClipPlanes() override { return {0.1f, 10000.0f}; }
    bool IsMSAA(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override { return false; }
    // Null rather than a manager: the plug-in has no parameters to hand out.
    OwningPtr<ParametersManagerBase> CreateParametersManager() override { return nullptr; }
    // An empty JSON object rather than a null JSON value, so code that looks up keys in the data
    // reads an object.
    nlohmann::json GetPreDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        return nlohmann::json::object();
    }
    nlohmann::json GetDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&) override
    {
        return nlohmann::json::object();
    }
    RenderSettings GetRenderSettings() override { return {}; }
    uint32_t GetOutFlags() override { return 0; }
    uint32_t GetOutFlags2() override { return 0; }
    uint32_t GetUIVersion() override { return 0; }
};

} // namespace ko::test
