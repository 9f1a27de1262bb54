/*
 * Keeps a visible flag, an enabled flag and a label for each parameter in mEntries, keyed by
 * uniqueID and filled once by the constructor from the manager's descriptions. The components of
 * Angle3D and Point3 controls get entries of their own. Each Do* accessor goes through GetEntry,
 * so reads and writes only work for descriptions added at construction. Labels start as each
 * description's fullName.
 */
#include <PluginBase/Parameters/ParameterInitialProperties.h>

#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include "Parameters/StandardErrors.h"

namespace ko {

ParameterInitialProperties::ParameterInitialProperties(const ParametersManagerBase& manager)
    : ParameterProperties(manager)
{
    const auto& descriptions = manager.GetDescriptions();
    // The reserve covers only top-level descriptions; the extra component entries of Angle3D and
    // Point3 controls may grow the map past it.
    mEntries.reserve(descriptions.size());
    for (const ParameterDescription& description : descriptions) {
        AddEntry(description);
        // Compound controls carry their components as separate descriptions with their own
        // uniqueIDs, so those must be added too, or Do* calls on a component would reach
        // ThrowInvalidMapKey.
        switch (description.controlType) {
        case ParameterControlType::Angle3D: {
            const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
            AddEntry(settings.x);
            AddEntry(settings.y);
            AddEntry(settings.z);
            break;
        }
        case ParameterControlType::Point3: {
            const auto& settings = description.GetSettings<ParameterPoint3Settings>();
            AddEntry(settings.xy);
            AddEntry(settings.x);
            AddEntry(settings.y);
            AddEntry(settings.z);
            break;
        }
        default:
            break;
        }
    }
}

void ParameterInitialProperties::AddEntry(const ParameterDescription& description)
{
    // operator[] creates the entry on first sight; a later description with the same uniqueID
    // reuses it and only replaces its label.
    mEntries[description.uniqueID].label = description.fullName;
}

ParameterInitialProperties::Entry& ParameterInitialProperties::GetEntry(const ParameterDescription& description)
{
    // Lookup never inserts, unlike AddEntry, so an unknown description goes to ThrowInvalidMapKey
    // instead of silently gaining an entry.
    const auto found = mEntries.find(description.uniqueID);
    if (found == mEntries.end()) {
        ThrowInvalidMapKey();
    }
    return found->second;
}

bool ParameterInitialProperties::DoIsVisible(const ParameterDescription& description)
{
    return GetEntry(description).visible;
}

void ParameterInitialProperties::DoShow(const ParameterDescription& description, bool visible)
{
    GetEntry(description).visible = visible;
}

bool ParameterInitialProperties::DoIsEnabled(const ParameterDescription& description)
{
    return GetEntry(description).enabled;
}

void ParameterInitialProperties::DoEnable(const ParameterDescription& description, bool enabled)
{
    GetEntry(description).enabled = enabled;
}

std::string ParameterInitialProperties::DoGetLabel(const ParameterDescription& description)
{
    return GetEntry(description).label;
}

void ParameterInitialProperties::DoSetLabel(const ParameterDescription& description, const std::string& label)
{
    GetEntry(description).label = label;
}

} // namespace ko
