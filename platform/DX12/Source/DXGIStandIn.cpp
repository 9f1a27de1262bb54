#include <Platform/DX12/StandIn.h>

#include "DXGIStandInAdapter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace ko::platform {
namespace {

// A fixed identifier, so that a device made twice gets the same key.
constexpr LUID kDefaultLuid{0x4b4f4c55, 0x0001};
constexpr wchar_t kDefaultDescription[] = L"Direct3D 12 over Vulkan";

struct StandInState {
    std::mutex mutex;
    std::vector<DXGIAdapterStandIn> adapters = GetDefaultDXGIAdapters();
    Vkd3dInstanceOptions instanceOptions;
};

StandInState& GetState()
{
    static StandInState state;
    return state;
}

// COM reference counting shared by the stand-in's objects.
template <typename Interface>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++mReferences; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG references = --mReferences;
        if (references == 0) {
            delete this;
        }
        return references;
    }

private:
    std::atomic<ULONG> mReferences{1};
};

class Adapter final : public ComObject<IDXGIAdapter3>, public StandInAdapter {
public:
    explicit Adapter(DXGIAdapterStandIn description)
        : mDescription(std::move(description))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) {
            return E_POINTER;
        }
        const bool offered = iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIAdapter1) ||
                             (iid == __uuidof(IDXGIAdapter3) && mDescription.offersAdapter3);
        if (!offered) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IDXGIAdapter3*>(this);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override
    {
        if (!desc) {
            return E_INVALIDARG;
        }
        *desc = {};
        const std::size_t length = std::min(mDescription.description.size(), std::size(desc->Description));
        std::copy_n(mDescription.description.begin(), length, desc->Description);
        desc->DedicatedVideoMemory = mDescription.dedicatedVideoMemory;
        desc->AdapterLuid = mDescription.luid;
        desc->Flags = mDescription.flags;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT nodeIndex, DXGI_MEMORY_SEGMENT_GROUP,
                                                   DXGI_QUERY_VIDEO_MEMORY_INFO* info) override
    {
        if (!info || nodeIndex != 0) {
            return E_INVALIDARG;
        }
        if (FAILED(mDescription.videoMemoryResult)) {
            return mDescription.videoMemoryResult;
        }
        *info = mDescription.videoMemory;
        return S_OK;
    }

    LUID GetLuid() const override { return mDescription.luid; }
    D3D_FEATURE_LEVEL GetFeatureLevel() const override { return mDescription.featureLevel; }

private:
    const DXGIAdapterStandIn mDescription;
};

class Factory final : public ComObject<IDXGIFactory6> {
public:
    explicit Factory(std::vector<DXGIAdapterStandIn> adapters)
        : mAdapters(std::move(adapters))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) {
            return E_POINTER;
        }
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IDXGIFactory4) && iid != __uuidof(IDXGIFactory6)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IDXGIFactory6*>(this);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT adapterIndex, DXGI_GPU_PREFERENCE, REFIID iid,
                                                         void** adapter) override
    {
        if (!adapter) {
            return E_POINTER;
        }
        *adapter = nullptr;
        if (adapterIndex >= mAdapters.size()) {
            return DXGI_ERROR_NOT_FOUND;
        }
        auto* made = new (std::nothrow) Adapter(mAdapters[adapterIndex]);
        if (!made) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = made->QueryInterface(iid, adapter);
        made->Release();
        return result;
    }

private:
    // The list as it was when the factory was made, in preference order.
    const std::vector<DXGIAdapterStandIn> mAdapters;
};

} // namespace

std::vector<DXGIAdapterStandIn> GetDefaultDXGIAdapters()
{
    DXGIAdapterStandIn adapter;
    adapter.description = kDefaultDescription;
    adapter.luid = kDefaultLuid;
    return {adapter};
}

std::vector<DXGIAdapterStandIn> SetDXGIAdapters(std::vector<DXGIAdapterStandIn> adapters)
{
    StandInState& state = GetState();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.adapters, std::move(adapters));
}

Vkd3dInstanceOptions SetVkd3dInstanceOptions(Vkd3dInstanceOptions options)
{
    StandInState& state = GetState();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.instanceOptions, std::move(options));
}

Vkd3dInstanceOptions GetVkd3dInstanceOptions()
{
    StandInState& state = GetState();
    std::lock_guard lock(state.mutex);
    return state.instanceOptions;
}

const StandInAdapter* AsStandInAdapter(IUnknown* adapter)
{
    IDXGIAdapter1* dxgiAdapter = nullptr;
    if (!adapter || FAILED(adapter->QueryInterface(__uuidof(IDXGIAdapter1), reinterpret_cast<void**>(&dxgiAdapter)))) {
        return nullptr;
    }
    dxgiAdapter->Release();
    return dynamic_cast<const StandInAdapter*>(dxgiAdapter);
}

} // namespace ko::platform

HRESULT WINAPI CreateDXGIFactory2(UINT flags, REFIID iid, void** factory)
{
    if (!factory) {
        return E_POINTER;
    }
    *factory = nullptr;
    if (flags != 0) {
        return DXGI_ERROR_INVALID_CALL;
    }
    ko::platform::StandInState& state = ko::platform::GetState();
    std::vector<ko::platform::DXGIAdapterStandIn> adapters;
    {
        std::lock_guard lock(state.mutex);
        adapters = state.adapters;
    }
    auto* made = new (std::nothrow) ko::platform::Factory(std::move(adapters));
    if (!made) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = made->QueryInterface(iid, factory);
    made->Release();
    return result;
}
