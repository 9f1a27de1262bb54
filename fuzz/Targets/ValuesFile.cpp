// The parameter values file (Parameters.kop) as the effect's Load Parameters button reads it, into a
// description with a parameter of every value type, through a host that converts and refuses as the
// host's setter does, with coordinates and points scaled. What its callers rely on: a load that is
// refused writes nothing; a load that is accepted writes every element that names a parameter with a
// value; and what Save then writes of the host's values loads back, accepted, and changes nothing.
#include "../Support/DescriptionManager.h"
#include "../Support/EveryValueType.h"
#include "../Support/FuzzCheck.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using ko::ParameterControlType;
using ko::ParameterDescription;
using ko::ParameterValueType;

// What the host holds of each parameter, by unique ID (a part of a composite control by its own):
// numbers as the host keeps them (a slider's double, a percentage x 100, an angle's and a 2-D point's
// fixed point, a popup's 1-based value, colour bytes), custom values as their JSON text.
struct HostValues {
    std::map<int32_t, std::vector<double>> mNumbers;
    std::map<int32_t, std::string> mCustoms;

    bool operator==(const HostValues&) const = default;
};

// Coordinates scaled as a composition a third, 0.7 and a seventh of a unit scales them, and points as
// a 128 x 64 one does, so that unscaling takes values beyond what the host holds.
ko::SpatialValues Scaled()
{
    ko::SpatialValues values;
    values.mAbsoluteScale = {true, {1.0f / 3.0f, 0.7f, 1.0f / 7.0f}};
    values.mPointScale = {true, {1.0f / 128.0f, 1.0f / 64.0f, 1.0f}};
    return values;
}

// A fresh value of a custom type, which reads a JSON text as the host's value of the type does.
std::unique_ptr<ko::CustomBase> NewCustom(const std::string& typeName)
{
    const glm::vec3 white(1.0f);
    if (typeName == "Ramp") {
        return std::make_unique<ko::Ramp>(0, 1.0f, 1.0f);
    }
    if (typeName == "Gradient") {
        return std::make_unique<ko::Gradient>(3, white, white);
    }
    if (typeName == "GradientColorSpace") {
        return std::make_unique<ko::GradientColorSpace>(0, white, white);
    }
    if (typeName == "VectorPath2D") {
        return std::make_unique<ko::VectorPath2DData>();
    }
    return std::make_unique<ko::TextData>();
}

// A host that converts every value as the host's setter does, refuses what it refuses before writing
// anything of it, and notes the parameters it is given values of.
class RecordingHost : public ko::ParameterValueSetter {
public:
    RecordingHost(const ko::ParametersManagerBase& manager, HostValues& values)
        : ParameterValueSetter(manager, Scaled())
        , mValues(values)
        , mManager(manager)
    {
    }

    // The positions of the parameters given a value (a part of a composite control counting as the
    // composite), and the writes of paths, which are written only for a file that exists.
    mutable std::set<int32_t> mWritten;
    mutable int mPathWrites = 0;

    void DoSetInt(const ParameterDescription& description, int32_t value) const override
    {
        Hold(description, {double(value)});
    }
    void DoSetDouble(const ParameterDescription& description, double value) const override
    {
        Hold(description, {description.controlType == ParameterControlType::Angle
                               ? double(ko::ToHostFixedPoint(ko::AngleToDegrees(value)))
                               : ko::ToHeldSliderValue(description, value)});
    }
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override
    {
        Hold(description, {double(ko::ToHostFixedPoint(value.x)), double(ko::ToHostFixedPoint(value.y))});
    }
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override
    {
        switch (description.controlType) {
        case ParameterControlType::Angle3D: {
            std::vector<double> fixed;
            for (int i = 0; i < 3; ++i) {
                fixed.push_back(ko::ToHostFixedPoint(ko::Angle3DToDegrees(value[i])));
            }
            Hold(description, fixed);
            break;
        }
        case ParameterControlType::Color:
            Hold(description, {double(ko::ToColorChannel(value.x)), double(ko::ToColorChannel(value.y)),
                               double(ko::ToColorChannel(value.z))});
            break;
        default:
            ko::CheckHeldPoint3(description, glm::dvec3(value));
            Hold(description, {value.x, value.y, value.z});
            break;
        }
    }
    void DoSetBool(const ParameterDescription& description, bool value) const override
    {
        Hold(description, {value ? 1.0 : 0.0});
    }
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override
    {
        if (!ko::IsPopupItem(description, item)) {
            KO_FAIL("Popup item {} is not one of the items of \"{}\"", item, description.fullName);
        }
        Hold(description, {double(item) + 1});
    }
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) const override
    {
        const std::unique_ptr<ko::CustomBase> value = NewCustom(typeName);
        value->FromJSON(json);
        mValues.mCustoms[description.uniqueID] = value->ToJSON();
        mWritten.insert(PositionOf(description));
    }
    void DoCheckCustom(const ParameterDescription& description, const std::string& json) const override
    {
        NewCustom(description.GetSettings<ko::ParameterCustomSettings>().valueType)->FromJSON(json);
    }
    void DoSetFilePath(const ParameterDescription&, const std::filesystem::path&) const override { ++mPathWrites; }
    void DoSetClip(const ParameterDescription&, const std::filesystem::path&) const override { ++mPathWrites; }
    void DoClearFilePath(const ParameterDescription&) const override { ++mPathWrites; }

