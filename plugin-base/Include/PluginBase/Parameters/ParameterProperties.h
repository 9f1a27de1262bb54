#pragma once

#include <PluginBase/Parameters/ParameterDescriptionGetter.h>

#include <string>
#include <vector>

namespace ko {

// Visibility, enabled state and label of the controls of parameters. The wrappers expand composite
// controls into the host controls that stand for them and leave parameters without a host slot
// alone: such a parameter has no control, so it is not visible and keeps its full name as label.
class ParameterProperties : public ParameterDescriptionGetter {
public:
    explicit ParameterProperties(const ParametersManagerBase& manager);
    virtual ~ParameterProperties() = default;

    virtual bool DoIsVisible(const ParameterDescription& description) = 0;
    virtual void DoShow(const ParameterDescription& description, bool visible) = 0;
    virtual bool DoIsEnabled(const ParameterDescription& description) = 0;
    virtual void DoEnable(const ParameterDescription& description, bool enabled) = 0;
    virtual std::string DoGetLabel(const ParameterDescription& description) = 0;
    virtual void DoSetLabel(const ParameterDescription& description, const std::string& label) = 0;

    bool IsVisible(const ParameterDescription& description);
    void Show(const ParameterDescription& description, bool visible);
    void Enable(const ParameterDescription& description, bool enabled);
    // A VersionInfo control's label is the plug-in's version text.
    std::string GetLabel(const ParameterDescription& description);

private:
    // The descriptions whose host controls stand for description, in the order they are changed.
    std::vector<const ParameterDescription*> GetControls(const ParameterDescription& description) const;
    // The one of them that answers for all.
    const ParameterDescription& GetLeadControl(const ParameterDescription& description) const;
};

} // namespace ko
