/*
 * Checks the DX12 error-text helpers. They map HRESULT values to symbolic names, format a failed
 * call, and turn device-removed extended data breadcrumb lists plus a page-fault address into a
 * multi-line report. A small class links breadcrumb nodes held in a vector, so the formatter can
 * walk them from the head.
 */
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

TEST(ResultDX12Test, NamesTheExpectedResultsAndNumbersTheRest)
{
    // Known codes map to names. Any other value prints as "code " plus its signed 32-bit decimal,
    // so 0x80070005 becomes -2147024891. Zero is not named, and 0x887A0008 is unnamed although it
    // lies among named DXGI codes.
    const std::vector<std::pair<uint32_t, std::string>> names{
        {0x00000001, "S_FALSE"},
        {0x80004001, "E_NOTIMPL"},
        {0x80004005, "E_FAIL"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "E_INVALIDARG"},
        {0x887A0001, "DXGI_ERROR_INVALID_CALL"},
        {0x887A0002, "DXGI_ERROR_NOT_FOUND"},
        {0x887A0003, "DXGI_ERROR_MORE_DATA"},
        {0x887A0004, "DXGI_ERROR_UNSUPPORTED"},
        {0x887A0005, "DXGI_ERROR_DEVICE_REMOVED"},
        {0x887A0006, "DXGI_ERROR_DEVICE_HUNG"},
        {0x887A0007, "DXGI_ERROR_DEVICE_RESET"},
        {0x887A000A, "DXGI_ERROR_WAS_STILL_DRAWING"},
        {0x887A000B, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
        {0x887A000C, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
        {0x887A0020, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
        {0x887A0021, "DXGI_ERROR_NONEXCLUSIVE"},
        {0x887A0022, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
        {0x887A0023, "DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED"},
        {0x887A0024, "DXGI_ERROR_REMOTE_OUTOFMEMORY"},
        {0x887A0026, "DXGI_ERROR_ACCESS_LOST"},
        {0x887A0027, "DXGI_ERROR_WAIT_TIMEOUT"},
        {0x887A0028, "DXGI_ERROR_SESSION_DISCONNECTED"},
        {0x887A0029, "DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE"},
        {0x887A002A, "DXGI_ERROR_CANNOT_PROTECT_CONTENT"},
        {0x887A002B, "DXGI_ERROR_ACCESS_DENIED"},
        {0x887A002C, "DXGI_ERROR_NAME_ALREADY_EXISTS"},
        {0x887A002D, "DXGI_ERROR_SDK_COMPONENT_MISSING"},
        {0x887A0036, "DXGI_ERROR_ALREADY_EXISTS"},
        {0x887E0001, "D3D12_ERROR_ADAPTER_NOT_FOUND"},
        {0x887E0002, "D3D12_ERROR_DRIVER_VERSION_MISMATCH"},
        {0x00000000, "code 0"},
        {0x80070005, "code -2147024891"},
        {0x887A0008, "code -2005270520"},
    };
    for (const auto& [result, name] : names) {
        // On failure the code is printed in hex.
        EXPECT_EQ(HResultToString(static_cast<HRESULT>(result)), name) << std::hex << result;
    }
}

TEST(ResultDX12Test, CallErrorsQuoteTheCall)
{
    EXPECT_EQ(FormatDX12CallError("E_FAIL", "device->Call(x)"), "Failed to call DX12 function (E_FAIL): device->Call(x)");
}

TEST(ResultDX12Test, WithoutADeviceTheRemovalIsNamedOnly)
{
    // With a null device the text is only the result name, for the removal code as for any other.
    EXPECT_EQ(GetDX12ErrorText(nullptr, DXGI_ERROR_DEVICE_REMOVED), "DXGI_ERROR_DEVICE_REMOVED");
    EXPECT_EQ(GetDX12ErrorText(nullptr, E_FAIL), "E_FAIL");
}

// Breadcrumb lists as the device-removed extended data hands them out, linked from the first.
class BreadcrumbLists {
public:
    // The nodes are value-initialised, so every pointer and count starts as null or zero.
    explicit BreadcrumbLists(std::size_t count)
        : mNodes(count)
    {
        // Each node links to the next. The last keeps a null pNext, which ends the walk.
        for (std::size_t i = 0; i + 1 < count; ++i) {
            mNodes[i].pNext = &mNodes[i + 1];
        }
    }

    D3D12_AUTO_BREADCRUMB_NODE1& operator[](std::size_t index) { return mNodes[index]; }
    // An empty list gives a null head, matching the formatter's null case.
    const D3D12_AUTO_BREADCRUMB_NODE1* Head() const { return mNodes.empty() ? nullptr : mNodes.data(); }

private:
    std::vector<D3D12_AUTO_BREADCRUMB_NODE1> mNodes;
};

TEST(ResultDX12Test, DeviceRemovedDetailsListEachBreadcrumbList)
{
    const std::array<D3D12_AUTO_BREADCRUMB_OP, 3> history{D3D12_AUTO_BREADCRUMB_OP_SETMARKER,
                                                          D3D12_AUTO_BREADCRUMB_OP_DISPATCH,
                                                          D3D12_AUTO_BREADCRUMB_OP_COPYRESOURCE};
    // The last breadcrumb value is read through a pointer, so these must outlive the formatting.
    const uint32_t one = 1;
    const uint32_t three = 3;
    BreadcrumbLists lists(4);
    // When both names are set, the narrow name is used over the wide one.
    lists[0].pCommandListDebugNameA = "Narrow";
    lists[0].pCommandListDebugNameW = L"Wide ignored";
    lists[0].pLastBreadcrumbValue = &one;
    lists[0].BreadcrumbCount = 3;
    lists[0].pCommandHistory = history.data();
    lists[1].pCommandListDebugNameW = L"Wide \u00e9";
    lists[1].pLastBreadcrumbValue = &three;
    lists[1].BreadcrumbCount = 3;
    lists[1].pCommandHistory = history.data();
    lists[2].BreadcrumbCount = 2;
    lists[3].BreadcrumbCount = 2;
    lists[3].pCommandHistory = history.data();

    // List 0 completed 1 of 3, so the next operation is history[1], DISPATCH, printed as its value
    // 6. List 1 finished all 3, so it has no next operation. List 2 has no name, value or history,
    // giving "(unnamed)" and 0/2. List 3 has history but no value, so it counts 0 and names
    // history[0], printed as 0.
    EXPECT_EQ(FormatDeviceRemovedDetails(lists.Head(), 0xDEADBEEF000),
              "\nDRED list Narrow: 1/3 completed; next operation 6"
              "\nDRED list Wide \u00e9: 3/3 completed"
              "\nDRED list (unnamed): 0/2 completed"
              "\nDRED list (unnamed): 0/2 completed; next operation 0"
              "\nDRED page fault address: 0xdeadbeef000");
}

TEST(ResultDX12Test, DeviceRemovedDetailsStopAfter128Lists)
{
    // There are 130 linked nodes but only the first 128 produce a line, and a zero fault address
    // adds none.
    BreadcrumbLists lists(130);
    const std::string details = FormatDeviceRemovedDetails(lists.Head(), 0);
    std::size_t lines = 0;
    for (std::size_t at = details.find('\n'); at != std::string::npos; at = details.find('\n', at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 128u);
    // A null head prints nothing unless a non-zero fault address is given.
    EXPECT_EQ(FormatDeviceRemovedDetails(nullptr, 0), "");
    EXPECT_EQ(FormatDeviceRemovedDetails(nullptr, 0x10), "\nDRED page fault address: 0x10");
}

} // namespace
} // namespace ko::render