protected:
    HostValues& mValues;

private:
    int32_t PositionOf(const ParameterDescription& description) const
    {
        return mManager.FindIndexByUniqueID(description.uniqueID).value_or(-1);
    }
    void Hold(const ParameterDescription& description, std::vector<double> held) const
    {
        mValues.mNumbers[description.uniqueID] = std::move(held);
        mWritten.insert(PositionOf(description));
    }

    const ko::ParametersManagerBase& mManager;
};

// The host as it sets parameters up: every value at its default, and a custom value at its type's
// own, as the type's handler makes it.
class SetUpHost : public RecordingHost {
public:
    using RecordingHost::RecordingHost;

    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string&) const override
    {
        mValues.mCustoms[description.uniqueID] = NewCustom(typeName)->ToJSON();
    }
};

// Reads what the host holds as the host's getters do, with the host's scales.
class HostGetter : public ko::ParameterCurrentValueGetter {
public:
    HostGetter(const ko::ParametersManagerBase& manager, const HostValues& values)
        : ParameterCurrentValueGetter(manager, Scaled())
        , mValues(values)
    {
    }

    int32_t DoGetInt(const ParameterDescription& description) const override
    {
        return static_cast<int32_t>(Held(description, 0));
    }
    double DoGetDouble(const ParameterDescription& description) const override
    {
        if (description.controlType == ParameterControlType::Angle) {
            return ko::FromFixedPoint(static_cast<int32_t>(Held(description, 0))) * ko::kRadiansPerDegree;
        }
        return ko::FromHostSliderValue(description, Held(description, 0));
    }
    glm::vec2 DoGetVec2(const ParameterDescription& description) const override
    {
        return {ko::ToHostFloat(ko::FromFixedPoint(static_cast<int32_t>(Held(description, 0)))),
                ko::ToHostFloat(ko::FromFixedPoint(static_cast<int32_t>(Held(description, 1))))};
    }
    glm::vec3 DoGetVec3(const ParameterDescription& description) const override
    {
        glm::vec3 value;
        for (int i = 0; i < 3; ++i) {
            const double held = Held(description, std::size_t(i));
            switch (description.controlType) {
            case ParameterControlType::Angle3D:
                value[i] = ko::Angle3DFromFixedPoint(static_cast<int32_t>(held));
                break;
            case ParameterControlType::Color:
                value[i] = static_cast<float>(held) / 255.0f;
                break;
            default:
                value[i] = ko::ToHostFloat(held);
                break;
            }
        }
        return value;
    }
    bool DoGetBool(const ParameterDescription& description) const override { return Held(description, 0) != 0.0; }
    std::filesystem::path DoGetFilePath(const ParameterDescription&, bool) const override { return {}; }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription&) const override { return {}; }
    bool DoHasClip(const ParameterDescription&) const override { return false; }
    int32_t DoGetPopup(const ParameterDescription& description) const override
    {
        return static_cast<int32_t>(Held(description, 0)) - 1;
    }
    std::string DoGetCustom(const ParameterDescription& description) const override
    {
        return mValues.mCustoms.at(description.uniqueID);
    }

