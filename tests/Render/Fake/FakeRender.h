#pragma once

#include "Render/Fake/FakeDevice.h"

#include <PluginBase/Render/Render.h>

#include <cstdint>

namespace ko::test {

// A render with one FakeDevice named "Fake Device".
class FakeRender : public render::Render {
public:
    explicit FakeRender(int32_t presentationMode = render::kPresentationOffscreen);

    FakeDevice& GetFakeDevice() const;
};

} // namespace ko::test
