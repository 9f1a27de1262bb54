/*
 * Checks how glimmerhold turns parameter values into the host's stored union and back. Text from
 * --set is read in the units the host shows: percent, degrees, #rrggbb or r,g,b, item names and
 * on/off. Values from a JSON parameters file are read in the units the effect reads: fractions,
 * radians, channels from 0 to 1 and item numbers from 0. FormatValue gives the shortest text that
 * reads back the same. The helpers parse through SampleTable and either format the result or
 * return the InputError message, so each case compares one string. Later tests cover checking
 * every setting before any is used, applying changes to a ParamStore, agreeing with the effect's
 * own angle loading, and the listed types and ranges.
 */
#include "Host/Cli/CliFixtures.h"
#include "Parameters/ParameterFakes.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace host::cli::test {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;

const Parameter& Named(std::string_view name)
{
    // Find throws InputError for an unknown or shared name. A misspelt name in a case therefore
    // fails that test instead of quietly picking another parameter.
    return SampleTable().Find(name);
}

// The value text gives, as the listing shows it back.
std::string Typed(std::string_view name, std::string_view text)
{
    const Parameter& parameter = Named(name);
    // Formatting the parsed value lets a case state its result as the listing would show it; for
    // example, "+0.3e1" for Probe Spacing comes back as "3".
    return FormatValue(parameter, ParseValueText(parameter, text).mValue);
}

std::string TypedError(std::string_view name, std::string_view text)
{
    // Returns the message of the InputError thrown while parsing text, or "no error" when the text
    // is taken. Errors of any other type propagate.
    try {
        Typed(name, text);
    } catch (const InputError& error) {
        return error.what();
    }
    return "no error";
}

std::string FromFile(std::string_view name, const json& value)
{
    const Parameter& parameter = Named(name);
    // Formatting the parsed value shows file units in the listing's units, so Intensity 1.5 reads
    // as 150%.
    return FormatValue(parameter, ParseFileValue(parameter, value).mValue);
}

