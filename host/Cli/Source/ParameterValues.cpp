/*
 * Turns values typed on the command line and values from a parameters file into ValueChange
 * records, and formats values and ranges back as text. Each parse starts from a copy of the
 * parameter's default union, so its limits and any field not set travel with the change.
 * ApplyChanges then writes whole unions into the store in order. Text is read in the units shown
 * to the user: percent, degrees, item names. File values are read in the effect's units: fractions
 * for percents, radians for angles, 0 to 1 for colour channels and popup items counted from 0. A
 * value that does not fit throws InputError saying what the parameter takes.
 */
#include <GlimmerholdCli/ParameterValues.h>

#include <GlimmerholdCli/CliError.h>

#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Misc/Utf8Prefix.h>
#include <PluginBase/Parameters/HostValueConversions.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace host::cli {
namespace {

using nlohmann::json;

// The angles the host holds, as 16.16 fixed point.
constexpr PF_Fixed kMinAngle = std::numeric_limits<PF_Fixed>::min();
// These limits only fill the angle range in error messages.
constexpr PF_Fixed kMaxAngle = std::numeric_limits<PF_Fixed>::max();
constexpr std::string_view kDegreeSign = "\u00b0";

// Matched without regard to case, so "ON" and "Yes" both work; any other word fails.
constexpr std::array<std::pair<std::string_view, bool>, 8> kSwitchWords{{
    {"on", true},
    {"off", false},
    {"true", true},
    {"false", false},
    {"yes", true},
    {"no", false},
    {"1", true},
    {"0", false},
}};

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Unlike the name comparison in the table, this one checks sizes first and lowers characters in
// place without building strings.
bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Removes suffix (and the spaces before it) from text; false when text does not end with it.
bool StripSuffix(std::string_view& text, std::string_view suffix)
{
    // The match is case-sensitive: "45 deg" gives "45", but "45 DEG" is left as it is.
    if (!text.ends_with(suffix)) {
        return false;
    }
    text = Trim(text.substr(0, text.size() - suffix.size()));
    return true;
}

template <typename T>
std::optional<T> ParseNumber(std::string_view text)
{
    text = Trim(text);
    // from_chars takes no leading '+', so one is dropped here and "+3" reads as 3.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used: "3px" and an empty text fail.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars for floating point accepts "inf" and "nan", which are refused here.
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

// A whole number in any form, 3.0 as 3, as the effect reads one; nothing for a fraction or a number
// beyond A_long.
std::optional<A_long> WholeNumber(const json& number)
{
    return ko::JSONToInteger<A_long>(number);
}

// The same for a number typed: 3.0 and 3e0 are 3, as they are in a parameters file.
std::optional<A_long> WholeNumber(std::string_view text)
{
    // For example "3.0" gives 3, and "3.5" gives nothing.
    const std::optional<double> number = ParseNumber<double>(text);
    return number ? WholeNumber(json(*number)) : std::nullopt;
}

// Sets the slider's value; false when number is no value within its limits.
bool SetInteger(PF_SliderDef& slider, std::optional<A_long> number)
{
    // The limits are inclusive: with limits 0 to 100, 100 is set and 101 fails, leaving the slider
    // as it was.
    if (!number || *number < slider.valid_min || *number > slider.valid_max) {
        return false;
    }
    slider.value = *number;
    return true;
}

// The shortest text that reads back as value.
std::string FormatNumber(double value)
{
    // fmt's "{}" gives the shortest text that reads back as the same double.
    const std::string text = fmt::format("{}", value);
    return text == "-0" ? "0" : text;
}

// The double nearest the decimal text.
double ParseDecimal(const std::string& text)
{
    double value = 0.0;
    // from_chars leaves value alone on failure, so text it cannot read gives 0.0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The value is compared as it is stored, a double: narrowed to float, one just beyond a limit would
// pass as the limit.
bool InFloatRange(const PF_FloatSliderDef& slider, double value)
{
    // The limits pass through SliderNumber, so a limit stored as a float compares as the decimal
    // it was given as.
    return value >= SliderNumber(slider.valid_min) && value <= SliderNumber(slider.valid_max);
}

std::string Percent(const Parameter& parameter)
{
    return parameter.mPercent ? "%" : "";
}

// What the parameter takes, in the words of an error message.
std::string Expectation(const Parameter& parameter)
{
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider:
        // FormatRange supplies the limits, with "%" on each for a percent slider: "a number from
        // 0% to 100%".
        return fmt::format("a number from {}", FormatRange(parameter));
    case ParameterKind::IntSlider:
        return fmt::format("a whole number from {}", FormatRange(parameter));
    case ParameterKind::Angle:
        return fmt::format("an angle in degrees from {} to {}", FormatNumber(AngleDegrees(kMinAngle)),
                           FormatNumber(AngleDegrees(kMaxAngle)));
    case ParameterKind::Checkbox:
        return "on or off";
    case ParameterKind::Colour:
        return "a colour as #rrggbb or r,g,b with channels from 0 to 255";
    case ParameterKind::Popup:
        return fmt::format("one of {}", FormatRange(parameter));
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return "no value";
}

[[noreturn]] void ThrowNoValue(const Parameter& parameter)
{
    if (parameter.mKind == ParameterKind::Layer) {
        throw InputError(fmt::format("\"{}\" is a layer: give its image with --occlusion, not a value",
                                     parameter.QualifiedName()));
    }
    throw InputError(fmt::format("\"{}\" is a {} and takes no value", parameter.QualifiedName(), TypeName(parameter)));
}

[[noreturn]] void ThrowBadText(const Parameter& parameter, std::string_view text)
{
    throw InputError(fmt::format("\"{}\" takes {}, not \"{}\"", parameter.QualifiedName(), Expectation(parameter),
                                 text));
}

// Starts from the parameter's current colour, so any field the text does not name keeps its value.
std::optional<PF_Pixel> ParseColour(std::string_view text, PF_Pixel colour)
{
    if (text.starts_with('#')) {
        // "#rrggbb" only: for example "#ff8000" gives 255, 128, 0.
        if (text.size() != 7) {
            return std::nullopt;
        }
        std::array<A_u_char*, 3> channels{&colour.red, &colour.green, &colour.blue};
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const std::string_view hex = text.substr(1 + 2 * i, 2);
            unsigned value = 0;
            // In base 16, from_chars takes neither a sign nor a "0x" prefix, so such a pair fails.
            const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
            if (error != std::errc() || end != hex.data() + hex.size()) {
                return std::nullopt;
            }
            *channels[i] = static_cast<A_u_char>(value);
        }
        return colour;
    }
    std::array<int, 3> values{};
    std::size_t count = 0;
    // Each comma-separated piece is trimmed by ParseNumber. After the last piece, start moves past
    // the end and the loop stops. So "1,2," fails on its empty fourth piece, "1,2,3,4" fails on
    // the count, and an empty text fails on its one empty piece.
    for (std::size_t start = 0; start <= text.size(); ++count) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto value = ParseNumber<int>(text.substr(start, comma - start));
        if (count >= values.size() || !value || *value < 0 || *value > 255) {
            return std::nullopt;
        }
        values[count] = *value;
        start = comma + 1;
    }
    if (count != values.size()) {
        return std::nullopt;
    }
    colour.red = static_cast<A_u_char>(values[0]);
    colour.green = static_cast<A_u_char>(values[1]);
    colour.blue = static_cast<A_u_char>(values[2]);
    return colour;
}

// Sets value from text; false when the text does not fit the parameter.
bool ReadText(const Parameter& parameter, std::string_view text, PF_ParamDefUnion& value)
{
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider: {
        std::string_view number = text;
        if (parameter.mPercent) {
            // The "%" is optional, so "50%" and "50" give the same value.
            StripSuffix(number, "%");
        }
        const auto parsed = ParseNumber<double>(number);
        if (!parsed || !InFloatRange(value.fs_d, *parsed)) {
            return false;
        }
        value.fs_d.value = *parsed;
        return true;
    }
    case ParameterKind::IntSlider:
        return SetInteger(value.sd, WholeNumber(text));
    case ParameterKind::Angle: {
        std::string_view number = text;
        // "45°", "45 deg" and "45" all read as 45; no range is checked beyond what ToFixedPoint
        // can convert.
        if (!StripSuffix(number, kDegreeSign)) {
            StripSuffix(number, "deg");
        }
        const auto parsed = ParseNumber<double>(number);
        const auto fixed = parsed ? ko::ToFixedPoint(*parsed) : std::nullopt;
        if (!fixed) {
            return false;
        }
        value.ad.value = *fixed;
        return true;
    }
    case ParameterKind::Checkbox: {
        const auto word = std::find_if(kSwitchWords.begin(), kSwitchWords.end(),
                                       [&](const auto& entry) { return SameText(entry.first, text); });
        if (word == kSwitchWords.end()) {
            return false;
        }
        // A checkbox is stored as 1 or 0.
        value.bd.value = word->second ? 1 : 0;
        return true;
    }
    case ParameterKind::Colour: {
        const auto colour = ParseColour(text, value.cd.value);
        if (!colour) {
            return false;
        }
        value.cd.value = *colour;
        return true;
    }
    case ParameterKind::Popup: {
        const auto item = std::find_if(parameter.mItems.begin(), parameter.mItems.end(),
                                       [&](const std::string& name) { return SameText(name, text); });
        if (item == parameter.mItems.end()) {
            return false;
        }
        // Popup values count from 1: the first item gives 1.
        value.pd.value = static_cast<A_long>(item - parameter.mItems.begin()) + 1;
        return true;
    }
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return false;
}

// Sets value from a parameters file's value, in the units the effect reads; false when it does not
// fit the parameter.
bool ReadJson(const Parameter& parameter, const json& file, PF_ParamDefUnion& value)
{
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider: {
        if (!file.is_number()) {
            return false;
        }
        // A percent slider holds percent while the file holds a fraction: 0.25 becomes 25.
        const double number = file.get<double>() * (parameter.mPercent ? 100.0 : 1.0);
        // The product can overflow to infinity, which is refused before the range check.
        if (!std::isfinite(number) || !InFloatRange(value.fs_d, number)) {
            return false;
        }
        value.fs_d.value = number;
        return true;
    }
    case ParameterKind::IntSlider:
        return SetInteger(value.sd, WholeNumber(file));
    case ParameterKind::Popup: {
        const std::optional<A_long> number = WholeNumber(file);
        // File items count from 0: 0 gives popup value 1, and the number must be below the item
        // count.
        if (!number || *number < 0 || static_cast<std::size_t>(*number) >= parameter.mItems.size()) {
            return false;
        }
        value.pd.value = *number + 1;
        return true;
    }
    case ParameterKind::Angle: {
        // The file holds radians; they are converted to degrees before going to fixed point.
        const auto fixed = file.is_number() ? ko::ToFixedPoint(ko::AngleToDegrees(file.get<double>())) : std::nullopt;
        if (!fixed) {
            return false;
        }
        value.ad.value = *fixed;
        return true;
    }
    case ParameterKind::Checkbox:
        // Only JSON true or false is taken; 1 or "on" is refused.
        if (!file.is_boolean()) {
            return false;
        }
        value.bd.value = file.get<bool>() ? 1 : 0;
        return true;
    case ParameterKind::Colour: {
        // Channels beyond 0 to 1 are clamped, as the effect's own loading clamps them; a number beyond
        // a float's range is no channel.
        if (!file.is_array() || file.size() != 3 || !std::all_of(file.begin(), file.end(), [](const json& channel) {
                return channel.is_number() && std::isfinite(channel.get<float>());
            })) {
            return false;
        }
        value.cd.value.red = ko::ToColorChannel(file[0].get<float>());
        value.cd.value.green = ko::ToColorChannel(file[1].get<float>());
        value.cd.value.blue = ko::ToColorChannel(file[2].get<float>());
        return true;
    }
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return false;
}

// A file's value as an error message quotes it: whole when short, else its start and its length, so
// that a long string does not bury the message.
std::string QuoteFileValue(const json& value)
{
    constexpr std::size_t kLongest = 100;
    // dump gives JSON text, so a string is quoted and escaped as it would appear in the file.
    const std::string text = value.dump();
    if (text.size() <= kLongest) {
        return text;
    }
    return fmt::format("{}... ({} bytes in all)", ko::Utf8Prefix(text, kLongest), text.size());
}

// What a parameters file holds for the parameter, in the words of an error message.
std::string FileExpectation(const Parameter& parameter)
{
    // The range is read only for a percent slider and a popup, the two kinds for which FileRange
    // gives one.
    const std::optional<ValueRange> range = FileRange(parameter);
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider:
        if (parameter.mPercent) {
            // For example limits 0% to 200% read "a number from 0 to 2 (0% to 200%)".
            return fmt::format("a number from {} to {} ({})", FormatNumber(range->mMin), FormatNumber(range->mMax),
                               FormatRange(parameter));
        }
        return fmt::format("a number from {}", FormatRange(parameter));
    case ParameterKind::IntSlider:
        return fmt::format("a whole number from {}", FormatRange(parameter));
    case ParameterKind::Angle:
        return fmt::format("an angle in radians from {} to {}",
                           FormatNumber(ko::kFixedPointMin * ko::kRadiansPerDegree),
                           FormatNumber(ko::kFixedPointMax * ko::kRadiansPerDegree));
    case ParameterKind::Checkbox:
        return "true or false";
    case ParameterKind::Colour:
        return "[red, green, blue]: three numbers, each within a float's range (a channel beyond 0 to 1 is "
               "clamped)";
    case ParameterKind::Popup:
        // For example three items read "an item number from 0 to 2 (A, B, C)".
        return fmt::format("an item number from 0 to {} ({})", FormatNumber(range->mMax), FormatRange(parameter));
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return "no value";
}

} // namespace

