/*
 * Starts each back end through Render::Create with offscreen presentation. Vulkan registers its
 * own creator, which passes the diagnostics of mErrors, while DX12 takes its registration from
 * RegisterDX12Render. In both, the registration is a local, so the creator is registered only
 * while Start runs.
 */
#include "Render/Contract/BackEnds.h"

#include <PluginBase/Render/RenderFactory.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

namespace ko::test {

OwningPtr<render::Render> VulkanBackEnd::Start()
{
    const render::InstanceDiagnosticsVulkan diagnostics = mErrors.MakeDiagnostics();
    const render::RenderCreatorRegistration validated(
        render::kRenderTypeVulkan, [&diagnostics](uint32_t, int32_t presentationMode) {
            return MakeOwningAs<render::Render, render::RenderVulkan>(presentationMode, diagnostics);
        });
    return render::Render::Create(render::kRenderTypeVulkan, 0, render::kPresentationOffscreen);
}

OwningPtr<render::Render> DX12BackEnd::Start()
{
    const render::RenderCreatorRegistration registration = RegisterDX12Render();
    return render::Render::Create(render::kRenderTypeDirect3D12, 0, render::kPresentationOffscreen);
}

} // namespace ko::test
