/*
 * Checks the parameter table built by SampleTable: the order, groups and kinds it lists, lookup by
 * name in any case with an optional "Group/" prefix, lookup by unique id, and the InputError
 * messages Find throws for a shared or unknown name. An unknown name draws suggestions that are
 * close in spelling or that share the typed words, and only parameters that take a value are
 * offered. EditDistance, which measures spelling closeness, is checked on its own at the end.
 */
#include "Host/Cli/CliFixtures.h"

#include <GlimmerholdCli/CliError.h>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host::cli::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Returns the message of the InputError that Find throws, or "no error" when the name resolves, so
// each test can match on text. Any other exception escapes and fails the test.
std::string FindError(std::string_view name)
{
    try {
        SampleTable().Find(name);
    } catch (const InputError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ParameterTableTest, ListsParametersInHostOrderWithTheirGroupsAndWithoutGroupBoundaries)
{
    // The expected indices jump from 5 to 7 and from 10 to 13, where the host's list holds the
    // group boundaries that the table leaves out. That leaves 12 entries.
    const auto& all = SampleTable().All();
    ASSERT_EQ(all.size(), 12u);
    struct Expected {
        const char* name;
        const char* group;
        PF_ParamIndex index;
        ParameterKind kind;
    };
    const Expected expected[] = {
        {"Occlusion", "", 1, ParameterKind::Layer},
        {"Intensity", "", 2, ParameterKind::FloatSlider},
        {"Alpha Threshold", "", 3, ParameterKind::FloatSlider},
        {"Lighting Mode", "", 4, ParameterKind::Popup},
        {"Documentation", "", 5, ParameterKind::Button},
        {"Enabled", "Sky & Sun", 7, ParameterKind::Checkbox},
        {"Sky Color", "Sky & Sun", 8, ParameterKind::Colour},
        {"Sun Angle", "Sky & Sun", 9, ParameterKind::Angle},
        {"Sun Size", "Sky & Sun", 10, ParameterKind::FloatSlider},
        {"Probe Spacing", "Render Settings", 13, ParameterKind::IntSlider},
        {"Working Resolution", "Render Settings", 14, ParameterKind::Popup},
        {"Enabled", "Render Settings", 15, ParameterKind::Checkbox},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[i].mName, expected[i].name);
        EXPECT_EQ(all[i].mGroup, expected[i].group);
        EXPECT_EQ(all[i].mIndex, expected[i].index);
        EXPECT_EQ(all[i].mKind, expected[i].kind);
    }
    // Intensity (entry 1) is a percent slider and Sun Size (entry 8) is not. Working Resolution
    // (entry 10) keeps its popup items in host order.
    EXPECT_TRUE(all[1].mPercent);
    EXPECT_FALSE(all[8].mPercent);
    EXPECT_EQ(all[10].mItems, (std::vector<std::string>{"Full", "1/2", "1/4"}));
}

TEST(ParameterTableTest, FindsNamesInAnyCaseAndWithTheirGroup)
{
    struct Case {
        const char* typed;
        PF_ParamIndex index;
    };
    // A bare name matches in any case. The "Group/Name" form picks within one group, and that is
    // how the two "Enabled" checkboxes, 7 and 15, are told apart.
    const Case cases[] = {
        {"Intensity", 2},
        {"intensity", 2},
        {"SUN ANGLE", 9},
        {"Sky & Sun/Sun Angle", 9},
        {"sky & sun/enabled", 7},
        {"Render Settings/Enabled", 15},
        {"Documentation", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SampleTable().Find(c.typed).mIndex, c.index) << c.typed;
    }
}

TEST(ParameterTableTest, ANameTwoShareNeedsItsGroup)
{
    // A bare "enabled" fits both checkboxes, so Find refuses it and offers each group-qualified
    // form, in host order.
    EXPECT_THAT(FindError("enabled"), AllOf(HasSubstr("More than one parameter is named \"enabled\""),
                                            HasSubstr("\"Sky & Sun/Enabled\" or \"Render Settings/Enabled\"")));
}

