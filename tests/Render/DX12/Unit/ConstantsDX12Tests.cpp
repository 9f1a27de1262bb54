#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include "Render/DX12/ConstantsInternalDX12.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// One translation checked row by row over raw values, then at the values that must throw.
struct TableCase {
    std::string name;
    std::function<int64_t(int32_t)> translate;
    std::vector<std::pair<int32_t, int64_t>> rows;
    std::vector<int32_t> throwing;
    std::string message; // with "{}" for the value
};

template <typename Enum, typename Function>
std::function<int64_t(int32_t)> Raw(Function function)
{
    return [function](int32_t value) { return static_cast<int64_t>(function(static_cast<Enum>(value))); };
}

std::vector<TableCase> GetTableCases()
{
    return {
        {"format",
         Raw<Format>(GetFormatDX12),
         {{0, 0},   {1, 2},   {2, 3},   {3, 4},   {4, 6},   {5, 10},  {6, 11},  {7, 12},  {8, 13},
          {9, 14},  {10, 16}, {11, 17}, {12, 18}, {13, 28}, {14, 29}, {15, 30}, {16, 31}, {17, 32},
          {18, 34}, {19, 35}, {20, 36}, {21, 37}, {22, 38}, {23, 40}, {24, 41}, {25, 42}, {26, 43},
          {27, 45}, {28, 47}, {29, 54}, {30, 55}, {31, 56}, {32, 57}, {33, 58}, {34, 59}, {35, 61},
          {36, 62}, {37, 63}, {38, 64}, {39, 65}, {40, 87}, {41, 91}, {42, 49}},
         {43, 255},
         "Failed to get the DX12 format for the value of {}"},
        {"heap type",
         Raw<MemoryType>(GetHeapTypeDX12),
         {{0, 1}, {1, 2}, {2, 3}},
         {3, -1},
         "Failed to get the DX12 heap type for the value of {}"},
        {"descriptor heap type",
         Raw<DescriptorHeapType>(GetDescriptorHeapTypeDX12),
         {{0, 0}, {1, 2}, {2, 3}, {3, 1}},
         {4},
         "Failed to get the DX12 descriptor heap type for the value of {}"},
        {"texture state",
         Raw<TextureState>([](TextureState state) { return GetResourceStateDX12(state); }),
         {{0, 0},
          {1, 0x80},
          {2, 0x40},
          {3, 0xC0},
          {4, 0x4},
          {5, 0x10},
          {6, 0x20},
          {7, 0x400},
          {8, 0x800},
          {9, 0x1000},
          {10, 0x2000},
          {11, 0x8},
          {12, 0}},
         {13},
         "Failed to get the DX12 resource state for the value of {}"},
        {"buffer state",
         Raw<BufferState>([](BufferState state) { return GetResourceStateDX12(state); }),
         {{0, 0}, {1, 0x400}, {2, 0x800}, {3, 0xAC3}, {4, 0x240}, {5, 0x8}},
         {6},
         "Failed to get the DX12 buffer state for the value of {}"},
        {"dimension",
         Raw<TextureDimension>(GetResourceDiamensionDX12),
         {{0, 2}, {1, 3}, {2, 4}},
         {3},
         "Failed to get the DX12 resource diamension for the value of {}"},
        {"texture usage",
         Raw<TextureUsage>([](TextureUsage usage) { return GetResourceFlagsDX12(usage); }),
         {{0, 0}, {1, 0x1}, {2, 0x1}, {3, 0x5}, {4, 0x2}, {5, 0x4}, {6, 0x8}, {7, 0}},
         {8},
         "Failed to get the DX12 resource flags for the value of {}"},
        {"buffer flags",
         Raw<BufferFlags>([](BufferFlags flags) { return GetResourceFlagsDX12(flags); }),
         {{0, 0}, {1, 0x4}, {2, 0x8}},
         {3},
         "Failed to get the DX12 resource flags for the value of {}"},
        {"topology type",
         Raw<PrimitiveTopologyType>(GetPrimitiveTopologyTypeDX12),
         {{0, 1}, {1, 2}, {2, 3}},
         {3},
         "Failed to get the DX12 primitive topology type for the value of {}"},
        {"topology",
         Raw<PrimitiveTopology>(GetPrimitiveTopologyDX12),
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
         {6},
         "Failed to get the DX12 primitive topology for the value of {}"},
        {"filter",
         Raw<Filter>(GetFilterTypeDX12),
         {{0, 0}, {1, 1}},
         {2, -1},
         "Failed to get the DX12 texture filter type for the value of {}"},
        {"address mode",
         Raw<AddressMode>(GetTextureAddressModeDX12),
         {{0, 1}, {1, 2}, {2, 3}},
         {3},
         "Failed to get the DX12 texture address mode for the value of {}"},
        {"index format",
         Raw<IndexFormat>(GetIndexFormatDX12),
         {{0, 57}, {1, 42}},
         {2},
         "Failed to get the DX12 index format for the value of {}"},
        {"range type",
         Raw<DescriptorRangeType>(GetNativeRangeType),
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}},
         {6},
         "Failed to get the DX12 descriptor range type for the value of {}"},
        {"visibility",
         Raw<ShaderVisibility>(GetNativeShaderVisibility),
         {{0, 0}, {1, 1}, {2, 5}},
         {3},
         "Failed to get the DX12 shager visibility for the value of {}"},
    };
}

TEST(ConstantsDX12Test, TablesTranslateRowByRowAndRejectTheRest)
{
    for (const TableCase& table : GetTableCases()) {
        SCOPED_TRACE(table.name);
        for (const auto& [value, expected] : table.rows) {
            EXPECT_EQ(table.translate(value), expected) << "value " << value;
        }
        for (int32_t value : table.throwing) {
            const std::string message = fmt::format(fmt::runtime(table.message), value);
            EXPECT_THAT([&] { table.translate(value); }, ThrowsMessage<Exception>(HasSubstr('"' + message + '"')));
        }
    }
}

// The pipeline-state translations never throw: values outside their tables fall back.
TEST(ConstantsDX12Test, PipelineTablesFallBack)
{
    const std::vector<TableCase> tables{
        {"stencil op",
         Raw<StencilOp>(GetStencilOpDX12),
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 1}, {-1, 1}},
         {},
         {}},
        {"comparison",
         Raw<ComparisonFunc>(GetComparisonFuncDX12),
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 0}, {-1, 0}},
         {},
         {}},
        {"blend factor",
         Raw<BlendFactor>(GetBlendFactorDX12),
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 1}},
         {},
         {}},
        {"blend op", Raw<BlendOp>(GetBlendOpDX12), {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}}, {}, {}},
        {"fill mode", Raw<FillMode>(GetFillModeDX12), {{0, 3}, {1, 2}, {2, 3}}, {}, {}},
        {"cull mode", Raw<CullMode>(GetCullModeDX12), {{0, 1}, {1, 2}, {2, 3}, {3, 1}}, {}, {}},
    };
    for (const TableCase& table : tables) {
        SCOPED_TRACE(table.name);
        for (const auto& [value, expected] : table.rows) {
            EXPECT_EQ(table.translate(value), expected) << "value " << value;
        }
    }
}

TEST(ConstantsDX12Test, DepthFormatsAreTheFourDepthAndStencilFormats)
{
    for (int value = 0; value < kFormatCount; ++value) {
        const bool depth = value == 23 || value == 27 || value == 28 || value == 30;
        EXPECT_EQ(IsDepthFormatDX12(static_cast<Format>(value)), depth) << value;
    }
}

} // namespace
} // namespace ko::render
