/*
 * Brings up the Direct3D 12 render under gtest and checks what its device reports: the name and
 * shader defines, the adapter chosen, the limits kept, cached command signatures, video memory and
 * error texts. The DX12Test fixture supplies the device and collects validation errors.
 * AdapterChoiceDX12Test instead builds each render itself over an adapter list that
 * ScopedDXGIAdapters installs for one scope. Its TearDown fails any test that leaves validation
 * errors behind.
 */
#include "Render/DX12/DX12TestFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

namespace ko::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using RenderDX12Test = DX12Test;

TEST_F(RenderDX12Test, RenderComesUpOnTheStandInAdapter)
{
    render::DeviceDX12& device = GetDevice();
    EXPECT_EQ(device.GetName(), "Direct3D 12 over Vulkan");
    EXPECT_THAT(GetRender().GetShaderDefines(), ElementsAre("KO_API_AE", "KO_GAPI_DX12"));

    // LUID has no equality operator, so its two halves are compared one at a time against the
    // first adapter of the default list.
    const LUID luid = platform::CallReturningStruct<LUID>(device.GetNativeDevice(), &ID3D12Device::GetAdapterLuid);
    const LUID expected = platform::GetDefaultDXGIAdapters().front().luid;
    EXPECT_EQ(luid.LowPart, expected.LowPart);
    EXPECT_EQ(luid.HighPart, expected.HighPart);
    EXPECT_THAT(GetRender().GetDescription(), HasSubstr("Direct3D 12 over Vulkan"));
}

TEST_F(RenderDX12Test, DeviceTakesTheFallbacksOfThisRuntime)
{
    render::DeviceDX12& device = GetDevice();
    EXPECT_EQ(device.mMaxTextureSize, 16384);
    EXPECT_EQ(device.mMaxBufferSize, 1099511627775ull);
    EXPECT_FALSE(device.mWaveOpsSupported);
    EXPECT_EQ(device.GetHighestRootSignatureVersion(), static_cast<uint32_t>(D3D_ROOT_SIGNATURE_VERSION_1_0));
    EXPECT_FALSE(device.IsFrameCaptureAvailable());
}

TEST_F(RenderDX12Test, CommandSignaturesAreMadeOnceWithTheirStrides)
{
    render::DeviceDX12& device = GetDevice();
    ID3D12CommandSignature* draw = device.GetDrawCommandSignature();
    ID3D12CommandSignature* drawIndexed = device.GetDrawIndexedCommandSignature();
    ID3D12CommandSignature* dispatch = device.GetDispatchCommandSignature();
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(drawIndexed, nullptr);
    ASSERT_NE(dispatch, nullptr);
    // A second call returns the same pointer, so each signature is made once and then kept by the
    // device.
    EXPECT_EQ(device.GetDrawCommandSignature(), draw);
    EXPECT_EQ(device.GetDispatchCommandSignature(), dispatch);
    // These are the byte strides of the argument structs: four UINTs for a draw, five 4-byte
    // fields for an indexed draw and three UINTs for a dispatch.
    EXPECT_EQ(sizeof(D3D12_DRAW_ARGUMENTS), 16u);
    EXPECT_EQ(sizeof(D3D12_DRAW_INDEXED_ARGUMENTS), 20u);
    EXPECT_EQ(sizeof(D3D12_DISPATCH_ARGUMENTS), 12u);
}

TEST_F(RenderDX12Test, VideoMemoryComesFromTheAdapter)
{
    // The stand-in's default adapter reports neither a budget nor dedicated memory.
    EXPECT_FALSE(GetDevice().GetVideoMemoryInfo().valid);
}

TEST_F(RenderDX12Test, DeviceRemovalWithoutExtendedDataNamesTheReasonOnly)
{
    // The removal text ends in the removed-reason code, which is 0 here. Other HRESULTs come back
    // as their symbolic names.
    EXPECT_EQ(GetDevice().GetErrorText(DXGI_ERROR_DEVICE_REMOVED), "Device removed code 0");
    EXPECT_EQ(GetDevice().GetErrorText(E_INVALIDARG), "E_INVALIDARG");
}

TEST_F(RenderDX12Test, ValidationErrorsReachTheFixture)
{
    // Goes straight to the native device, bypassing the render, with a call that the validation
    // layer reports.
    Vkd3dValidation::ProvokeError(GetDevice().GetNativeDevice());
    EXPECT_THAT(TakeValidationErrors(), Not(IsEmpty()));
}

