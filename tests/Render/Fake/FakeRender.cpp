/*
 * Builds a FakeRender around a single fake device, plus a registration that hands out FakeRenders
 * wherever a Vulkan render is created.
 */
#include "Render/Fake/FakeRender.h"

#include <utility>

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
    // The static_cast holds because the constructor stores only a FakeDevice.
    return static_cast<FakeDevice&>(*GetAnyDevice());
}

FakeRenderAsVulkan::FakeRenderAsVulkan(std::function<void(FakeRender& render)> made)
    : RenderCreatorRegistration(render::kRenderTypeVulkan, [made = std::move(made)](uint32_t, int32_t mode) {
        OwningPtr<render::Render> render = MakeOwningAs<render::Render, FakeRender>(mode);
        // An empty std::function is skipped, since calling it would throw std::bad_function_call.
        if (made) {
            made(static_cast<FakeRender&>(*render));
        }
        return render;
    })
{
}

} // namespace ko::test