std::string FromFileError(std::string_view name, const json& value)
{
    // The same as TypedError, but for a JSON value from a parameters file.
    try {
        FromFile(name, value);
    } catch (const InputError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ParameterValuesTest, TextInTheHostsUnits)
{
    struct Case {
        const char* name;
        const char* text;
        const char* value;
    };
    // Percent sliders take the number with or without a % sign and surrounding spaces. An integer
    // takes any notation that is exactly whole, such as 2.0 or +0.3e1. Checkboxes read ON, no and
    // 0 in any case. Colours come back as lowercase hex, so 10,20,30 becomes #0a141e. Angles keep
    // their fraction up to the fixed-point ends, -32768 and 32767.99998 degrees.
    const Case cases[] = {
        {"Intensity", "150", "150%"},
        {"Intensity", "150%", "150%"},
        {"Intensity", " 12.5 % ", "12.5%"},
        {"Intensity", "+0", "0%"},
        {"Intensity", "2000", "2000%"},
        {"Alpha Threshold", "0.1", "0.1%"},
        {"Alpha Threshold", "100%", "100%"},
        {"Sun Size", "90.5", "90.5"},
        {"Lighting Mode", "brightness", "Brightness"},
        {"Working Resolution", "1/4", "1/4"},
        {"Probe Spacing", "8", "8"},
        {"Probe Spacing", "2.0", "2"},
        {"Probe Spacing", "+0.3e1", "3"},
        {"Sky & Sun/Enabled", "ON", "on"},
        {"Sky & Sun/Enabled", "no", "off"},
        {"Render Settings/Enabled", "0", "off"},
        {"Sky Color", "#FF8000", "#ff8000"},
        {"Sky Color", "10, 20 ,30", "#0a141e"},
        {"Sun Angle", "45", "45\u00b0"},
        {"Sun Angle", "-90\u00b0", "-90\u00b0"},
        {"Sun Angle", "30 deg", "30\u00b0"},
        {"Sun Angle", "720.25", "720.25\u00b0"},
        {"Sun Angle", "32767.99998", "32767.99998\u00b0"},
        {"Sun Angle", "-32768", "-32768\u00b0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Typed(c.name, c.text), c.value) << c.name << " = " << c.text;
    }
}

TEST(ParameterValuesTest, TextOfTheWrongFormOrOutOfRangeIsRefused)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // Each refusal quotes the whole range of the parameter. nan, inf, an overflowing 1e400 and a
    // doubled % are all refused. Sun Size is not a percent, so a % sign is refused there. Popups
    // take item names, not numbers. A colour needs exactly six hex digits or three components from
    // 0 to 255. A layer points to --occlusion, and a button takes no value.
    const Case cases[] = {
        {"Intensity", "2000.5", "\"Intensity\" takes a number from 0% to 2000%, not \"2000.5\""},
        // Within float's rounding of the limit, but beyond it as stored.
        {"Intensity", "2000.00001%", "\"Intensity\" takes a number from 0% to 2000%, not \"2000.00001%\""},
        {"Intensity", "-0.000001", "from 0% to 2000%"},
        {"Alpha Threshold", "0.0999999999", "from 0.1% to 100%"},
        {"Intensity", "-1", "from 0% to 2000%"},
        {"Intensity", "abc", "from 0% to 2000%"},
        {"Intensity", "nan", "from 0% to 2000%"},
        {"Intensity", "inf", "from 0% to 2000%"},
        {"Intensity", "", "not \"\""},
        {"Intensity", "150%%", "from 0% to 2000%"},
        {"Intensity", "1e400", "from 0% to 2000%"},
        {"Sun Size", "50%", "a number from 10 to 180"},
        {"Alpha Threshold", "0.05", "from 0.1% to 100%"},
        {"Probe Spacing", "1.5", "a whole number from 1 to 8"},
        {"Probe Spacing", "9", "a whole number from 1 to 8"},
        {"Probe Spacing", "0", "a whole number from 1 to 8"},
        {"Lighting Mode", "Neither", "one of Alpha, Brightness"},
        {"Lighting Mode", "1", "one of Alpha, Brightness"},
        {"Sky & Sun/Enabled", "maybe", "takes on or off"},
        {"Sky Color", "#ff80", "#rrggbb or r,g,b"},
        {"Sky Color", "#gg0000", "#rrggbb or r,g,b"},
        {"Sky Color", "256,0,0", "#rrggbb or r,g,b"},
        {"Sky Color", "-1,0,0", "#rrggbb or r,g,b"},
        {"Sky Color", "1,2", "#rrggbb or r,g,b"},
        {"Sky Color", "1,2,3,4", "#rrggbb or r,g,b"},
        {"Sky Color", "1,,3", "#rrggbb or r,g,b"},
        {"Sun Angle", "40000", "an angle in degrees from -32768 to 32767.99998"},
        {"Sun Angle", "32768", "an angle in degrees from -32768 to 32767.99998"},
        {"Sun Angle", "-32768.00001", "an angle in degrees from -32768 to 32767.99998"},
        {"Occlusion", "x.png", "\"Occlusion\" is a layer: give its image with --occlusion"},
        {"Documentation", "1", "\"Documentation\" is a button and takes no value"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(TypedError(c.name, c.text), HasSubstr(c.error)) << c.name << " = " << c.text;
    }
}

TEST(ParameterValuesTest, SettingsAreAllCheckedBeforeAnyIsUsed)
{
    // Spaces around the name and the value are trimmed. Intensity is stored in percent in fs_d,
    // the angle as 16.16 fixed point (10 << 16), and the popup as a 1-based item number, so
    // Brightness, the second item, is stored as 2.
    const std::vector<std::string> settings{"Intensity=150", " Sun Angle = 10 ", "Lighting Mode=Brightness"};
    const std::vector<ValueChange> changes = ParseSettings(SampleTable(), settings);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].mIndex, 2);
    EXPECT_EQ(changes[0].mValue.fs_d.value, 150.0);
    EXPECT_EQ(changes[1].mIndex, 9);
    EXPECT_EQ(changes[1].mValue.ad.value, 10 << 16);
    EXPECT_EQ(changes[2].mValue.pd.value, 2);

    const std::vector<std::string> bad{"Intensity=150", "Nope=1"};
    // A single unknown name among valid settings makes ParseSettings throw, so no partial list of
    // changes is returned.
    EXPECT_THROW(ParseSettings(SampleTable(), bad), InputError);
}

