#pragma once

#include "Render/Fake/FakeDevice.h"

#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderFactory.h>

#include <cstdint>
#include <functional>

namespace ko::test {

// A render with one FakeDevice named "Fake Device".
class FakeRender : public render::Render {
public:
    explicit FakeRender(int32_t presentationMode = render::kPresentationOffscreen);

    FakeDevice& GetFakeDevice() const;
};

// While it lives, Render::Create makes a FakeRender where the Vulkan back end was asked for; made,
// when given, sees every render so made.
class FakeRenderAsVulkan : public render::RenderCreatorRegistration {
public:
    explicit FakeRenderAsVulkan(std::function<void(FakeRender& render)> made = {});
};

} // namespace ko::test
