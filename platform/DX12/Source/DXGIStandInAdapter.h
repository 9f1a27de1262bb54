#pragma once

#include <Platform/DX12/StandIn.h>

namespace ko::platform {

// What D3D12CreateDevice reads of a stand-in adapter beside its DXGI interfaces.
class StandInAdapter {
public:
    virtual LUID GetLuid() const = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() const = 0;

protected:
    ~StandInAdapter() = default;
};

// The stand-in behind a DXGI adapter; null for null or anything else.
const StandInAdapter* AsStandInAdapter(IUnknown* adapter);

Vkd3dInstanceOptions GetVkd3dInstanceOptions();

} // namespace ko::platform