TEST(ParameterTableTest, AnUnknownNameNamesTheClosest)
{
    // One missing letter makes "Intensity" the closest name. A group-qualified typo is matched
    // against qualified names. Group and name in reversed order find nothing, and an empty name is
    // quoted as "".
    EXPECT_THAT(FindError("Intensty"),
                AllOf(HasSubstr("No parameter is named \"Intensty\""), HasSubstr("closest names are \"Intensity\"")));
    EXPECT_THAT(FindError("Sky & Sun/Sun Angel"), HasSubstr("closest names are \"Sky & Sun/Sun Angle\""));
    EXPECT_THAT(FindError("Sun Angle/Sky & Sun"), HasSubstr("No parameter is named"));
    EXPECT_THAT(FindError(""), HasSubstr("No parameter is named \"\""));
}

TEST(ParameterTableTest, ASuggestedNameComesWithEveryGroupThatHasIt)
{
    // The whole message is pinned. Each suggestion is written as group/name, Enabled appears from
    // both groups, and the list ends with the hint to run 'glimmerhold params'.
    EXPECT_EQ(FindError("Sky & Sun/Enable"),
              "No parameter is named \"Sky & Sun/Enable\"; the closest names are \"Sky & Sun/Enabled\", "
              "\"Sky & Sun/Sun Angle\", \"Sky & Sun/Sun Size\", \"Render Settings/Enabled\" (see 'glimmerhold params')");
}

TEST(ParameterTableTest, AnUnknownNameNamesTheParametersWhoseGroupAndNameHoldItsWords)
{
    // Every typed word must appear in a parameter's group or its name. Words may come in any order
    // or case, so "angle SUN" finds Sun Angle and "Settings/enabled" pairs a group word with a
    // name word. A word found only in a group name, as "Sky" is for Sun Angle, still brings in
    // that parameter.
    const std::pair<const char*, const char*> cases[] = {
        // Those with the words in their own name come first, the rest of the group after, in order.
        {"Sky", "\"Sky & Sun/Sky Color\", \"Sky & Sun/Enabled\", \"Sky & Sun/Sun Angle\", \"Sky & Sun/Sun Size\""},
        {"sun", "\"Sky & Sun/Sun Angle\", \"Sky & Sun/Sun Size\", \"Sky & Sun/Enabled\", \"Sky & Sun/Sky Color\""},
        {"angle SUN", "\"Sky & Sun/Sun Angle\""},
        {"Settings/enabled", "\"Render Settings/Enabled\""},
        {"Resolution", "\"Render Settings/Working Resolution\""},
        {"Threshold", "\"Alpha Threshold\""},
    };
    // fmt::format rebuilds the full message around each case, so both the wording and the order of
    // the suggestions are checked exactly.
    for (const auto& [typed, names] : cases) {
        EXPECT_EQ(FindError(typed), fmt::format("No parameter is named \"{}\"; the closest names are {} (see "
                                                "'glimmerhold params')",
                                                typed, names));
    }
}

TEST(ParameterTableTest, OnlyParametersThatTakeAValueAreSuggested)
{
    // The layer and the button are the closest in spelling.
    EXPECT_THAT(FindError("Occlusio"), Not(HasSubstr("\"Occlusion\"")));
    EXPECT_THAT(FindError("Documentatio"), Not(HasSubstr("\"Documentation\"")));
    // Leaving out the layer still has to leave a list of suggestions, filled from the parameters
    // that do take a value.
    EXPECT_THAT(FindError("Occlusio"), HasSubstr("the closest names are \""));
}

TEST(ParameterTableTest, FindsByUniqueId)
{
    // In the sample table, id 342 belongs to Sun Angle. An id that no parameter carries gives
    // nullptr rather than throwing.
    ASSERT_NE(SampleTable().FindById(342), nullptr);
    EXPECT_EQ(SampleTable().FindById(342)->mName, "Sun Angle");
    EXPECT_EQ(SampleTable().FindById(4242), nullptr);
}

TEST(ParameterTableTest, EditDistanceCountsEditsIgnoringCase)
{
    // Case is ignored, so "Intensity" to "intensty" is one deletion. "kitten" to "sitting" takes
    // three edits: k to s, e to i, and an inserted g.
    EXPECT_EQ(EditDistance("", ""), 0u);
    EXPECT_EQ(EditDistance("abc", ""), 3u);
    EXPECT_EQ(EditDistance("Intensity", "intensty"), 1u);
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}

} // namespace
} // namespace host::cli::test
