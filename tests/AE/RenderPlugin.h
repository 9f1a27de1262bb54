#pragma once

#include "Support/TestPluginBase.h"

#include <PluginBase/DrawInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/OutputExtent.h>

#include <functional>
#include <mutex>
#include <vector>

namespace ko::test {

// Positions of the render plug-in's description: the source layer, a slider and a second layer.
inline constexpr int32_t kSourceLayer = 0;
inline constexpr int32_t kSecondLayer = 2;

// What the render plug-in answers, set by a test before it renders. CreatePlugin makes a
// RenderPlugin that reads it; the plug-in records every Draw.
struct RenderPluginScript {
    static RenderPluginScript& Get();
    void Reset();

    // One call of the plug-in's Draw: the tile's output geometry and MSAA flag, and the target.
    struct DrawCall {
        OutputInfo mOutput;
        bool mMSAA = false;
        const render::Texture* mTarget = nullptr;
        int32_t mTargetWidth = 0;
        int32_t mTargetHeight = 0;
    };
    std::vector<DrawCall> DrawCalls() const;

    OutputExtent mExtent{OutputExtent::kModeCompositionSize};
    std::vector<InputClipRequest> mRequests;
    bool mMSAA = false;
    // Records the plug-in's drawing of one tile; none leaves the command list to the framework.
    std::function<void(OwningPtr<render::CommandList>&, render::Device&, const DrawInfo&, render::Texture&)> mDraw;
    // Runs as the clip info getter's queries inside GetOutputExtent.
    std::function<void(const ClipInfoGetter&)> mQueryInExtent;
    // Runs when the render's draw record is made, for tests that look at it.
    std::function<void(const DrawInfo&)> mOnDraw;
    // The plug-in object while one exists.
    class RenderPlugin* mPlugin = nullptr;

    mutable std::mutex mMutex;
    std::vector<DrawCall> mDrawCalls;
};

// A plug-in for the render paths: a source layer, a slider and a second layer; the output extent,
// clip requests, MSAA and the drawing come from the script.
class RenderPlugin : public TestPluginBase {
public:
    RenderPlugin() { RenderPluginScript::Get().mPlugin = this; }
    ~RenderPlugin() override { RenderPluginScript::Get().mPlugin = nullptr; }

    render::Format GetPluginRenderTargetFormat(PixelChannels channels, ChannelFormat format,
                                               int32_t tileEdge) override;
    void Draw(OwningPtr<render::CommandList>& listOut, render::Device& device, const DrawInfo& drawInfo,
              render::Texture& destination) override;
    OutputExtent GetOutputExtent(const nlohmann::json& preDraw, const ClipInfoGetter& clipInfo,
                                 glm::vec2 downsample) override;
    std::vector<InputClipRequest> GetInputClipRequests(const nlohmann::json& preDraw, const ClipInfoGetter& clipInfo,
                                                       glm::vec2 downsample) override;
    bool IsMSAA(const ParameterCurrentValueGetter& getter, const ParameterTemporalValueGetter& temporalGetter) override;
    OwningPtr<ParametersManagerBase> CreateParametersManager() override;
    OwningPtr<ParameterTemporalValueGetter> MakeTemporalValueGetter() override;
    OwningPtr<ParameterCurrentValueGetter> MakeCurrentValueGetter() override;
    nlohmann::json GetPreDrawData(const ParameterCurrentValueGetter& getter,
                                  const ParameterTemporalValueGetter& temporalGetter) override;
    nlohmann::json GetDrawData(const ParameterCurrentValueGetter& getter,
                               const ParameterTemporalValueGetter& temporalGetter) override;

    // Open for the tests.
    using PluginBaseCommon::DrawTiledToOutput;
};

} // namespace ko::test
