/*
 * Checks that the JSON parameters description agrees with the EffectParameters() and EffectPacks()
 * tables. First the raw document's keys are checked. Then a TestManager is loaded from the
 * description and InitFor is called for each host, so ids, flags and host indices can be compared
 * row by row. Last, with the manager set up for After Effects, it checks slider ranges, defaults,
 * popup items, button labels and pack layouts. Every fixture builds its manager from the same
 * description and calls InitFor before any lookup.
 */
#include "Effect/EffectParameterTables.h"
#include "Parameters/ParameterFakes.h"

#include "ParametersDescription.h"

#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>

#ifndef KO_BUILD_CONFIGURATION
#error "KO_BUILD_CONFIGURATION must name the build configuration"
#endif

namespace glimmerhold::test {
namespace {

using ko::HostApplication;
using ko::ParameterDescription;
using ko::test::TestManager;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Evaluated at compile time; the #error above ensures the configuration name is defined for this
// comparison.
constexpr bool kReleaseConfiguration = std::string_view(KO_BUILD_CONFIGURATION) == "Release";

// Gives the host slot a row should get, with -1 meaning none. Rows marked Skip::InRelease get -1
// only in a Release build. Otherwise Nuke reads nukeHostIndex and every other host (After Effects,
// Premiere, DaVinci) reads afterEffectsHostIndex.
int32_t ExpectedHostIndex(const ParameterRow& row, HostApplication host)
{
    if (row.skip == Skip::InRelease && kReleaseConfiguration) {
        return -1;
    }
    return host == HostApplication::Nuke ? row.nukeHostIndex : row.afterEffectsHostIndex;
}

// Skip depends on the host and the build, so it is checked on its own against the host index. Here
// it is removed before the remaining flags are compared with the table. std::erase drops every
// Skip and keeps the order of the rest.
std::vector<ParameterFlag> FlagsBesidesSkip(const ParameterDescription& description)
{
    std::vector<ParameterFlag> flags = description.flags;
    std::erase(flags, ParameterFlag::Skip);
    return flags;
}

TEST(ParametersDocumentTest, HoldsTheParametersThePacksAndTheScript)
{
    // nlohmann::json keeps object keys sorted, so the collected keys come out alphabetically and
    // ElementsAre checks the exact set of keys.
    const json document = json::parse(GetParametersDescription());
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) {
        keys.push_back(key);
    }
    EXPECT_THAT(keys, ElementsAre("packJSFilenames", "packs", "parameters"));
    EXPECT_EQ(document.at("packJSFilenames"), json({"Script/PackedParameters.js"}));
    // ASSERT stops the test here on a count mismatch, before the loop below reads past the table.
    ASSERT_EQ(document.at("parameters").size(), EffectParameters().size());
    // The framework reads scriptName; fullId is the same identifier for other editors.
    for (const json& parameter : document.at("parameters")) {
        EXPECT_EQ(parameter.at("fullId"), parameter.at("scriptName"));
    }
}

// Parameterised by host: the constructor calls InitFor with the test's host, so each instance sees
// the description as that host would.
class ParametersDescriptionHostTest : public ::testing::TestWithParam<HostApplication> {
protected:
    ParametersDescriptionHostTest()
        : mManager(GetParametersDescription())
    {
        mManager.InitFor(GetParam());
    }

