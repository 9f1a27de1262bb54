#pragma once

#include "Render/Fake/FakeDevice.h"

#include <PluginBase/Render/Render.h>

#include <cstdint>

namespace ko::test {

// A render with one FakeDevice, "Fake Device", or with none.
class FakeRender : public render::Render {
public:
    explicit FakeRender(int32_t presentationMode = render::kPresentationOffscreen, bool withDevice = true);
    ~FakeRender() override;

    // Throws when the render has no device.
    FakeDevice& GetFakeDevice() const;
};

} // namespace ko::test
