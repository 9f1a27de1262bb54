/*
 * Maps a parameter description to the host controls that carry it, and routes visibility, enabling
 * and labels through them. GetControls expands the composite kinds (Angle3D, Point3, FilePath)
 * into the descriptions of their parts, and GetLeadControl picks the one part that answers for the
 * whole. IsVisible and GetLabel read through the lead part, while Show and Enable apply to every
 * part, so the lead's state stands for all of them. A description whose hostIndex is -1 reads as
 * invisible, is never shown or enabled, and is labelled with its full name.
 */
#include <PluginBase/Parameters/ParameterProperties.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Version.h>

namespace ko {
namespace {

bool HasHostSlot(const ParameterDescription& description)
{
    // A hostIndex of -1 marks a parameter that has no slot on the host, so it has no host control
    // to query or change.
    return description.hostIndex != -1;
}

} // namespace

ParameterProperties::ParameterProperties(const ParametersManagerBase& manager)
    : ParameterDescriptionGetter(manager)
{
}

std::vector<const ParameterDescription*> ParameterProperties::GetControls(const ParameterDescription& description) const
{
    // Only these three kinds have layouts made of several controls; every other kind is its own
    // single control.
    switch (description.controlType) {
    case ParameterControlType::Angle3D: {
        const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
        switch (settings.config) {
        case ParameterAngle3DSettings::kSingleControl:
            return {&description};
        case ParameterAngle3DSettings::kThreeAngles:
            // The three angles are separate descriptions held in the settings, in x, y, z order.
            return {&settings.x, &settings.y, &settings.z};
        default:
            KO_FAIL("Unexpected Angle3 config.");
        }
    }
    case ParameterControlType::Point3: {
        const auto& settings = description.GetSettings<ParameterPoint3Settings>();
        switch (settings.config) {
        case ParameterPoint3Settings::kPoint3D:
            return {&description};
        case ParameterPoint3Settings::kPoint2DFloatZ:
            return {&settings.xy, &settings.z};
        case ParameterPoint3Settings::kFloatXYZ:
            return {&settings.x, &settings.y, &settings.z};
        default:
            KO_FAIL("Unexpected Point3 config.");
        }
    }
    case ParameterControlType::FilePath: {
        const auto& settings = description.GetSettings<ParameterFilePathSettings>();
        switch (settings.config) {
        case ParameterFilePathSettings::kSingleSlot:
            return {&description};
        case ParameterFilePathSettings::kWithButtons:
            // The order is open button, reset button, path control, so front() would be the open
            // button; this is why GetLeadControl handles FilePath separately.
            return {&GetDescription(settings.openButtonIndex), &GetDescription(settings.resetButtonIndex),
                    &description};
        default:
            KO_FAIL("Unexpected FilePath config.");
        }
    }
    default:
        return {&description};
    }
}

const ParameterDescription& ParameterProperties::GetLeadControl(const ParameterDescription& description) const
{
    // The path control answers for its buttons.
    const std::vector<const ParameterDescription*> controls = GetControls(description);
    // For the other kinds the lead is the first part. For example, a kThreeAngles Angle3D answers
    // through its x angle, and a kPoint2DFloatZ point answers through its xy control.
    return description.controlType == ParameterControlType::FilePath ? description : *controls.front();
}

bool ParameterProperties::IsVisible(const ParameterDescription& description)
{
    if (!HasHostSlot(description)) {
        return false;
    }
    // Only the lead is read; Show changes all parts together, so the lead's visibility stands for
    // the whole control.
    return DoIsVisible(GetLeadControl(description));
}

void ParameterProperties::Show(const ParameterDescription& description, bool visible)
{
    if (!HasHostSlot(description)) {
        return;
    }
    // Each part is checked for a host slot on its own, because a part may lack one even when the
    // composite has one.
    for (const ParameterDescription* control : GetControls(description)) {
        if (HasHostSlot(*control)) {
            DoShow(*control, visible);
        }
    }
}

void ParameterProperties::Enable(const ParameterDescription& description, bool enabled)
{
    if (!HasHostSlot(description)) {
        return;
    }
    for (const ParameterDescription* control : GetControls(description)) {
        if (HasHostSlot(*control)) {
            DoEnable(*control, enabled);
        }
    }
}

std::string ParameterProperties::GetLabel(const ParameterDescription& description)
{
    // A VersionInfo parameter is labelled with the version string whether or not it has a host
    // slot.
    if (description.controlType == ParameterControlType::VersionInfo) {
        return GetVersionString();
    }
    if (!HasHostSlot(description)) {
        // With no host control there is no host label to read, so the description's own name is
        // used.
        return description.fullName;
    }
    return DoGetLabel(GetLeadControl(description));
}

} // namespace ko
