/*
 * Provides DXGI on Linux as a factory, adapters and swap chains, all driven by one process-wide
 * state that tests replace. CreateDXGIFactory2 copies the current adapter list into a Factory
 * under the state's mutex, so SetDXGIAdapters affects only factories made afterwards. Each
 * enumeration builds a fresh Adapter from one entry of that copy. Swap chains come from the
 * factory and a command queue: they take the queue's device, create their buffers as committed
 * textures, and read or update the shared swap-chain state under the same mutex on creation,
 * presentation and resize. Every object starts with one reference, so creators query the wanted
 * interface and then drop their own.
 */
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

// One mutex guards the adapter list, the Vulkan instance options and the swap-chain state. The
// list starts as the single default adapter.
struct StandInState {
    std::mutex mutex;
    std::vector<DXGIAdapterStandIn> adapters = GetDefaultDXGIAdapters();
    Vkd3dInstanceOptions instanceOptions;
    DXGISwapChainStandInState swapChains;
};

StandInState& GetState()
{
    // A function-local static is built on first use, with thread-safe initialisation. This way the
    // default list exists before any factory or setter reads it, whatever order other files'
    // statics are initialised in.
    static StandInState state;
    return state;
}

// COM reference counting shared by the stand-in's objects.
template <typename Interface>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    // The count is atomic so that references can be taken and dropped on several threads.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mReferences; }
    // Deletes the object when the count reaches zero and returns the decremented value. After a
    // zero, the caller must not touch the object again.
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

// Also derives from StandInAdapter so that AsStandInAdapter can reach the LUID and feature level
// from a COM pointer by dynamic_cast.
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
        // IDXGIAdapter3 is offered only when the description allows it, so tests can make adapters
        // without it. Every accepted interface is handed out as the same IDXGIAdapter3 pointer,
        // which is valid because IUnknown and IDXGIAdapter1 are both bases of IDXGIAdapter3.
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
        // At most the field's 128 units are copied. The reset of *desc above zero-terminates any
        // shorter text: the 23-unit default description fills units 0 to 22, and the rest stay
        // zero.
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
        // Only node 0 exists. The segment group is ignored, so local and non-local queries get the
        // same configured info.
        if (!info || nodeIndex != 0) {
            return E_INVALIDARG;
        }
        // A failure configured by a test is returned without writing *info.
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

// Runs change on the shared swap-chain state while holding the mutex and returns what change
// returns. Every access to that state in this file goes through here.
template <typename Change>
auto ChangeSwapChainState(Change change)
{
    StandInState& state = GetState();
    std::lock_guard lock(state.mutex);
    return change(state.swapChains);
}

// A flip-model swap chain without a window: its buffers are committed textures of the queue's device,
// and it presents by moving to the next buffer and signalling its frame-latency event.
class SwapChain final : public ComObject<IDXGISwapChain3> {
public:
    // Makes the object with one reference, then fills it in a required order: the device from the
    // queue (CreateBuffers uses it), then the buffers, then the latency event unless the shared
    // state asks for none. On failure that one reference is released, which destroys the partial
    // object. *swapChain is written only on success.
    static HRESULT Create(ID3D12CommandQueue* queue, const DXGI_SWAP_CHAIN_DESC1& desc, IDXGISwapChain1** swapChain)
    {
        auto* made = new (std::nothrow) SwapChain(desc);
        if (!made) {
            return E_OUTOFMEMORY;
        }
        HRESULT result = queue->GetDevice(IID_PPV_ARGS(&made->mDevice));
        if (SUCCEEDED(result)) {
            result = made->CreateBuffers();
        }
        const bool withoutLatencyObject =
            ChangeSwapChainState([](DXGISwapChainStandInState& state) { return state.withoutFrameLatencyObject; });
        if (SUCCEEDED(result) && !withoutLatencyObject) {
            // Auto-reset and initially signalled, so the first wait returns at once before any
            // present. Each real Present signals it again.
            made->mLatencyEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
            result = made->mLatencyEvent ? S_OK : E_OUTOFMEMORY;
        }
        if (FAILED(result)) {
            made->Release();
            return result;
        }
        *swapChain = made;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object) {
            return E_POINTER;
        }
        // All four accepted interfaces are returned as the one IDXGISwapChain3 pointer.
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IDXGISwapChain1) && iid != __uuidof(IDXGISwapChain2) &&
            iid != __uuidof(IDXGISwapChain3)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IDXGISwapChain3*>(this);
        return S_OK;
    }

    // The sync interval is ignored. A DXGI_PRESENT_TEST call neither counts nor advances. A real
    // present raises presentCount under the mutex, moves to the next buffer and signals the
    // latency event. Occlusion is reported either way, but it does not stop the buffer from
    // advancing.
    HRESULT STDMETHODCALLTYPE Present(UINT, UINT flags) override
    {
        const bool occluded = ChangeSwapChainState([flags](DXGISwapChainStandInState& state) {
            if ((flags & DXGI_PRESENT_TEST) == 0) {
                ++state.presentCount;
            }
            return state.occluded;
        });
        if ((flags & DXGI_PRESENT_TEST) == 0) {
            // The index wraps around the buffer count: with three buffers it goes 0, 1, 2, 0.
            mCurrent = (mCurrent + 1) % static_cast<UINT>(mBuffers.size());
            if (mLatencyEvent) {
                SetEvent(mLatencyEvent);
            }
        }
        return occluded ? DXGI_STATUS_OCCLUDED : S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID iid, void** surface) override
    {
        if (!surface || buffer >= mBuffers.size()) {
            return DXGI_ERROR_INVALID_CALL;
        }
        // The buffer's own QueryInterface adds the caller's reference.
        return mBuffers[buffer]->QueryInterface(iid, surface);
    }

    // Accepted and ignored, since there is no window.
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL, IDXGIOutput*) override { return S_OK; }

    // The requested format is recorded in the shared state even when it is DXGI_FORMAT_UNKNOWN,
    // but in that case the buffers keep their current format. The buffer count, width and height
    // are taken as given. The index restarts at 0 because the buffers are all rebuilt.
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT) override
    {
        ChangeSwapChainState([format](DXGISwapChainStandInState& state) { state.lastResizeFormat = format; });
        mDesc.BufferCount = bufferCount;
        mDesc.Width = width;
        mDesc.Height = height;
        if (format != DXGI_FORMAT_UNKNOWN) {
            mDesc.Format = format;
        }
        mCurrent = 0;
        return CreateBuffers();
    }

    // Zero is rejected, but no other value is stored. The event is still signalled once per
    // present.
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) override
    {
        return maxLatency == 0 ? DXGI_ERROR_INVALID_CALL : S_OK;
    }
    // The caller closes it.
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override { return mLatencyEvent; }
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override { return mCurrent; }

