/*
 * Sets up the Direct3D 12 render when it is constructed. It picks the first hardware adapter, in
 * high-performance order, that can make a feature-level 11.0 device. It then creates that device
 * and stores it as a DeviceDX12 keyed by the adapter's LUID, together with the render's descriptor
 * heap sizes. Shaders compiled for this render see one more define, which names the API.
 */
#include <PluginBase/Render/DX12/RenderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextConversion.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ko::render {
namespace {

using Microsoft::WRL::ComPtr;

uint64_t GetLuidKey(const LUID& luid)
{
    // Packs the LUID into one map key, with the high part in the upper 32 bits: HighPart 1 and
    // LowPart 2 give 0x100000002.
    return (static_cast<uint64_t>(static_cast<uint32_t>(luid.HighPart)) << 32) | luid.LowPart;
}

// The first high-performance adapter that is hardware and can make a feature-level 11.0 device.
ComPtr<IDXGIAdapter1> FindHardwareAdapter(IDXGIFactory6& factory)
{
    // Walks the adapters in the factory's high-performance order until enumeration fails, which
    // ends the search with null; software adapters and adapters whose description cannot be read
    // are skipped.
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> adapter;
        if (FAILED(factory.EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                      IID_PPV_ARGS(&adapter)))) {
            return nullptr;
        }
        DXGI_ADAPTER_DESC1 desc{};
        if (FAILED(adapter->GetDesc1(&desc)) || (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) {
            continue;
        }
        // A null output pointer only tests whether a device could be made, without keeping one.
        if (SUCCEEDED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            return adapter;
        }
    }
}

} // namespace

std::string GetAdapterNameDX12(const DXGI_ADAPTER_DESC1& desc)
{
    const auto* begin = std::begin(desc.Description);
    // Description is a fixed array, so the name ends at the first zero, or at the array's end when
    // there is none.
    const auto* end = std::find(begin, std::end(desc.Description), L'\0');
    return WideToUtf8(std::wstring(begin, end));
}

RenderDX12::RenderDX12(int32_t presentationMode)
    : Render(presentationMode)
{
    Init();
}

RenderDX12::~RenderDX12()
{
    // Cleared here so that each device, which was given a reference to this render, is destroyed
    // while the render is still whole.
    mDevices.clear();
}

std::vector<std::string> RenderDX12::GetShaderDefines() const
{
    std::vector<std::string> defines = Render::GetShaderDefines();
    defines.emplace_back("KO_GAPI_DX12");
    return defines;
}

void RenderDX12::Init()
{
    const UINT dxgiFactoryFlags = 0;
    ComPtr<IDXGIFactory4> factory;
    KO_CHECK_DX12(nullptr, CreateDXGIFactory2(dxgiFactoryFlags, IID_PPV_ARGS(&factory)),
                  "CreateDXGIFactory2(dxgiFactoryFlags, IID_PPV_ARGS(&factory))");
    ComPtr<IDXGIFactory6> factory6;
    KO_CHECK_DX12(nullptr, factory->QueryInterface(IID_PPV_ARGS(&factory6)),
                  "factory->QueryInterface(IID_PPV_ARGS(&factory6))");

    ComPtr<IDXGIAdapter1> hardwareAdapter = FindHardwareAdapter(*factory6.Get());
    if (!hardwareAdapter) {
        KO_FAIL("Failed to get compatible DX12 hardware adapter.");
    }
    ComPtr<ID3D12Device> device;
    KO_CHECK_DX12(nullptr, D3D12CreateDevice(hardwareAdapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)),
                  "D3D12CreateDevice( hardwareAdapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))");

    DXGI_ADAPTER_DESC1 desc{};
    // From here on the device is passed to each check, so a device-removed failure can report the
    // removal reason and details.
    KO_CHECK_DX12(device.Get(), hardwareAdapter->GetDesc1(&desc), "hardwareAdapter->GetDesc1(&desc)");
    OwningPtr<Device> made = MakeOwningAs<Device, DeviceDX12>(GetAdapterNameDX12(desc), *this, std::move(device),
                                                              std::move(hardwareAdapter));
    made->mDescriptorHeapSizes = mDescriptorHeapSizes;
    mDevices.insert_or_assign(GetLuidKey(desc.AdapterLuid), std::move(made));
}

} // namespace ko::render