// Adapter choice on stand-in adapter lists, each render made under the validation layer.
class AdapterChoiceDX12Test : public ::testing::Test {
protected:
    // The LUID low part is fixed at 7, so the high part tells the adapters apart. Each test gives
    // every adapter a distinct value.
    static platform::DXGIAdapterStandIn MakeAdapter(const wchar_t* name, LONG luidHigh, UINT flags = 0)
    {
        platform::DXGIAdapterStandIn adapter;
        adapter.description = name;
        adapter.luid = {7, luidHigh};
        adapter.flags = flags;
        return adapter;
    }

    OwningPtr<render::Render> CreateRender()
    {
        // The registration is a local, so the DX12 creator is registered only for the Create call
        // that follows.
        const render::RenderCreatorRegistration registration = RegisterDX12Render();
        return render::Render::Create(render::kRenderTypeDirect3D12, 0, render::kPresentationOffscreen);
    }

    // Every adapter-choice test must finish with an empty validation list.
    void TearDown() override { EXPECT_THAT(mValidation.TakeErrors(), IsEmpty()) << "validation errors"; }

    Vkd3dValidation mValidation;
};

TEST_F(AdapterChoiceDX12Test, OnlySoftwareAdaptersFail)
{
    const ScopedDXGIAdapters adapters({MakeAdapter(L"Basic", 1, DXGI_ADAPTER_FLAG_SOFTWARE)});
    try {
        CreateRender();
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        // typeid compares the exact type, so an exception of a class derived from Exception would
        // fail this check.
        EXPECT_EQ(typeid(exception), typeid(Exception));
        // The message must carry this text inside quotes.
        EXPECT_THAT(exception.what(), HasSubstr("\"Failed to get compatible DX12 hardware adapter.\""));
    }
}

TEST_F(AdapterChoiceDX12Test, AdaptersThatCannotMakeTheDeviceAreSkippedAndTheFirstOtherWins)
{
    platform::DXGIAdapterStandIn tooOld = MakeAdapter(L"Old", 1);
    tooOld.featureLevel = D3D_FEATURE_LEVEL_10_0;
    platform::DXGIAdapterStandIn first = MakeAdapter(L"First", 2);
    platform::DXGIAdapterStandIn second = MakeAdapter(L"Second", 3);
    second.dedicatedVideoMemory = SIZE_T{64} << 30;
    const ScopedDXGIAdapters adapters(
        {MakeAdapter(L"Software", 4, DXGI_ADAPTER_FLAG_SOFTWARE), tooOld, first, second});
    const OwningPtr<render::Render> render = CreateRender();
    EXPECT_EQ(render->GetAnyDevice()->GetName(), "First");
}

TEST_F(AdapterChoiceDX12Test, VideoMemoryComesFromTheAdapterBudget)
{
    platform::DXGIAdapterStandIn adapter = MakeAdapter(L"Budget", 1);
    adapter.dedicatedVideoMemory = SIZE_T{8} << 30;
    // 9 GiB in use against 8 GiB of dedicated memory gives 0 available bytes, while the total
    // stays 8 GiB.
    adapter.videoMemory.CurrentUsage = uint64_t{9} << 30;
    const ScopedDXGIAdapters adapters({adapter});
    const OwningPtr<render::Render> render = CreateRender();
    const render::VideoMemoryInfo info = render->GetAnyDevice()->GetVideoMemoryInfo();
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.totalBytes, uint64_t{8} << 30);
    EXPECT_EQ(info.availableBytes, 0u);
}

TEST_F(AdapterChoiceDX12Test, AdaptersWithoutTheMemoryInterfaceReportNoMemory)
{
    platform::DXGIAdapterStandIn adapter = MakeAdapter(L"Old interface", 1);
    adapter.dedicatedVideoMemory = SIZE_T{8} << 30;
    adapter.offersAdapter3 = false;
    platform::DXGIAdapterStandIn failing = MakeAdapter(L"Failing query", 2);
    failing.dedicatedVideoMemory = SIZE_T{8} << 30;
    failing.videoMemoryResult = E_FAIL;
    // One adapter offers no adapter3 interface and the other's memory query returns E_FAIL. Both
    // must report invalid memory info despite 8 GiB of dedicated memory.
    for (const platform::DXGIAdapterStandIn& candidate : {adapter, failing}) {
        // The scope ends with each iteration, so each render sees only its own candidate. The
        // render is a temporary, destroyed at the end of the statement.
        const ScopedDXGIAdapters adapters({candidate});
        EXPECT_FALSE(CreateRender()->GetAnyDevice()->GetVideoMemoryInfo().valid);
    }
}

} // namespace
} // namespace ko::test