private:
    double Held(const ParameterDescription& description, std::size_t component) const
    {
        return mValues.mNumbers.at(description.uniqueID).at(component);
    }

    const HostValues& mValues;
};

// The description as two hosts divide its composite controls: an Angle3D into three angles here, a
// 3-D point into three sliders there, where an Angle3D is one control converted in single precision.
const fuzz::DescriptionManager& Manager(ko::HostApplication host)
{
    static const fuzz::LoadedManager effectHost(fuzz::kEveryValueTypeDescription, ko::HostApplication::AfterEffects);
    static const fuzz::LoadedManager frameworkHost(fuzz::kEveryValueTypeDescription, ko::HostApplication::KO);
    return host == ko::HostApplication::KO ? frameworkHost.mManager : effectHost.mManager;
}

// What the host holds of every parameter at its default.
HostValues HeldAtDefaults(const fuzz::DescriptionManager& manager)
{
    HostValues values;
    manager.ResetToDefaults(SetUpHost(manager, values), -1);
    return values;
}

const HostValues& Defaults(ko::HostApplication host)
{
    static const HostValues effectHost = HeldAtDefaults(Manager(ko::HostApplication::AfterEffects));
    static const HostValues frameworkHost = HeldAtDefaults(Manager(ko::HostApplication::KO));
    return host == ko::HostApplication::KO ? frameworkHost : effectHost;
}

// The positions an accepted file must give a value: those of parameters of the host named by a 32-bit
// id, whose value is not a path (a path is written only when its file exists).
std::set<int32_t> ValuePositions(const fuzz::DescriptionManager& manager, const nlohmann::json& values)
{
    std::set<int32_t> positions;
    for (const nlohmann::json& element : values) {
        const std::optional<int32_t> id = ko::JSONToInteger<int32_t>(element.at("id"));
        const std::optional<int32_t> position = id ? manager.FindIndexByUniqueID(*id) : std::nullopt;
        if (!position) {
            continue;
        }
        const ParameterDescription& description = manager.GetDescriptions()[static_cast<std::size_t>(*position)];
        const ParameterValueType type = description.valueType;
        if (description.hostIndex != -1 && type != ParameterValueType::None && type != ParameterValueType::FilePath &&
            type != ParameterValueType::Clip) {
            positions.insert(*position);
        }
    }
    return positions;
}

// What Save writes of the host's values loads back, accepted, and leaves every value as it was.
void CheckSaveLoadsBack(const fuzz::DescriptionManager& manager, const HostValues& loaded)
{
    nlohmann::json saved;
    try {
        saved = manager.SaveValuesToJSON(HostGetter(manager, loaded), -1);
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("saving what a load wrote failed: ") + e.what());
    }
    HostValues reloaded = loaded;
    try {
        manager.LoadValuesFromJSON(RecordingHost(manager, reloaded), saved);
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("loading what was saved failed: ") + e.what());
    }
    fuzz::Check(reloaded == loaded, "loading what was saved changed a value");
    fuzz::Check(manager.SaveValuesToJSON(HostGetter(manager, reloaded), -1) == saved,
                "saving again wrote another file");
}

void Load(ko::HostApplication hostApplication, const nlohmann::json& values)
{
    const fuzz::DescriptionManager& manager = Manager(hostApplication);
    const HostValues& defaults = Defaults(hostApplication);
    HostValues held = defaults;
    RecordingHost host(manager, held);
    try {
        manager.LoadValuesFromJSON(host, values);
    } catch (const std::exception&) {
        fuzz::Check(host.mWritten.empty() && host.mPathWrites == 0 && held == defaults, "a refused load wrote a value");
        return;
    }
    fuzz::Check(host.mWritten == ValuePositions(manager, values), "an accepted load left out an element");
    CheckSaveLoadsBack(manager, held);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    nlohmann::json values;
    try {
        values = ko::ParseJSONInput(fuzz::AsText(data, size));
    } catch (const std::exception&) {
        return 0;
    }
    if (values.is_array()) {
        Load(ko::HostApplication::AfterEffects, values);
        Load(ko::HostApplication::KO, values);
    }
    return 0;
}
