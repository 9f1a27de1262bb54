#pragma once

#include <Host/EffectRecords.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host::cli {

// What a user can do with a parameter from the command line, by its host type.
enum class ParameterKind {
    Layer,       // an image: the input or --occlusion
    FloatSlider, // a number, a percentage when mPercent
    IntSlider,   // a whole number
    Angle,       // degrees
    Checkbox,    // on or off
    Colour,      // 8-bit red, green and blue
    Popup,       // one of mItems
    Button,      // an action in the host's panel, no value
    Other,       // any other control the effect draws itself, no value here
};

// One parameter the effect defined for the host, as the host shows it.
struct Parameter {
    PF_ParamIndex mIndex = 0; // host index; 0 is the effect's input layer
    A_long mId = 0;           // the effect's unique id, which parameters files use
    std::string mName;
    std::string mGroup; // the names of the groups it is in, outermost first, joined by "/"; empty outside
    ParameterKind mKind = ParameterKind::Other;
    PF_ParamType mType = 0;
    bool mPercent = false;
    std::vector<std::string> mItems;
    // The definition's value fields; pointers in it are not to be followed.
    PF_ParamDefUnion mDefault{};

    bool HasValue() const;
    // "Group/Name", or the name outside groups.
    std::string QualifiedName() const;
};

// How a host's panel shows a parameter, as the effect's UI rules leave it for the values that stand.
struct PanelState {
    bool mHidden = false;
    // Shown but greyed out.
    bool mDisabled = false;
};
// The panel's state of each parameter, by host index.
using PanelStates = std::map<PF_ParamIndex, PanelState>;

// The effect's parameters from the definitions it added at PARAMS_SETUP, with lookup by the names
// a user types.
class ParameterTable {
public:
    // definitions[i] is the parameter of host index i + 1, as the host keeps them.
    explicit ParameterTable(const std::vector<PF_ParamDef>& definitions);

    // Every parameter but group starts and ends, in host order.
    const std::vector<Parameter>& All() const { return mParameters; }

    // The parameter a user named: its name in any case, or "Group/Name". Throws InputError for a
    // name no parameter has, suggesting parameters that take a value: those whose group and name
    // hold every word typed, or else the names closest in spelling; and for a name two parameters
    // share, naming both with their groups.
    const Parameter& Find(std::string_view name) const;
    // Null when no parameter has the id.
    const Parameter* FindById(A_long id) const;
    // Null for a group start or end, or an index beyond the parameters.
    const Parameter* FindByIndex(PF_ParamIndex index) const;
    // The "Group/Name" of the group whose start or end has the id; null when none has it.
    const std::string* FindGroupById(A_long id) const;

private:
    // A group's start or end, which holds no value.
    struct GroupMark {
        A_long mId = 0;
        std::string mName;
    };

    std::vector<Parameter> mParameters;
    std::vector<GroupMark> mGroupMarks;
};

// The number of single-character insertions, deletions and substitutions that turn a into b,
// ignoring case.
std::size_t EditDistance(std::string_view a, std::string_view b);

} // namespace host::cli