TEST(ParameterValuesTest, FileValuesInTheUnitsTheEffectReads)
{
    struct Case {
        const char* name;
        json value;
        const char* shown;
    };
    // Sun Angle is in radians, so -0.42920367 shows as -24.59155°. Colour channels from 0 to 1 are
    // scaled to 0 to 255, and channels outside that span are clamped, even ±3e38. Popup numbers
    // count from 0, so 2 is the third item, 1/4. Whole numbers may be written as 4, 4e0 or 1.0.
    const Case cases[] = {
        {"Intensity", 1.5, "150%"},
        {"Intensity", 0, "0%"},
        {"Intensity", 20, "2000%"},
        {"Alpha Threshold", 0.001, "0.1%"},
        {"Sun Size", 20, "20"},
        {"Sun Angle", -0.42920367, "-24.59155\u00b0"},
        {"Sky Color", json::array({0.2, 0.5, 1.0}), "#337fff"},
        {"Sky Color", json::array({1.2, 0.5, -0.1}), "#ff7f00"},
        {"Sky Color", json::array({-1e38, 3e38, 0.0}), "#00ff00"},
        {"Lighting Mode", 1, "Brightness"},
        {"Lighting Mode", 1.0, "Brightness"},
        {"Probe Spacing", 4e0, "4"},
        {"Working Resolution", 2, "1/4"},
        {"Sky & Sun/Enabled", true, "on"},
        {"Probe Spacing", 4, "4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromFile(c.name, c.value), c.shown) << c.name << " = " << c.value.dump();
    }
}

TEST(ParameterValuesTest, FileValuesOfTheWrongTypeOrOutOfRangeAreRefused)
{
    struct Case {
        const char* name;
        json value;
        const char* error;
    };
    // Intensity's message gives its id and its range in both file units and shown units. Strings
    // and null are refused, and so is a number just over 20. Sun Angle's limits are the
    // fixed-point range in radians. A colour channel beyond a float's range is refused, even
    // though one beyond 0 to 1 is clamped. Checkboxes take only JSON booleans, not 1, and popup
    // and integer values must be whole.
    const Case cases[] = {
        {"Intensity", 25, "\"Intensity\" (id 313) takes a number from 0 to 20 (0% to 2000%), not 25"},
        {"Intensity", "1", "takes a number from 0 to 20"},
        {"Intensity", 20.0000001, "takes a number from 0 to 20"},
        {"Alpha Threshold", 0.000999, "takes a number from 0.001 to 1 (0.1% to 100%)"},
        {"Intensity", nullptr, "takes a number from 0 to 20"},
        {"Sun Angle", "10", "an angle in radians from -571.9094892935019 to 571.9094890271858"},
        {"Sun Angle", 1e300, "an angle in radians from"},
        {"Sky Color", json::array({1e39, 0, 0}),
         "takes [red, green, blue]: three numbers, each within a float's range (a channel beyond 0 to 1 is clamped), "
         "not [1e+39,0,0]"},
        {"Sky Color", json::array({0, 0}), "[red, green, blue]"},
        {"Sky Color", "#ffffff", "[red, green, blue]"},
        {"Lighting Mode", 2, "an item number from 0 to 1 (Alpha, Brightness)"},
        {"Lighting Mode", -1, "an item number from 0 to 1"},
        {"Lighting Mode", 1.5, "an item number from 0 to 1"},
        {"Probe Spacing", 4.5, "a whole number from 1 to 8"},
        {"Sky & Sun/Enabled", 1, "true or false"},
        {"Probe Spacing", 9, "a whole number from 1 to 8"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(FromFileError(c.name, c.value), HasSubstr(c.error)) << c.name << " = " << c.value.dump();
    }
}

// An integer takes the same whole numbers typed as from a parameters file, in any form.
TEST(ParameterValuesTest, AWholeNumberIsTakenInTheSameFormsTypedAsFromAFile)
{
    const Parameter& spacing = Named("Probe Spacing");
    // Each form is tried both as --set text and as JSON, and a refusal leaves its optional empty.
    // Equal optionals therefore mean the two paths agree on both value and refusal.
    // 8.000000000000001 parses to the double just above 8, while 8.0000000000000001 parses to
    // exactly 8.0.
    for (const char* number : {"2", "2.0", "2e0", "0.2e1", "8.000000000000001", "8.0000000000000001", "1.5", "-0",
                               "9", "4294967298", "1e400"}) {
        std::optional<A_long> typed;
        std::optional<A_long> fromFile;
        try {
            typed = ParseValueText(spacing, number).mValue.sd.value;
        } catch (const InputError&) {
        }
        try {
            // nlohmann's parser throws on a number that overflows a double, such as 1e400. Here
            // that counts as a refusal, just like an InputError.
            fromFile = ParseFileValue(spacing, json::parse(number)).mValue.sd.value;
        } catch (const InputError&) {
        } catch (const json::exception&) {
        }
        EXPECT_EQ(typed, fromFile) << number;
    }
}

// A refused value is quoted whole when short, else its start and its length.
TEST(ParameterValuesTest, LongRefusedFileValuesAreQuotedInPart)
{
    // The string is 4 << 20 bytes long. The count 4194306 is the length of its JSON dump, which is
    // those bytes plus two quotes, and the whole message stays under 300 bytes.
    const std::string error = FromFileError("Intensity", std::string(4 << 20, 'x'));
    EXPECT_THAT(error, HasSubstr("takes a number from 0 to 20 (0% to 2000%), not \"xxx"));
    EXPECT_THAT(error, HasSubstr("... (4194306 bytes in all)"));
    EXPECT_LT(error.size(), 300u);
    // Not cut inside a character.
    const std::string accents = FromFileError("Intensity", std::string(98, 'x') + "\u00e9\u00e9\u00e9");
    // The 98 x's are followed by two-byte characters. The quote stops at the end of the x's rather
    // than splitting an é, and 106 is the dump's 104 bytes plus two quotes.
    EXPECT_THAT(accents, HasSubstr("not \"" + std::string(98, 'x') + "... (106 bytes in all)"));
}

// glimmerhold takes the angles the effect's own loading takes, both held to what the host's fixed
// point holds: around each end of that range, the two accept and refuse the same radians, and some of
// each.
TEST(ParameterValuesTest, AParametersFileGivesTheAnglesTheEffectTakes)
{
    // The effect's own JSON loading, run through this TestManager, is the reference that each
    // radian value is compared with. A loading failure shows up as a ko::Exception.
    ko::test::TestManager manager(ko::test::Document({ko::test::Param("SourceClip", 1), ko::test::Param("Angle", 2)}));
    manager.InitFor(ko::HostApplication::AfterEffects);
    const ko::test::RecordingSetter setter(manager);
    const Parameter& angle = Named("Sun Angle");
    for (const double limit : {ko::kFixedPointMin, ko::kFixedPointMax}) {
        // outward points past this limit, away from zero. Stepping toward -outward moves back
        // inside the range, and stepping toward outward moves beyond it.
        const double outward = std::copysign(HUGE_VAL, limit);
        // Values round to the fixed point's limit up to half a step beyond it.
        double radians = (limit + std::copysign(0.5, limit) / ko::kFixedPointOne) * ko::kRadiansPerDegree;
        // The search starts at the turning point, steps 8 doubles inward and then probes 16
        // doubles outward, so the window straddles the point where acceptance should flip.
        for (int step = 0; step < 8; ++step) {
            radians = std::nextafter(radians, -outward);
        }
        int accepted = 0;
        int refused = 0;
        for (int step = 0; step < 16; ++step, radians = std::nextafter(radians, outward)) {
            bool effectTakes = true;
            try {
                manager.LoadValuesFromJSON(setter, json::array({{{"id", 2}, {"value", radians}}}));
            } catch (const ko::Exception&) {
                effectTakes = false;
            }
            const bool glimmerholdTakes = FromFileError("Sun Angle", radians) == "no error";
            EXPECT_EQ(glimmerholdTakes, effectTakes) << radians;
            (effectTakes ? accepted : refused) += 1;
        }
        // Some probes accepted and some refused prove that the window crossed the boundary, rather
        // than lying wholly inside it or outside it.
        EXPECT_GT(accepted, 0) << limit;
        EXPECT_GT(refused, 0) << limit;
        // --set takes the limits in degrees, and nothing a step beyond them.
        const double beyond = limit + std::copysign(1.0, limit) / ko::kFixedPointOne;
        EXPECT_EQ(ParseValueText(angle, fmt::format("{}", limit)).mValue.ad.value, ko::ToFixedPoint(limit));
        EXPECT_THAT(TypedError("Sun Angle", fmt::format("{}", beyond)), HasSubstr("an angle in degrees from"));
    }
}

TEST(ParameterValuesTest, EveryColourChannelTheEffectSavesReadsBackTheSame)
{
    const Parameter& sky = Named("Sky Color");
    // Each channel the effect might save as channel/255 in float must map back to the same 8-bit
    // value despite float rounding. Alpha is always set to 255.
    for (int channel = 0; channel < 256; ++channel) {
        const float saved = static_cast<float>(channel) / 255.0f;
        const ValueChange change = ParseFileValue(sky, json::array({saved, saved, saved}));
        EXPECT_EQ(change.mValue.cd.value.red, channel);
        EXPECT_EQ(change.mValue.cd.value.alpha, 255);
    }
}

TEST(ParameterValuesTest, ChangesBecomeTheStoredValues)
{
    Faults faults;
    // Any problem the store reports fails the test through ADD_FAILURE.
    ParamStore store(faults, [](std::string problem) { ADD_FAILURE() << problem; });
    for (const PF_ParamDef& def : SampleDefinitions()) {
        store.Add(def);
    }
    // Intensity is set twice and the later 20 wins. The slider's valid_max stays at 2000 in
    // percent units, the colour keeps alpha at 255, and Sun Angle, which no setting touches, holds
    // -1611633, shown below as -24.59157°.
    const std::vector<std::string> settings{"Intensity=150", "Sky Color=#102030", "Intensity=20"};
    ApplyChanges(store, ParseSettings(SampleTable(), settings));
    EXPECT_EQ(store.Value(2).u.fs_d.value, 20.0);
    EXPECT_EQ(store.Value(2).u.fs_d.valid_max, 2000.0f);
    EXPECT_EQ(store.Value(8).u.cd.value.green, 0x20);
    EXPECT_EQ(store.Value(8).u.cd.value.alpha, 255);
    EXPECT_EQ(store.Value(9).u.ad.value, -1611633);
}

TEST(ParameterValuesTest, NumbersAreShownInTheShortestFormThatReadsBackTheSame)
{
    // A default is a float widened to the value's double; a value typed or read from a file is a
    // double of its own.
    const struct {
        double stored;
        const char* shown;
    } sliders[] = {
        {double(0.1f), "0.1"},
        {double(1.0f / 3.0f), "0.33333334"},
        {double(4.591552734375f), "4.5915527"},
        {double(75.0f), "75"},
        {double(1e-5f), "1e-05"},
        {-0.0, "0"},
        {12.3456789, "12.3456789"},
        {0.1, "0.1"},
    };
    const Parameter& size = Named("Sun Size");
    // So the float 1/3 shows as 0.33333334, while the double 12.3456789 keeps all its digits. -0
    // shows as 0, and 1e-5f switches to exponent form.
    for (const auto& c : sliders) {
        PF_ParamDefUnion value = size.mDefault;
        value.fs_d.value = c.stored;
        EXPECT_EQ(FormatValue(size, value), c.shown) << c.stored;
    }

    const struct {
        PF_Fixed stored;
        const char* shown;
    } angles[] = {
        {-1611633, "-24.59157\u00b0"},
        {30 << 16, "30\u00b0"},
        {1 << 15, "0.5\u00b0"},
        {1, "2e-05\u00b0"},
        {-1, "-2e-05\u00b0"},
        {0, "0\u00b0"},
    };
    const Parameter& angle = Named("Sun Angle");
    PF_ParamDefUnion value = angle.mDefault;
    for (const auto& c : angles) {
        // One step of 1/65536 degree shows as 2e-05°, the shortest text that parses back to that
        // same step. -1611633 shows as -24.59157°, while the file test's radians gave -24.59155°.
        value.ad.value = c.stored;
        EXPECT_EQ(FormatValue(angle, value), c.shown) << c.stored;
    }
    // Every step of an angle reads back as itself.
    for (PF_Fixed stored = -(32767 << 16); stored <= 32767 << 16; stored += 9973) {
        value.ad.value = stored;
        // A step of 9973 samples many fractional parts across the range. ASSERT stops at the first
        // mismatch instead of logging one failure per step.
        ASSERT_EQ(ParseValueText(angle, FormatValue(angle, value)).mValue.ad.value, stored);
    }
}

TEST(ParameterValuesTest, RangesAndTypeNamesAsListed)
{
    struct Case {
        const char* name;
        const char* type;
        const char* range;
    };
    // A percent range carries the % sign, and a popup's range lists its items. Angles, colours,
    // checkboxes, layers and buttons list an empty range.
    const Case cases[] = {
        {"Intensity", "percent", "0% to 2000%"},
        {"Alpha Threshold", "percent", "0.1% to 100%"},
        {"Sun Size", "number", "10 to 180"},
        {"Probe Spacing", "integer", "1 to 8"},
        {"Working Resolution", "popup", "Full, 1/2, 1/4"},
        {"Sun Angle", "angle", ""},
        {"Sky Color", "colour", ""},
        {"Sky & Sun/Enabled", "checkbox", ""},
        {"Occlusion", "layer", ""},
        {"Documentation", "button", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeName(Named(c.name)), c.type) << c.name;
        EXPECT_EQ(FormatRange(Named(c.name)), c.range) << c.name;
    }
}

TEST(ParameterValuesTest, RangesInTheUnitsOfAParametersFile)
{
    struct Case {
        const char* name;
        std::optional<ValueRange> range;
    };
    // Percentages are given as fractions, so 2000% is 20. Popups take 0-based item numbers, so
    // three items give 0 to 2, and colour channels run from 0 to 1. Angles, checkboxes and layers
    // have no file range.
    const Case cases[] = {
        {"Intensity", ValueRange{0.0, 20.0}},
        {"Alpha Threshold", ValueRange{0.001, 1.0}},
        {"Sun Size", ValueRange{10.0, 180.0}},
        {"Probe Spacing", ValueRange{1.0, 8.0}},
        {"Working Resolution", ValueRange{0.0, 2.0}},
        {"Sky Color", ValueRange{0.0, 1.0}},
        {"Sun Angle", std::nullopt},
        {"Sky & Sun/Enabled", std::nullopt},
        {"Occlusion", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ValueRange> range = FileRange(Named(c.name));
        ASSERT_EQ(range.has_value(), c.range.has_value()) << c.name;
        if (range) {
            EXPECT_EQ(range->mMin, c.range->mMin) << c.name;
            EXPECT_EQ(range->mMax, c.range->mMax) << c.name;
        }
    }
}

} // namespace
} // namespace host::cli::test