private:
    explicit SwapChain(const DXGI_SWAP_CHAIN_DESC1& desc)
        : mDesc(desc)
    {
    }

    // Drops the old buffers first. It then creates BufferCount single-mip, single-sample
    // render-target textures in the default heap, each starting in the PRESENT state. If one
    // creation fails, the buffers made before it stay in mBuffers and that error is returned.
    HRESULT CreateBuffers()
    {
        mBuffers.clear();
        D3D12_HEAP_PROPERTIES heap{};
        heap.Type = D3D12_HEAP_TYPE_DEFAULT;
        D3D12_RESOURCE_DESC desc{};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        desc.Width = mDesc.Width;
        desc.Height = mDesc.Height;
        desc.DepthOrArraySize = 1;
        desc.MipLevels = 1;
        desc.Format = mDesc.Format;
        desc.SampleDesc = {1, 0};
        desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        for (UINT i = 0; i < mDesc.BufferCount; ++i) {
            Microsoft::WRL::ComPtr<ID3D12Resource> buffer;
            const HRESULT result = mDevice->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                                    D3D12_RESOURCE_STATE_PRESENT, nullptr,
                                                                    IID_PPV_ARGS(&buffer));
            if (FAILED(result)) {
                return result;
            }
            mBuffers.push_back(std::move(buffer));
        }
        return S_OK;
    }

    DXGI_SWAP_CHAIN_DESC1 mDesc;
    // Set from the queue in Create before CreateBuffers, which relies on it.
    Microsoft::WRL::ComPtr<ID3D12Device> mDevice;
    std::vector<Microsoft::WRL::ComPtr<ID3D12Resource>> mBuffers;
    // Null when the swap chain was made without a frame-latency object. Present then skips
    // signalling it.
    HANDLE mLatencyEvent = nullptr;
    UINT mCurrent = 0;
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

    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                     IDXGISwapChain1** swapChain) override
    {
        // The window, full-screen description and output are ignored.
        if (!swapChain || !desc || !device) {
            return E_INVALIDARG;
        }
        *swapChain = nullptr;
        Microsoft::WRL::ComPtr<ID3D12CommandQueue> queue;
        // The device must answer as a command queue. At least two buffers and the flip-discard
        // effect are required, and anything else is an invalid call.
        if (FAILED(device->QueryInterface(IID_PPV_ARGS(&queue))) || desc->BufferCount < 2 ||
            desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD) {
            return DXGI_ERROR_INVALID_CALL;
        }
        return SwapChain::Create(queue.Get(), *desc, swapChain);
    }

    // The GPU preference is ignored, so adapters come in list order. Each call makes a new Adapter
    // copied from the list. Its creation reference is dropped after QueryInterface, so on success
    // the caller holds the only reference, and a refused interface destroys it.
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

// The default adapter has the fixed description and LUID. All other fields keep their defaults: no
// flags, no dedicated memory, IDXGIAdapter3 offered and feature level 12_1.
std::vector<DXGIAdapterStandIn> GetDefaultDXGIAdapters()
{
    DXGIAdapterStandIn adapter;
    adapter.description = kDefaultDescription;
    adapter.luid = kDefaultLuid;
    return {adapter};
}

// Factories already made keep their own copy of the list.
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

// The whole state is replaced, counters included, so passing a default-constructed state also
// resets presentCount and lastResizeFormat.
DXGISwapChainStandInState SetDXGISwapChainState(DXGISwapChainStandInState swapChains)
{
    return ChangeSwapChainState([&swapChains](DXGISwapChainStandInState& state) {
        return std::exchange(state, swapChains);
    });
}

DXGISwapChainStandInState GetDXGISwapChainState()
{
    return ChangeSwapChainState([](DXGISwapChainStandInState& state) { return state; });
}

Vkd3dInstanceOptions GetVkd3dInstanceOptions()
{
    StandInState& state = GetState();
    std::lock_guard lock(state.mutex);
    return state.instanceOptions;
}

// Anything that does not answer IDXGIAdapter1 yields null. The reference from the query is dropped
// at once, and the caller's own reference keeps the object alive while the result is used.
// dynamic_cast gives null for any adapter that is not one of this file's Adapter objects.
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

// Only zero flags are accepted. The adapter list is copied under the lock, and the factory is
// built outside it. As with adapters, the creation reference is dropped once QueryInterface has
// added the caller's.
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

HRESULT WINAPI CreateDXGIFactory1(REFIID iid, void** factory)
{
    // Equivalent to CreateDXGIFactory2 with no flags.
    return CreateDXGIFactory2(0, iid, factory);
}
