#include <GlimmerholdCli/ParameterTable.h>

#include <GlimmerholdCli/CliError.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <numeric>
#include <set>

namespace host::cli {
namespace {

constexpr std::size_t kSuggestions = 3;

struct KindOfType {
    PF_ParamType mType;
    ParameterKind mKind;
};

constexpr std::array kKinds{
    KindOfType{PF_Param_LAYER, ParameterKind::Layer},       KindOfType{PF_Param_FLOAT_SLIDER, ParameterKind::FloatSlider},
    KindOfType{PF_Param_SLIDER, ParameterKind::IntSlider},  KindOfType{PF_Param_ANGLE, ParameterKind::Angle},
    KindOfType{PF_Param_CHECKBOX, ParameterKind::Checkbox}, KindOfType{PF_Param_COLOR, ParameterKind::Colour},
    KindOfType{PF_Param_POPUP, ParameterKind::Popup},       KindOfType{PF_Param_BUTTON, ParameterKind::Button},
};

ParameterKind KindOf(PF_ParamType type)
{
    const auto found =
        std::find_if(kKinds.begin(), kKinds.end(), [type](const KindOfType& entry) { return entry.mType == type; });
    return found == kKinds.end() ? ParameterKind::Other : found->mKind;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool SameText(std::string_view a, std::string_view b)
{
    return Lower(a) == Lower(b);
}

std::vector<std::string> SplitItems(const char* names)
{
    std::vector<std::string> items;
    if (!names) {
        return items;
    }
    std::string_view rest(names);
    for (std::size_t bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
        items.emplace_back(rest.substr(0, bar));
        rest.remove_prefix(bar + 1);
    }
    items.emplace_back(rest);
    return items;
}

Parameter MakeParameter(const PF_ParamDef& def, PF_ParamIndex index, const std::vector<std::string>& groups)
{
    Parameter parameter;
    parameter.mIndex = index;
    parameter.mId = def.uu.id;
    parameter.mName = std::string(def.name, strnlen(def.name, sizeof(def.name)));
    // A button shows its text in place of a name.
    if (parameter.mName.empty() && def.param_type == PF_Param_BUTTON && def.u.button_d.name) {
        parameter.mName = def.u.button_d.name;
    }
    parameter.mGroup = fmt::format("{}", fmt::join(groups, "/"));
    parameter.mType = def.param_type;
    parameter.mKind = KindOf(def.param_type);
    parameter.mPercent =
        def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
    parameter.mHidden = (def.ui_flags & PF_PUI_INVISIBLE) != 0;
    parameter.mDisabled = (def.ui_flags & PF_PUI_DISABLED) != 0;
    parameter.mDefault = def.u;
    if (def.param_type == PF_Param_POPUP) {
        parameter.mItems = SplitItems(def.u.pd.names);
    }
    return parameter;
}

} // namespace

bool Parameter::HasValue() const
{
    return mKind != ParameterKind::Layer && mKind != ParameterKind::Button && mKind != ParameterKind::Other;
}

std::string Parameter::QualifiedName() const
{
    return mGroup.empty() ? mName : mGroup + "/" + mName;
}

ParameterTable::ParameterTable(const std::vector<PF_ParamDef>& definitions)
{
    std::vector<std::string> groups;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const PF_ParamDef& def = definitions[i];
        if (def.param_type == PF_Param_GROUP_START) {
            groups.emplace_back(def.name, strnlen(def.name, sizeof(def.name)));
            mGroupMarks.push_back({def.uu.id, fmt::format("{}", fmt::join(groups, "/"))});
        } else if (def.param_type == PF_Param_GROUP_END) {
            if (!groups.empty()) {
                mGroupMarks.push_back({def.uu.id, fmt::format("{}", fmt::join(groups, "/"))});
                groups.pop_back();
            }
        } else {
            mParameters.push_back(MakeParameter(def, static_cast<PF_ParamIndex>(i + 1), groups));
        }
    }
}

const Parameter& ParameterTable::Find(std::string_view name) const
{
    std::vector<const Parameter*> matches;
    for (const Parameter& parameter : mParameters) {
        if (SameText(parameter.QualifiedName(), name)) {
            return parameter;
        }
        if (SameText(parameter.mName, name)) {
            matches.push_back(&parameter);
        }
    }
    if (matches.size() == 1) {
        return *matches.front();
    }
    if (matches.size() > 1) {
        std::vector<std::string> names;
        for (const Parameter* match : matches) {
            names.push_back(fmt::format("\"{}\"", match->QualifiedName()));
        }
        throw InputError(fmt::format("More than one parameter is named \"{}\": say which with its group, {}", name,
                                     fmt::join(names, " or ")));
    }

    std::vector<std::size_t> order(mParameters.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::size_t> distances;
    for (const Parameter& parameter : mParameters) {
        distances.push_back(std::min(EditDistance(parameter.mName, name), EditDistance(parameter.QualifiedName(), name)));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
    // A name that several groups share is suggested with every one of them.
    std::set<std::string> names;
    std::vector<std::string> closest;
    for (const std::size_t i : order) {
        const Parameter& parameter = mParameters[i];
        if (names.size() < kSuggestions) {
            names.insert(Lower(parameter.mName));
        }
        if (names.contains(Lower(parameter.mName))) {
            closest.push_back(fmt::format("\"{}\"", parameter.QualifiedName()));
        }
    }
    throw InputError(fmt::format("No parameter is named \"{}\"; the closest names are {} (see 'glimmerhold params')",
                                 name, fmt::join(closest, ", ")));
}

const Parameter* ParameterTable::FindById(A_long id) const
{
    const auto found = std::find_if(mParameters.begin(), mParameters.end(),
                                    [id](const Parameter& parameter) { return parameter.mId == id; });
    return found == mParameters.end() ? nullptr : &*found;
}

const Parameter* ParameterTable::FindByIndex(PF_ParamIndex index) const
{
    const auto found = std::find_if(mParameters.begin(), mParameters.end(),
                                    [index](const Parameter& parameter) { return parameter.mIndex == index; });
    return found == mParameters.end() ? nullptr : &*found;
}

const std::string* ParameterTable::FindGroupById(A_long id) const
{
    const auto found = std::find_if(mGroupMarks.begin(), mGroupMarks.end(),
                                    [id](const GroupMark& mark) { return mark.mId == id; });
    return found == mGroupMarks.end() ? nullptr : &found->mName;
}

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    const std::string left = Lower(a);
    const std::string right = Lower(b);
    std::vector<std::size_t> row(right.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= left.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

} // namespace host::cli
