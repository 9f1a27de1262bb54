// Makes the Direct3D 12 render available to Render::Create for both of its types. Linked as an
// object into the Windows module, so that the registration is there although nothing refers to it.
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/RenderFactory.h>

namespace ko::render {
namespace {

OwningPtr<Render> CreateRenderDX12(uint32_t, int32_t presentationMode)
{
    return MakeOwningAs<Render, RenderDX12>(presentationMode);
}

const RenderCreatorRegistration kDirect3D12RenderRegistration(kRenderTypeDirect3D12, CreateRenderDX12);
const RenderCreatorRegistration kDirect3D12AlternativeRenderRegistration(kRenderTypeDirect3D12Alternative,
                                                                         CreateRenderDX12);

} // namespace
} // namespace ko::render