ValueChange ParseValueText(const Parameter& parameter, std::string_view text)
{
    if (!parameter.HasValue()) {
        ThrowNoValue(parameter);
    }
    ValueChange change{parameter.mIndex, parameter.mDefault};
    // The trimmed text is both parsed and quoted, so stray spaces neither fail a value nor show in
    // the message.
    if (!ReadText(parameter, Trim(text), change.mValue)) {
        ThrowBadText(parameter, Trim(text));
    }
    return change;
}

// Changes keep the order of the settings, so when two settings name one parameter the later one
// wins once applied.
std::vector<ValueChange> ParseSettings(const ParameterTable& table, std::span<const std::string> settings)
{
    std::vector<ValueChange> changes;
    for (const std::string& setting : settings) {
        const std::size_t equals = setting.find('=');
        // "Glow/Radius = 12" gives the name "Glow/Radius"; Find throws for an unknown or ambiguous
        // name before any value is read.
        const std::string_view name = Trim(std::string_view(setting).substr(0, equals));
        // A setting with no '=' gives an empty value text.
        const std::string_view text =
            equals == std::string::npos ? std::string_view() : std::string_view(setting).substr(equals + 1);
        changes.push_back(ParseValueText(table.Find(name), text));
    }
    return changes;
}

ValueChange ParseFileValue(const Parameter& parameter, const json& value)
{
    if (!parameter.HasValue()) {
        ThrowNoValue(parameter);
    }
    ValueChange change{parameter.mIndex, parameter.mDefault};
    if (!ReadJson(parameter, value, change.mValue)) {
        // The id is named so that the element can be found in the file.
        throw InputError(fmt::format("\"{}\" (id {}) takes {}, not {}", parameter.QualifiedName(), parameter.mId,
                                     FileExpectation(parameter), QuoteFileValue(value)));
    }
    return change;
}

