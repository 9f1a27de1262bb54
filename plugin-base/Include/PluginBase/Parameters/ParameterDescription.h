#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterTypes.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ko {

class InteractBase;
class ParameterSettings;

// Where the host places the on-screen control of a parameter.
struct ParameterInteractInfo {
    // Makes the control for a parameter position; empty when the parameter has no control object.
    std::function<OwningPtr<InteractBase>(int32_t position)> factory;
    // The panel the host reserves in the effect panel, in pixels.
    int32_t width = 0;
    int32_t height = 0;
    // The control also draws and edits on the composition window.
    bool drawsOnComposition = false;
};

// One parameter of the parameter description. Move-only: it owns its settings, and through them
// the sub-descriptions of a composite control.
class ParameterDescription {
public:
    ParameterDescription() = default;
    ParameterDescription(ParameterDescription&&) noexcept = default;
    ParameterDescription& operator=(ParameterDescription&&) noexcept = default;
    ~ParameterDescription() = default;

    bool HasFlag(ParameterFlag flag) const;
    // Appends flag unless the list already holds it.
    void AddFlagOnce(ParameterFlag flag);

    // Takes the host slot next and returns the slot after the ones this parameter takes.
    int32_t AssignParameterIndex(int32_t next);

    // The settings as the class of the control; throws std::bad_cast for another class or none.
    // Defined in ParameterSettings.h.
    template <typename Settings> const Settings& GetSettings() const;
    template <typename Settings> Settings& GetSettings();

    // Position in the description's "parameters" array.
    int32_t index = -1;
    TransitionRole transitionRole = TransitionRole::None;
    ParameterControlType controlType = ParameterControlType::SourceClip;
    ParameterValueType valueType = ParameterValueType::None;
    // Slot in the host's parameter list; -1 when the parameter has none on this host.
    int32_t hostIndex = -1;
    int32_t uniqueID = 0;
    std::string id;
    std::vector<ParameterFlag> flags;
    // "extra" as JSON text, kept for the plug-in and never interpreted here.
    std::string extra;
    std::string fullName;
    std::string hint;
    std::string scriptName;
    std::optional<ParameterInteractInfo> interactInfo;
    OwningPtr<ParameterSettings> settings;
};

} // namespace ko
