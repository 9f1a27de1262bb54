/*
 * Builds a table of an effect's parameters from the host's definitions and finds parameters in it
 * by name, id or host index. The constructor walks the definitions in order and keeps a stack of
 * open groups, so each parameter records the path of the groups around it, and each group marker
 * is kept apart with its id. Find compares names without regard to case, trying "Group/Name"
 * before the bare name. It throws InputError when a name matches several parameters or none. When
 * none matches, the message suggests names by the words typed, or failing that by EditDistance.
 */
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
#include <span>
#include <utility>

namespace host::cli {
namespace {

// Names suggested by their spelling; each comes with every group that has it.
constexpr std::size_t kSpellingSuggestions = 3;
// Parameters suggested by the words typed: a group's worth.
constexpr std::size_t kWordSuggestions = 8;

// Pairs a host parameter type with the kind the rest of the CLI works with; KindOf searches kKinds
// in order.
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

// Any type not in kKinds maps to Other, which HasValue counts as holding no value.
ParameterKind KindOf(PF_ParamType type)
{
    const auto found =
        std::find_if(kKinds.begin(), kKinds.end(), [type](const KindOfType& entry) { return entry.mType == type; });
    return found == kKinds.end() ? ParameterKind::Other : found->mKind;
}

// The cast to unsigned char keeps bytes of 0x80 and above from reaching tolower as negative
// values; each byte is lowered on its own.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Case-blind comparison used for every name lookup in the table.
bool SameText(std::string_view a, std::string_view b)
{
    return Lower(a) == Lower(b);
}

// Splits a popup's item list on '|': "A|B|C" gives three items, "A||B" gives an empty middle item,
// an empty string gives one empty item, and a null pointer gives none. Item k of the list is popup
// value k + 1.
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

// The names of the groups a parameter is in, outermost first, as "Outer/Inner".
std::string GroupPath(const std::vector<std::string>& groups)
{
    return fmt::format("{}", fmt::join(groups, "/"));
}

Parameter MakeParameter(const PF_ParamDef& def, PF_ParamIndex index, const std::vector<std::string>& groups)
{
    Parameter parameter;
    parameter.mIndex = index;
    parameter.mId = def.uu.id;
    // The name array need not end in a NUL when full, so strnlen bounds the read by the array's
    // size.
    parameter.mName = std::string(def.name, strnlen(def.name, sizeof(def.name)));
    // A button shows its text in place of a name.
    if (parameter.mName.empty() && def.param_type == PF_Param_BUTTON && def.u.button_d.name) {
        parameter.mName = def.u.button_d.name;
    }
    parameter.mGroup = GroupPath(groups);
    parameter.mType = def.param_type;
    parameter.mKind = KindOf(def.param_type);
    // Only a float slider can be a percent; the flag later scales file values by 100 and adds "%"
    // to text.
    parameter.mPercent =
        def.param_type == PF_Param_FLOAT_SLIDER && (def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
    // The whole union is kept, holding both the default and the limits; every parse starts from a
    // copy of it.
    parameter.mDefault = def.u;
    if (def.param_type == PF_Param_POPUP) {
        parameter.mItems = SplitItems(def.u.pd.names);
    }
    return parameter;
}

// The words of a name in lower case: runs of letters and digits, any byte of a UTF-8 sequence
// counting as a letter.
std::vector<std::string> Words(std::string_view text)
{
    // For example "Glow Radius (px)" gives "glow", "radius" and "px".
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte >= 0x80) {
            word += static_cast<char>(std::tolower(byte));
        } else if (!word.empty()) {
            words.push_back(std::exchange(word, {}));
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

std::size_t CountFound(const std::vector<std::string>& words, const std::vector<std::string>& in)
{
    return static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [&](const std::string& word) {
        return std::find(in.begin(), in.end(), word) != in.end();
    }));
}

// The parameters whose group and name hold every word typed, in any order: those with more of the
// words in their own name first, then in host order.
std::vector<const Parameter*> ByWords(std::span<const Parameter* const> candidates, std::string_view typed)
{
    const std::vector<std::string> words = Words(typed);
    if (words.empty()) {
        return {};
    }
    std::vector<std::pair<std::size_t, const Parameter*>> found;
    for (const Parameter* parameter : candidates) {
        // Every typed word must be among the words of the group and name together, so "radius
        // glow" matches "Glow/Radius".
        if (CountFound(words, Words(parameter->QualifiedName())) == words.size()) {
            // The rank is how many typed words fall in the name itself, so a hit in the name
            // outranks one found only in a group.
            found.emplace_back(CountFound(words, Words(parameter->mName)), parameter);
        }
    }
    // A stable sort, highest rank first, keeps host order among parameters of equal rank.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    found.resize(std::min(found.size(), kWordSuggestions));
    std::vector<const Parameter*> matches;
    for (const auto& [inName, parameter] : found) {
        matches.push_back(parameter);
    }
    return matches;
}

// The names closest in spelling to the one typed, with or without the group, each with every group
// that has it.
std::vector<const Parameter*> BySpelling(std::span<const Parameter* const> candidates, std::string_view typed)
{
    std::vector<std::pair<std::size_t, const Parameter*>> ranked;
    for (const Parameter* parameter : candidates) {
        // The smaller of the two distances counts, so typing either the bare name or the full path
        // can come close.
        const std::size_t distance =
            std::min(EditDistance(parameter->mName, typed), EditDistance(parameter->QualifiedName(), typed));
        ranked.emplace_back(distance, parameter);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::set<std::string> names;
    std::vector<const Parameter*> closest;
    for (const auto& [distance, parameter] : ranked) {
        // The set takes the first three distinct lower-cased names in rank order and then stops
        // growing. A later parameter is kept only if its name is one of those three, so a name
        // found in several groups brings each of them. When there is any candidate, at least one
        // name is suggested.
        if (names.size() < kSpellingSuggestions) {
            names.insert(Lower(parameter->mName));
        }
        if (names.contains(Lower(parameter->mName))) {
            closest.push_back(parameter);
        }
    }
    return closest;
}

// What is said of a name no parameter has: the names the user may have meant.
std::string UnknownName(const std::vector<Parameter>& parameters, std::string_view name)
{
    // Only what --set can set is worth suggesting: not a button, a layer or a text the panel shows.
    std::vector<const Parameter*> candidates;
    for (const Parameter& parameter : parameters) {
        if (parameter.HasValue()) {
            candidates.push_back(&parameter);
        }
    }
    // Word matches come first; spelling is tried only when no parameter holds all the words typed.
    // The plain message below is reached only when no parameter has a value.
    std::vector<const Parameter*> suggestions = ByWords(candidates, name);
    if (suggestions.empty()) {
        suggestions = BySpelling(candidates, name);
    }
    if (suggestions.empty()) {
        return fmt::format("No parameter is named \"{}\" (see 'glimmerhold params')", name);
    }
    std::vector<std::string> names;
    for (const Parameter* suggestion : suggestions) {
        names.push_back(fmt::format("\"{}\"", suggestion->QualifiedName()));
    }
    return fmt::format("No parameter is named \"{}\"; the closest names are {} (see 'glimmerhold params')", name,
                       fmt::join(names, ", "));
}

} // namespace

// Layers, buttons and unknown types hold nothing that --set or a parameters file can give.
bool Parameter::HasValue() const
{
    return mKind != ParameterKind::Layer && mKind != ParameterKind::Button && mKind != ParameterKind::Other;
}

// For example group "Glow" and name "Radius" give "Glow/Radius"; a parameter outside any group
// keeps its bare name.
std::string Parameter::QualifiedName() const
{
    return mGroup.empty() ? mName : mGroup + "/" + mName;
}

// Group markers get no Parameter, but they still count in the index, so position plus one stays in
// step with the definitions. A group's start and end marks both record the same path, such as
// "Outer/Inner". An end with no open group is ignored.
ParameterTable::ParameterTable(const std::vector<PF_ParamDef>& definitions)
{
    std::vector<std::string> groups;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const PF_ParamDef& def = definitions[i];
        if (def.param_type == PF_Param_GROUP_START) {
            groups.emplace_back(def.name, strnlen(def.name, sizeof(def.name)));
            mGroupMarks.push_back({def.uu.id, GroupPath(groups)});
        } else if (def.param_type == PF_Param_GROUP_END) {
            if (!groups.empty()) {
                mGroupMarks.push_back({def.uu.id, GroupPath(groups)});
                groups.pop_back();
            }
        } else {
            mParameters.push_back(MakeParameter(def, static_cast<PF_ParamIndex>(i + 1), groups));
        }
    }
}

// A full "Group/Name" match returns at once, even if bare-name matches were collected before it.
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
    // A bare name shared by no other parameter is enough on its own.
    if (matches.size() == 1) {
        return *matches.front();
    }
    // For example "Radius" in groups Glow and Shadow throws, naming "Glow/Radius" or
    // "Shadow/Radius".
    if (matches.size() > 1) {
        std::vector<std::string> names;
        for (const Parameter* match : matches) {
            names.push_back(fmt::format("\"{}\"", match->QualifiedName()));
        }
        throw InputError(fmt::format("More than one parameter is named \"{}\": say which with its group, {}", name,
                                     fmt::join(names, " or ")));
    }
    throw InputError(UnknownName(mParameters, name));
}