void ApplyChanges(ParamStore& store, std::span<const ValueChange> changes)
{
    for (const ValueChange& change : changes) {
        // The whole union is written, carrying the default's limits along with the new value.
        store.Value(change.mIndex).u = change.mValue;
    }
}

// A number that is exactly a float becomes the shortest decimal of that float: 0.1f, stored as
// 0.100000001490116..., gives 0.1. A number that is no float, beyond float range or NaN is
// returned unchanged, because NaN fails the comparison.
double SliderNumber(double number)
{
    if (!(std::abs(number) <= std::numeric_limits<float>::max())) {
        return number;
    }
    const auto single = static_cast<float>(number);
    return static_cast<double>(single) == number ? ParseDecimal(fmt::format("{}", single)) : number;
}

double AngleDegrees(PF_Fixed value)
{
    // A step of 16.16 fixed point is 1/65536 of a degree: rounded to five decimals, a value moves by
    // less than half a step and reads back the same.
    for (int decimals = 0; decimals < 5; ++decimals) {
        const double degrees = ParseDecimal(fmt::format("{:.{}f}", ko::FromFixedPoint(value), decimals));
        if (ko::ToFixedPoint(degrees) == value) {
            return degrees;
        }
    }
    return ParseDecimal(fmt::format("{:.5f}", ko::FromFixedPoint(value)));
}

