/*
 * Implements the render plug-in for tests: every answer it gives comes from the process-wide
 * RenderPluginScript, which a test fills in before it renders. Draw records each call under the
 * script's mutex and then runs the optional mOnDraw and mDraw hooks. A test reads the records
 * through DrawCalls, which returns a copy. The extent, clip requests and MSAA flag are returned as
 * the script holds them.
 */
#include "AE/RenderPlugin.h"

#include "Parameters/ParameterFakes.h"

#include <PluginBase/Render/Texture.h>

#include <PluginBase/Parameters/ClipInfoGetter.h>
#include <PluginBase/Parameters/SpatialValues.h>

namespace ko::test {

RenderPluginScript& RenderPluginScript::Get()
{
    // A function-local static, so every plug-in and test in the process shares one script.
    static RenderPluginScript script;
    return script;
}

void RenderPluginScript::Reset()
{
    // Holds the mutex because render threads may be recording draw calls. mPlugin is left as it
    // is, so a plug-in that is still alive stays registered.
    std::lock_guard lock(mMutex);
    mExtent = {OutputExtent::kModeCompositionSize};
    mRequests.clear();
    mMSAA = false;
    mDraw = nullptr;
    mQueryInExtent = nullptr;
    mOnDraw = nullptr;
    mDrawCalls.clear();
}

std::vector<RenderPluginScript::DrawCall> RenderPluginScript::DrawCalls() const
{
    std::lock_guard lock(mMutex);
    // Returns a copy taken under the lock, so callers can iterate it while other threads keep
    // recording.
    return mDrawCalls;
}

render::Format RenderPlugin::GetPluginRenderTargetFormat(PixelChannels, ChannelFormat format, int32_t)
{
    // U8 gets an 8-bit unorm target; every other channel format gets RGBA32Float.
    return format == ChannelFormat::U8 ? render::Format::RGBA8Unorm : render::Format::RGBA32Float;
}

void RenderPlugin::Draw(OwningPtr<render::CommandList>& listOut, render::Device& device, const DrawInfo& drawInfo,
                        render::Texture& destination)
{
    RenderPluginScript& script = RenderPluginScript::Get();
    {
        std::lock_guard lock(script.mMutex);
        // The call is recorded before the hooks run, so a draw that then fails still appears in
        // DrawCalls.
        script.mDrawCalls.push_back({drawInfo.mOutputInfo, drawInfo.mMSAA, &destination,
                                     destination.mDescription.width, destination.mDescription.height});
    }
    if (script.mOnDraw) {
        script.mOnDraw(drawInfo);
    }
    // Without mDraw, listOut is left as the caller passed it.
    if (script.mDraw) {
        script.mDraw(listOut, device, drawInfo, destination);
    }
}

OutputExtent RenderPlugin::GetOutputExtent(const nlohmann::json&, const ClipInfoGetter& clipInfo, glm::vec2)
{
    if (RenderPluginScript::Get().mQueryInExtent) {
        // Lets a test make queries on the clip info getter while the extent is being computed.
        RenderPluginScript::Get().mQueryInExtent(clipInfo);
    }
    return RenderPluginScript::Get().mExtent;
}

std::vector<InputClipRequest> RenderPlugin::GetInputClipRequests(const nlohmann::json&, const ClipInfoGetter&,
                                                                 glm::vec2)
{
    return RenderPluginScript::Get().mRequests;
}

bool RenderPlugin::IsMSAA(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return RenderPluginScript::Get().mMSAA;
}

OwningPtr<ParametersManagerBase> RenderPlugin::CreateParametersManager()
{
    return MakeOwningAs<ParametersManagerBase, TestManager>(
        Document({Param("SourceClip", 1), Slider(2), Param("Clip", 3, {{"fullName", "Second/../Layer"}})}));
}

OwningPtr<ParameterTemporalValueGetter> RenderPlugin::MakeTemporalValueGetter()
{
    return MakeOwningAs<ParameterTemporalValueGetter, EmptyTemporalGetter>(*GetParametersManager(), SpatialValues{});
}

OwningPtr<ParameterCurrentValueGetter> RenderPlugin::MakeCurrentValueGetter()
{
    return MakeOwningAs<ParameterCurrentValueGetter, RecordingGetter>(*GetParametersManager());
}

nlohmann::json RenderPlugin::GetPreDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return {{"Stage", "PreDraw"}};
}

nlohmann::json RenderPlugin::GetDrawData(const ParameterCurrentValueGetter&, const ParameterTemporalValueGetter&)
{
    return {{"Stage", "Draw"}};
}

} // namespace ko::test

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    // The entry point that makes the process's plug-in object.
    return ko::MakeOwningAs<ko::PluginBase, ko::test::RenderPlugin>();
}
