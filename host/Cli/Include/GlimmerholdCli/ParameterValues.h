#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <GlimmerholdHost/ParamStore.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::cli {

// A checked new value of one parameter in the host's units: the definition's value fields with the
// value replaced.
struct ValueChange {
    PF_ParamIndex mIndex = 0;
    PF_ParamDefUnion mValue{};
};

// The value a user typed, in the units the host shows: numbers (a percentage may end in "%"),
// degrees (may end in "°"), on/off, popup items by name, colours as #rrggbb or r,g,b. Throws
// InputError for text of the wrong form, a value out of the parameter's range, or a parameter
// that takes no value.
ValueChange ParseValueText(const Parameter& parameter, std::string_view text);

// Each "Name=value" setting, checked before anything is applied.
std::vector<ValueChange> ParseSettings(const ParameterTable& table, std::span<const std::string> settings);

// A value as the effect's parameters file holds it (the values the effect reads: a percentage as a
// fraction, angles in radians, colours as three numbers from 0 to 1, popup items from 0). Throws
// InputError as ParseValueText does.
ValueChange ParseFileValue(const Parameter& parameter, const nlohmann::json& value);

// Makes each change the parameter's value, in order.
void ApplyChanges(ParamStore& store, std::span<const ValueChange> changes);

// A slider's value or limit as the decimal it stands for: one the effect stored as a float (a limit,
// or a value set from its float default) is the shortest decimal that reads back to that float (0.1
// for 0.1f, not 0.10000000149011612); any other is as it is.
double SliderNumber(double number);
// An angle's 16.16 fixed-point degrees as the shortest decimal that reads back to them.
double AngleDegrees(PF_Fixed value);

// A value of the parameter as a user types it, its numbers in their shortest form that reads back
// the same; empty for a parameter without a value.
std::string FormatValue(const Parameter& parameter, const PF_ParamDefUnion& value);
// The values the parameter accepts ("0% to 2000%", "Alpha, Brightness"); empty when any value of
// its type is accepted.
std::string FormatRange(const Parameter& parameter);
// The least and greatest value of a parameter.
struct ValueRange {
    double mMin = 0.0;
    double mMax = 0.0;
};
// The values a parameters file holds for the parameter: percentages as fractions (0 to 20 for 0% to
// 2000%), popup items numbered from 0, each colour channel from 0 to 1. None for parameters whose
// file values have no range (angles, checkboxes) or that have no value.
std::optional<ValueRange> FileRange(const Parameter& parameter);
// The parameter's type as the listing shows it.
std::string_view TypeName(const Parameter& parameter);

} // namespace host::cli