std::string FormatValue(const Parameter& parameter, const PF_ParamDefUnion& value)
{
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider:
        // A percent slider shows "%" after the number.
        return FormatNumber(SliderNumber(value.fs_d.value)) + Percent(parameter);
    case ParameterKind::IntSlider:
        return std::to_string(value.sd.value);
    case ParameterKind::Angle:
        return FormatNumber(AngleDegrees(value.ad.value)) + std::string(kDegreeSign);
    case ParameterKind::Checkbox:
        return value.bd.value ? "on" : "off";
    case ParameterKind::Colour:
        // Two lowercase hex digits per channel, the form ParseColour reads back.
        return fmt::format("#{:02x}{:02x}{:02x}", value.cd.value.red, value.cd.value.green, value.cd.value.blue);
    case ParameterKind::Popup: {
        // A value outside 1 to the item count shows as a number; 0 wraps to a huge index, fails
        // the check and shows "0".
        const auto item = static_cast<std::size_t>(value.pd.value - 1);
        return item < parameter.mItems.size() ? parameter.mItems[item] : std::to_string(value.pd.value);
    }
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return {};
}

std::string FormatRange(const Parameter& parameter)
{
    const PF_ParamDefUnion& u = parameter.mDefault;
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider:
        // Argument 0 is the "%" or nothing, placed after both limits: "0% to 100%".
        return fmt::format("{1}{0} to {2}{0}", Percent(parameter), FormatNumber(SliderNumber(u.fs_d.valid_min)),
                           FormatNumber(SliderNumber(u.fs_d.valid_max)));
    case ParameterKind::IntSlider:
        return fmt::format("{} to {}", u.sd.valid_min, u.sd.valid_max);
    case ParameterKind::Popup:
        return fmt::format("{}", fmt::join(parameter.mItems, ", "));
    case ParameterKind::Angle:
    case ParameterKind::Checkbox:
    case ParameterKind::Colour:
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    // Kinds with no limits to show give an empty text.
    return {};
}

