#pragma once

#include <PluginBase/Render/Render.h>

#include <Platform/DX12/Direct3D12.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ko::render {

// The adapter's description up to its terminating zero or the end of its field, as UTF-8.
std::string GetAdapterNameDX12(const DXGI_ADAPTER_DESC1& desc);

// The Direct3D 12 render: one device on the first high-performance hardware adapter that can make
// a feature-level 11.0 device, keyed by the adapter's LUID.
class RenderDX12 : public Render {
public:
    explicit RenderDX12(int32_t presentationMode);
    ~RenderDX12() override;

    std::vector<std::string> GetShaderDefines() const override;

private:
    void Init();
};

} // namespace ko::render
