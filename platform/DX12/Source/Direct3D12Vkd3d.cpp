// The Direct3D 12 entry points on vkd3d.
#include <Platform/DX12/Direct3D12.h>

#include "DXGIStandInAdapter.h"
#include "Vkd3dLoader.h"

#include <string>
#include <vector>

namespace {

// Given to vkd3d as its event-signal callback, so that fences signal this layer's events. A null
// handle makes SetEvent fail, which gives E_HANDLE.
int32_t SignalEvent(void* event)
{
    return SetEvent(event) ? S_OK : E_HANDLE;
}

} // namespace

HRESULT WINAPI D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID iid, void** device)
{
    LUID luid{};
    if (adapter) {
        const ko::platform::StandInAdapter* standIn = ko::platform::AsStandInAdapter(adapter);
        if (!standIn) {
            return E_INVALIDARG;
        }
        if (standIn->GetFeatureLevel() < minimumFeatureLevel) {
            return E_FAIL;
        }
        luid = standIn->GetLuid();
    }
    const ko::platform::Vkd3dInstanceOptions options = ko::platform::GetVkd3dInstanceOptions();
    // These pointers borrow from options, which lives until the call below returns.
    std::vector<const char*> extensions;
    for (const std::string& extension : options.extensions) {
        extensions.push_back(extension.c_str());
    }
    const KoVkd3dInstanceOptions instanceOptions{options.getInstanceProcAddr, extensions.data(),
                                                 static_cast<uint32_t>(extensions.size())};
    return KoVkd3dCreateDevice(adapter, luid.LowPart, luid.HighPart, minimumFeatureLevel, &iid, device, &SignalEvent,
                               &instanceOptions);
}

HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* desc, D3D_ROOT_SIGNATURE_VERSION version,
                                           ID3DBlob** blob, ID3DBlob** errorBlob)
{
    // The blob pointers become void** to cross into the C loader, which casts them back.
    return KoVkd3dSerializeRootSignature(desc, version, reinterpret_cast<void**>(blob),
                                         reinterpret_cast<void**>(errorBlob));
}

HRESULT WINAPI D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* desc, ID3DBlob** blob,
                                                    ID3DBlob** errorBlob)
{
    return KoVkd3dSerializeVersionedRootSignature(desc, reinterpret_cast<void**>(blob),
                                                  reinterpret_cast<void**>(errorBlob));
}

HRESULT WINAPI D3D12CreateRootSignatureDeserializer(LPCVOID data, SIZE_T size, REFIID iid, void** deserializer)
{
    return KoVkd3dCreateRootSignatureDeserializer(data, size, &iid, deserializer);
}

HRESULT WINAPI D3D12CreateVersionedRootSignatureDeserializer(LPCVOID data, SIZE_T size, REFIID iid,
                                                             void** deserializer)
{
    return KoVkd3dCreateVersionedRootSignatureDeserializer(data, size, &iid, deserializer);
}