// A linear search; the pointer points into mParameters and is null when no parameter has the id.
const Parameter* ParameterTable::FindById(A_long id) const
{
    const auto found = std::find_if(mParameters.begin(), mParameters.end(),
                                    [id](const Parameter& parameter) { return parameter.mId == id; });
    return found == mParameters.end() ? nullptr : &*found;
}

// Matches the stored host index, which is the definition's position plus one.
const Parameter* ParameterTable::FindByIndex(PF_ParamIndex index) const
{
    const auto found = std::find_if(mParameters.begin(), mParameters.end(),
                                    [index](const Parameter& parameter) { return parameter.mIndex == index; });
    return found == mParameters.end() ? nullptr : &*found;
}

// Group markers are not parameters, so an id that FindById misses may still name a group here.
const std::string* ParameterTable::FindGroupById(A_long id) const
{
    const auto found = std::find_if(mGroupMarks.begin(), mGroupMarks.end(),
                                    [id](const GroupMark& mark) { return mark.mId == id; });
    return found == mGroupMarks.end() ? nullptr : &found->mName;
}

// Levenshtein distance over lower-cased bytes, so a multi-byte UTF-8 character counts once per
// byte. For example "kitten" and "sitting" give 3.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    const std::string left = Lower(a);
    const std::string right = Lower(b);
    // One row is kept: before the outer loop it holds the distances from the empty prefix of left
    // to each prefix of right.
    std::vector<std::size_t> row(right.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= left.size(); ++i) {
        // diagonal carries the previous row's value at j - 1, which the in-place update would
        // otherwise overwrite.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= right.size(); ++j) {
            const std::size_t above = row[j];
            // The three terms are deletion, insertion and substitution, the last free when the
            // bytes are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

} // namespace host::cli
