#include "Render/Fake/FakeRender.h"

namespace ko::test {

FakeRender::FakeRender(int32_t presentationMode)
    : Render(presentationMode)
{
    auto device = MakeOwningAs<render::Device, FakeDevice>("Fake Device", this);
    device->mDescriptorHeapSizes = mDescriptorHeapSizes;
    mDevices.emplace(1, std::move(device));
}

FakeDevice& FakeRender::GetFakeDevice() const
{
    return static_cast<FakeDevice&>(*GetAnyDevice());
}

FakeRenderAsVulkan::FakeRenderAsVulkan()
    : RenderCreatorRegistration(render::kRenderTypeVulkan,
                                [](uint32_t, int32_t mode) { return MakeOwningAs<render::Render, FakeRender>(mode); })
{
}

} // namespace ko::test
