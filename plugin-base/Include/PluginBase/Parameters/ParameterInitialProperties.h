#pragma once

#include <PluginBase/Misc/FNV1a.h>
#include <PluginBase/Parameters/ParameterProperties.h>

#include <unordered_map>

namespace ko {

// Visibility, enabled state and label of every parameter and sub-control, kept in memory, so that
// the UI rules can run before any host control exists. Every entry starts visible and enabled,
// labelled with the full name.
class ParameterInitialProperties : public ParameterProperties {
public:
    explicit ParameterInitialProperties(const ParametersManagerBase& manager);

    // Each throws std::out_of_range for a description without an entry.
    bool DoIsVisible(const ParameterDescription& description) override;
    void DoShow(const ParameterDescription& description, bool visible) override;
    bool DoIsEnabled(const ParameterDescription& description) override;
    void DoEnable(const ParameterDescription& description, bool enabled) override;
    std::string DoGetLabel(const ParameterDescription& description) override;
    void DoSetLabel(const ParameterDescription& description, const std::string& label) override;

private:
    struct Entry {
        bool visible = true;
        bool enabled = true;
        std::string label;
    };

    void AddEntry(const ParameterDescription& description);
    Entry& GetEntry(const ParameterDescription& description);

    std::unordered_map<int32_t, Entry, FNV1aHash> mEntries;
};

} // namespace ko