std::optional<ValueRange> FileRange(const Parameter& parameter)
{
    const PF_ParamDefUnion& u = parameter.mDefault;
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider: {
        // In file units, so a percent slider's 0% to 200% becomes 0 to 2.
        const double scale = parameter.mPercent ? 100.0 : 1.0;
        return ValueRange{SliderNumber(u.fs_d.valid_min) / scale, SliderNumber(u.fs_d.valid_max) / scale};
    }
    case ParameterKind::IntSlider:
        return ValueRange{double(u.sd.valid_min), double(u.sd.valid_max)};
    case ParameterKind::Popup:
        // Items count from 0 in a file, so three items give 0 to 2.
        return ValueRange{0.0, double(parameter.mItems.size()) - 1.0};
    case ParameterKind::Colour:
        return ValueRange{0.0, 1.0};
    case ParameterKind::Angle:
    case ParameterKind::Checkbox:
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return std::nullopt;
}

std::string_view TypeName(const Parameter& parameter)
{
    switch (parameter.mKind) {
    case ParameterKind::Layer:
        return "layer";
    case ParameterKind::FloatSlider:
        // A percent slider is named "percent" so that messages match the "%" its values carry.
        return parameter.mPercent ? "percent" : "number";
    case ParameterKind::IntSlider:
        return "integer";
    case ParameterKind::Angle:
        return "angle";
    case ParameterKind::Checkbox:
        return "checkbox";
    case ParameterKind::Colour:
        return "colour";
    case ParameterKind::Popup:
        return "popup";
    case ParameterKind::Button:
        return "button";
    case ParameterKind::Other:
        break;
    }
    return "control";
}

} // namespace host::cli
