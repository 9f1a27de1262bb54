// The parameter values file (Parameters.kop) as the effect's Load Parameters button reads it, into a
// description with a parameter of every value type. What its callers rely on: a load that is refused
// writes nothing; a load that is accepted writes every element that names a parameter with a value,
// each a value the host can hold, converted as the host's setter converts it: any 32-bit integer and
// any finite number for a slider, within its valid range or beyond it, a popup item among the items,
// an angle or a 2-D point within the fixed point, a custom value that its type reads.
#include "../Support/DescriptionManager.h"
#include "../Support/EveryValueType.h"
#include "../Support/FuzzCheck.h"

#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <string>

namespace {

using ko::ParameterControlType;
using ko::ParameterDescription;
using ko::ParameterValueType;

// A host that notes the parameters it is given values of, converting each as the host's setter does
// and noting every value it could not hold.
class RecordingHost : public ko::ParameterValueSetter {
public:
    explicit RecordingHost(const ko::ParametersManagerBase& manager)
        : ParameterValueSetter(manager, {})
        , mManager(manager)
    {
    }

    // The positions of the parameters given a value (a part of a composite control counting as the
    // composite), and the writes of paths, which are written only for a file that exists.
    mutable std::set<int32_t> mWritten;
    mutable int mPathWrites = 0;
    mutable int mUnheld = 0;

    void DoSetInt(const ParameterDescription& description, int32_t) const override { Hold(description, true); }
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override
    {
        const auto& items = description.GetSettings<ko::ParameterPopupSettings>().items;
        Hold(description, item >= 0 && static_cast<std::size_t>(item) < items.size());
    }
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) const override
    {
        const glm::vec3 white(1.0f);
        try {
            if (typeName == "Ramp") {
                ko::Ramp(0, 1.0f, 1.0f).FromJSON(json);
            } else if (typeName == "Gradient") {
                ko::Gradient(3, white, white).FromJSON(json);
            } else if (typeName == "GradientColorSpace") {
                ko::GradientColorSpace(0, white, white).FromJSON(json);
            } else if (typeName == "VectorPath2D") {
                ko::VectorPath2DData().FromJSON(json);
            } else {
                ko::TextData().FromJSON(json);
            }
        } catch (const std::exception&) {
        }
        Hold(description, true);
    }
    void DoSetDouble(const ParameterDescription& description, double value) const override
    {
        if (description.controlType == ParameterControlType::Angle) {
            Hold(description, ko::ToFixedPoint(ko::AngleToDegrees(value)).has_value());
        } else {
            Hold(description, std::isfinite(value));
        }
    }
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override
    {
        Hold(description, ko::ToFixedPoint(value.x) && ko::ToFixedPoint(value.y));
    }
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override
    {
        bool held = true;
        for (int i = 0; i < 3; ++i) {
            held = held && (description.controlType == ParameterControlType::Angle3D
                                ? ko::ToFixedPoint(ko::Angle3DToDegrees(value[i])).has_value()
                                : std::isfinite(value[i]));
        }
        Hold(description, held);
    }
    void DoSetBool(const ParameterDescription& description, bool) const override { Hold(description, true); }
    void DoSetFilePath(const ParameterDescription&, const std::filesystem::path&) const override { ++mPathWrites; }
    void DoSetClip(const ParameterDescription&, const std::filesystem::path&) const override { ++mPathWrites; }
    void DoClearFilePath(const ParameterDescription&) const override { ++mPathWrites; }

private:
    int32_t PositionOf(const ParameterDescription& description) const
    {
        return mManager.FindIndexByUniqueID(description.uniqueID).value_or(-1);
    }
    void Hold(const ParameterDescription& description, bool held) const
    {
        mWritten.insert(PositionOf(description));
        mUnheld += held ? 0 : 1;
    }

    const ko::ParametersManagerBase& mManager;
};

// The description as two hosts divide its composite controls: an Angle3D into three angles here, a
// 3-D point into three sliders there, where an Angle3D is one control converted in single precision.
const fuzz::DescriptionManager& Manager(ko::HostApplication host)
{
    static const fuzz::LoadedManager effectHost(fuzz::kEveryValueTypeDescription, ko::HostApplication::AfterEffects);
    static const fuzz::LoadedManager frameworkHost(fuzz::kEveryValueTypeDescription, ko::HostApplication::KO);
    return host == ko::HostApplication::KO ? frameworkHost.mManager : effectHost.mManager;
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

void Load(const fuzz::DescriptionManager& manager, const nlohmann::json& values)
{
    const RecordingHost host(manager);
    try {
        manager.LoadValuesFromJSON(host, values);
    } catch (const std::exception&) {
        fuzz::Check(host.mWritten.empty() && host.mPathWrites == 0, "a refused load wrote a value");
        return;
    }
    fuzz::Check(host.mUnheld == 0, "an accepted load wrote a value the host cannot hold");
    fuzz::Check(host.mWritten == ValuePositions(manager, values), "an accepted load left out an element");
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
        Load(Manager(ko::HostApplication::AfterEffects), values);
        Load(Manager(ko::HostApplication::KO), values);
    }
    return 0;
}
