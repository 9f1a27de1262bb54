/*
 * Lists an effect's parameters for the user, as an aligned text table or as a JSON array. Both
 * writers walk the parameter table in its order and look up each parameter's panel state by its
 * mIndex. The text path builds one Row per parameter under a header row, sizes each column to its
 * widest cell, and pads it. The JSON path builds one object per parameter, with a default, bounds
 * or items, and the --params file range where there is one.
 */
#include <GlimmerholdCli/ParamsListing.h>

#include <GlimmerholdCli/ParameterValues.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace host::cli {
namespace {

using nlohmann::json;
using Row = std::array<std::string, 6>;

// Gives the number of columns in every row and is the first row of the text table, so it counts
// toward each column's width.
const Row kHeader{"NAME", "GROUP", "TYPE", "DEFAULT", "RANGE OR ITEMS", "IN THE PANEL"};

// Characters on screen of UTF-8 text: every byte but continuation bytes.
std::size_t DisplayWidth(const std::string& text)
{
    // Counts every byte that is not a continuation byte, so two-byte "é" counts once and padding
    // lines up for non-ASCII names.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PanelText(const PanelState& state)
{
    // Hidden wins over disabled; a parameter that is neither leaves the cell empty.
    return state.mHidden ? "hidden" : state.mDisabled ? "disabled" : "";
}

Row MakeRow(const Parameter& parameter, const PanelState& state)
{
    return {parameter.mName,
            parameter.mGroup,
            std::string(TypeName(parameter)),
            FormatValue(parameter, parameter.mDefault),
            FormatRange(parameter),
            PanelText(state)};
}

// The default in the JSON type of its kind, numbers as the listing shows them; null for a parameter
// without a value.
json DefaultJson(const Parameter& parameter)
{
    const PF_ParamDefUnion& u = parameter.mDefault;
    // Each listed kind returns from inside the switch; the kinds without a value break out to the
    // null below.
    switch (parameter.mKind) {
    case ParameterKind::FloatSlider:
        return SliderNumber(u.fs_d.value);
    case ParameterKind::IntSlider:
        return u.sd.value;
    case ParameterKind::Angle:
        return AngleDegrees(u.ad.value);
    case ParameterKind::Checkbox:
        return u.bd.value != 0;
    case ParameterKind::Colour:
    case ParameterKind::Popup:
        return FormatValue(parameter, u);
    case ParameterKind::Layer:
    case ParameterKind::Button:
    case ParameterKind::Other:
        break;
    }
    return nullptr;
}

json ParameterJson(const Parameter& parameter, const PanelState& state)
{
    json entry{
        {"name", parameter.mName},
        {"group", parameter.mGroup},
        {"type", TypeName(parameter)},
        {"id", parameter.mId},
        {"hidden", state.mHidden},
        {"disabled", state.mDisabled},
    };
    // A parameter without a value gets no "default" key at all rather than a null one.
    if (parameter.HasValue()) {
        entry["default"] = DefaultJson(parameter);
    }
    const PF_ParamDefUnion& u = parameter.mDefault;
    if (parameter.mKind == ParameterKind::FloatSlider) {
        entry["min"] = SliderNumber(u.fs_d.valid_min);
        entry["max"] = SliderNumber(u.fs_d.valid_max);
    } else if (parameter.mKind == ParameterKind::IntSlider) {
        entry["min"] = u.sd.valid_min;
        entry["max"] = u.sd.valid_max;
    } else if (parameter.mKind == ParameterKind::Popup) {
        entry["items"] = parameter.mItems;
    }
    // A --params file holds the values as the effect stores them, which for percentages, popups
    // and colours are not the units above.
    if (const std::optional<ValueRange> range = FileRange(parameter)) {
        // Integer sliders and popups take whole values, so their file bounds are cast and written
        // as JSON integers, not as floating numbers.
        if (parameter.mKind == ParameterKind::IntSlider || parameter.mKind == ParameterKind::Popup) {
            entry["paramsFileMin"] = static_cast<json::number_integer_t>(range->mMin);
            entry["paramsFileMax"] = static_cast<json::number_integer_t>(range->mMax);
        } else {
            entry["paramsFileMin"] = range->mMin;
            entry["paramsFileMax"] = range->mMax;
        }
    }
    return entry;
}

} // namespace

void WriteParamsText(std::ostream& out, const ParameterTable& table, const PanelStates& panel)
{
    std::vector<Row> rows{kHeader};
    for (const Parameter& parameter : table.All()) {
        // The panel state is found by the parameter's mIndex, not by its position in the table.
        rows.push_back(MakeRow(parameter, panel.at(parameter.mIndex)));
    }
    // Start at zero, so each column ends as wide as its widest cell, header included.
    std::array<std::size_t, std::tuple_size_v<Row>> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
        }
    }
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                // Pads the cell to its column's width plus a two-space gap: a cell of width 6 in a
                // column of width 7 gets 3 spaces.
                line.append(widths[column] - DisplayWidth(row[column]) + 2, ' ');
            }
        }
        // Drops the padding left after empty trailing cells, such as an empty panel column.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

void WriteParamsJson(std::ostream& out, const ParameterTable& table, const PanelStates& panel)
{
    json list = json::array();
    for (const Parameter& parameter : table.All()) {
        list.push_back(ParameterJson(parameter, panel.at(parameter.mIndex)));
    }
    // Indents the array by two spaces per level.
    out << list.dump(2) << '\n';
}

} // namespace host::cli