    TestManager mManager;
};

TEST_P(ParametersDescriptionHostTest, EveryParameterHasItsIdentityFlagsAndHostIndex)
{
    const HostApplication host = GetParam();
    const std::vector<ParameterDescription>& descriptions = mManager.GetDescriptions();
    ASSERT_EQ(descriptions.size(), EffectParameters().size());
    int32_t hostSlots = 0;
    for (const ParameterRow& row : EffectParameters()) {
        SCOPED_TRACE(row.id);
        // Descriptions are stored by table position; at() throws if a row's position lies past the
        // end.
        const ParameterDescription& description = descriptions.at(static_cast<std::size_t>(row.position));
        EXPECT_EQ(description.index, row.position);
        EXPECT_EQ(description.scriptName, row.id);
        EXPECT_EQ(description.fullName, row.name);
        EXPECT_EQ(description.hint, row.name);
        EXPECT_EQ(description.controlType, row.control);
        EXPECT_EQ(description.uniqueID, row.uniqueID);
        // Only clip parameters under DaVinci keep their script name as id. Everywhere else the id
        // is the decimal unique ID; for example 330 becomes "330".
        const bool clipIdForDaVinci = row.control == ParameterControlType::Clip && host == HostApplication::DaVinci;
        EXPECT_EQ(description.id, clipIdForDaVinci ? std::string(row.id) : std::to_string(row.uniqueID));
        EXPECT_EQ(FlagsBesidesSkip(description), row.flags);

        const int32_t hostIndex = ExpectedHostIndex(row, host);
        EXPECT_EQ(description.hostIndex, hostIndex);
        // Skip must be set exactly when the row has no host slot, in either direction.
        EXPECT_EQ(description.HasFlag(ParameterFlag::Skip), hostIndex == -1);
        if (hostIndex != -1) {
            // The reverse lookup must lead from the slot back to this row. hostSlots counts the
            // rows that received a slot.
            EXPECT_EQ(mManager.GetDescriptionByHostIndex(hostIndex).index, row.position);
            ++hostSlots;
        }
    }
    // The manager's next free host index must equal the number of slots handed out.
    EXPECT_EQ(mManager.GetNextHostIndex(), hostSlots);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ParametersDescriptionHostTest,
                         ::testing::Values(HostApplication::AfterEffects, HostApplication::Premiere,
                                           HostApplication::Nuke, HostApplication::DaVinci),
                         [](const auto& info) {
                             // Names the instances for test output; the default branch covers
                             // DaVinci, the only other value listed.
                             switch (info.param) {
                             case HostApplication::AfterEffects:
                                 return "AfterEffects";
                             case HostApplication::Premiere:
                                 return "Premiere";
                             case HostApplication::Nuke:
                                 return "Nuke";
                             default:
                                 return "DaVinci";
                             }
                         });

// All remaining tests use the After Effects layout only.
class ParametersDescriptionTest : public ::testing::Test {
protected:
    ParametersDescriptionTest()
        : mManager(GetParametersDescription())
    {
        mManager.InitFor(HostApplication::AfterEffects);
    }

    const ParameterDescription& At(int32_t position) const
    {
        return mManager.GetDescriptions().at(static_cast<std::size_t>(position));
    }

    // Default values are read per table position through the manager's getter.
    const ko::ParameterDefaultValueGetter& Defaults() const { return mManager.GetDefaultValueGetter(); }

    TestManager mManager;
};

// Saved values find their parameter by unique ID, so no two parameters may share one.
TEST_F(ParametersDescriptionTest, UniqueIDsLeadBackToTheirParameter)
{
    for (const ParameterRow& row : EffectParameters()) {
        SCOPED_TRACE(row.id);
        // A duplicate unique ID would send one of the two rows to the other's position and fail
        // here.
        EXPECT_EQ(mManager.FindIndexByUniqueID(row.uniqueID), row.position);
    }
}

// Ranges and defaults as the description states them (percent sliders in percent).
struct FloatSliderRow {
    int32_t position;
    double defaultValue;
    double validMin;
    double validMax;
    double displayMin;
    double displayMax;
};

TEST_F(ParametersDescriptionTest, FloatSlidersHaveTheirRangesPrecisionAndDefault)
{
    // Each row lists position, default, valid min and max, and display min and max. The display
    // range can be narrower than the valid one: position 7 accepts 0 to 2000 but shows 0 to 200.
    const std::vector<FloatSliderRow> rows{
        {7, 100, 0, 2000, 0, 200},     {8, 0, 0, 1000, 0, 100},       {10, 10, 0, 100, 0, 100},
        {11, 75, 0.1, 100, 0.1, 100},  {18, 100, 0, 2000, 0, 200},    {20, 1000, 0, 10000, 0, 2000},
        {22, 15, 10, 180, 10, 90},     {27, 1, 0.25, 256, 0.25, 64},  {31, 0, 0, 100, 0, 100},
    };
    for (const FloatSliderRow& row : rows) {
        SCOPED_TRACE(row.position);
        const auto& settings = At(row.position).GetSettings<ko::ParameterFloatSliderSettings>();
        EXPECT_EQ(settings.validMin, row.validMin);
        EXPECT_EQ(settings.validMax, row.validMax);
        EXPECT_EQ(settings.displayMin, row.displayMin);
        EXPECT_EQ(settings.displayMax, row.displayMax);
        EXPECT_EQ(settings.precision, 1);
        // The getter returns defaults of percent sliders as fractions. For example, position 11's
        // default of 75 becomes 75 × 0.01 = 0.75, while an unflagged slider keeps scale 1.
        const double scale = At(row.position).HasFlag(ParameterFlag::DisplayPercent) ? 0.01 : 1.0;
        EXPECT_DOUBLE_EQ(Defaults().GetDouble(row.position), row.defaultValue * scale);
    }
}

TEST_F(ParametersDescriptionTest, ProbeSpacingRunsFromOneToEight)
{
    // Position 26 is an integer slider, so its settings are read with the integer type.
    const auto& settings = At(26).GetSettings<ko::ParameterIntSliderSettings>();
    EXPECT_EQ(settings.validMin, 1);
    EXPECT_EQ(settings.validMax, 8);
    EXPECT_EQ(settings.displayMin, 1);
    EXPECT_EQ(settings.displayMax, 8);
    EXPECT_EQ(Defaults().GetInt(26), 1);
}

TEST_F(ParametersDescriptionTest, SunAngleDefaultsToItsDegreesWithoutLimits)
{
    const auto& settings = At(21).GetSettings<ko::ParameterAngleSettings>();
    // An angle with no limits uses the full double range, lowest() to max().
    EXPECT_EQ(settings.validMin, std::numeric_limits<double>::lowest());
    EXPECT_EQ(settings.validMax, std::numeric_limits<double>::max());
    // Exact comparison: the stated default must come through the getter with no conversion.
    EXPECT_EQ(Defaults().GetDouble(21), -24.591559);
}

TEST_F(ParametersDescriptionTest, CheckboxesDefaultOnlyDrawSourceAndAntiAliasingOn)
{
    const std::vector<std::pair<int32_t, bool>> rows{{4, false},  {12, false}, {13, true}, {14, false},
                                                     {16, false}, {25, false}, {30, true}};
    for (const auto& [position, on] : rows) {
        SCOPED_TRACE(position);
        EXPECT_EQ(Defaults().GetBool(position), on);
        // The checkboxes carry an empty label.
        EXPECT_EQ(At(position).GetSettings<ko::ParameterButtonCheckboxSettings>().label, "");
    }
}

TEST_F(ParametersDescriptionTest, PopupsHaveTheirItemsAndDefaultItem)
{
    struct PopupRow {
        int32_t position;
        std::vector<std::string> items;
        int32_t defaultItem;
    };
    // defaultItem is a zero-based index into items; for example, position 5 defaults to item 1,
    // "sRGB".
    const std::vector<PopupRow> rows{
        {5, {"Linear", "sRGB"}, 1},         {9, {"Alpha", "Brightness"}, 0},
        {28, {"Full", "1/2", "1/4"}, 0},    {29, {"Low", "Medium", "High"}, 1},
        {32, {"Linear", "sRGB"}, 1},        {36, {"Default", "Vulkan"}, 0},
    };
    for (const PopupRow& row : rows) {
        SCOPED_TRACE(row.position);
        EXPECT_THAT(At(row.position).GetSettings<ko::ParameterPopupSettings>().items, ElementsAreArray(row.items));
        EXPECT_EQ(Defaults().GetPopup(row.position), row.defaultItem);
    }
}

TEST_F(ParametersDescriptionTest, ColoursDefaultToSkyBlueAndSunOrange)
{
    // Colour defaults are compared exactly as vec3 values.
    EXPECT_EQ(Defaults().GetVec3(17), glm::vec3(0.2f, 0.5f, 1.0f));
    EXPECT_EQ(Defaults().GetVec3(19), glm::vec3(1.0f, 0.7f, 0.1f));
}

TEST_F(ParametersDescriptionTest, ButtonsHaveNoLabel)
{
    for (const int32_t position : {2, 33, 37, 38, 39, 40, 41}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(At(position).GetSettings<ko::ParameterButtonCheckboxSettings>().label, "");
    }
}

TEST_F(ParametersDescriptionTest, PacksListTheirMembersInOrderWithoutScriptFunctions)
{
    const ko::ParameterPacker& packer = mManager.GetPacker();
    // The packer holds exactly these two packs, in this order.
    EXPECT_THAT(packer.GetPackNames(), ElementsAre("AllParameters", "CppParameters"));
    for (const PackRow& expected : EffectPacks()) {
        SCOPED_TRACE(expected.name);
        const ko::ParameterPacker::Pack& pack = packer.GetPack(std::string(expected.name));
        EXPECT_EQ(pack.sizeInBytes, expected.sizeInBytes);
        // No pack names a script function to fill it.
        EXPECT_EQ(pack.scriptFunction, "");
        ASSERT_EQ(pack.members.size(), expected.members.size());
        for (std::size_t i = 0; i < expected.members.size(); ++i) {
            const MemberRow& member = expected.members[i];
            SCOPED_TRACE(member.name);
            EXPECT_EQ(pack.members[i].name, member.name);
            EXPECT_EQ(pack.members[i].type, member.type);
            EXPECT_EQ(pack.members[i].offset, member.offset);
            // sourceParameter is the table position of the parameter the member is packed from.
            EXPECT_EQ(pack.members[i].sourceParameter, member.sourcePosition);
            EXPECT_FALSE(pack.members[i].IsArray());
        }
    }
}

} // namespace
} // namespace glimmerhold::test
