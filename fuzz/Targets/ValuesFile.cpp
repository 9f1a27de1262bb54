// The parameter values file (Parameters.kop) as the effect's Load Parameters button reads it, into a
// description with a parameter of every value type. Whatever reaches the setter must fit its
// parameter: an integer or a number within the slider's range, a popup item among the items, an
// angle and a point that the host's 16.16 fixed point holds, a colour from 0 to 1, a custom value
// that its type reads.
#include "../Support/DescriptionManager.h"
#include "../Support/EveryValueType.h"
#include "../Support/FuzzCheck.h"

#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

namespace {

using ko::ParameterControlType;
using ko::ParameterDescription;

// Whether the host's 16.16 fixed point, rounded half away from zero, holds value.
bool FitsFixedPoint(double value)
{
    const double scaled = value * 65536.0;
    const double rounded = std::trunc(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
    return rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max();
}

// Whether a slider's value lies within its range, give or take the rounding of the percentage.
bool InSliderRange(const ParameterDescription& description, double value)
{
    const auto& settings = description.GetSettings<ko::ParameterFloatSliderSettings>();
    const double stored = description.HasFlag(ko::ParameterFlag::DisplayPercent) ? value * 100.0 : value;
    const auto slack = [](double limit) { return 1e-12 * std::max(1.0, std::abs(limit)); };
    return stored >= settings.validMin - slack(settings.validMin) &&
           stored <= settings.validMax + slack(settings.validMax);
}

// A host that checks what it is given.
class CheckingSetter : public ko::ParameterValueSetter {
public:
    explicit CheckingSetter(const ko::ParametersManagerBase& manager)
        : ParameterValueSetter(manager, {})
    {
    }

    void DoSetInt(const ParameterDescription& description, int32_t value) const override
    {
        const auto& settings = description.GetSettings<ko::ParameterIntSliderSettings>();
        fuzz::Check(value >= settings.validMin && value <= settings.validMax, "an integer outside its range was set");
    }
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override
    {
        const auto& items = description.GetSettings<ko::ParameterPopupSettings>().items;
        fuzz::Check(item >= 0 && static_cast<std::size_t>(item) < items.size(), "a popup item outside its items");
    }
    void DoSetCustom(const ParameterDescription&, const std::string& typeName, const std::string& json) const override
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
    }
    void DoSetDouble(const ParameterDescription& description, double value) const override
    {
        if (description.controlType == ParameterControlType::Angle) {
            fuzz::Check(FitsFixedPoint(value * 57.29577951308232), "an angle the host cannot hold was set");
        } else {
            fuzz::Check(InSliderRange(description, value), "a number outside its slider's range was set");
        }
    }
    void DoSetVec2(const ParameterDescription&, const glm::vec2& value) const override
    {
        fuzz::Check(FitsFixedPoint(value.x) && FitsFixedPoint(value.y), "a point the host cannot hold was set");
    }
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override
    {
        if (description.controlType == ParameterControlType::Color) {
            fuzz::Check(glm::all(glm::greaterThanEqual(value, glm::vec3(0.0f))) &&
                            glm::all(glm::lessThanEqual(value, glm::vec3(1.0f))),
                        "a colour outside 0 to 1 was set");
        }
    }
    void DoSetBool(const ParameterDescription&, bool) const override { }
    void DoSetFilePath(const ParameterDescription&, const std::filesystem::path&) const override { }
    void DoSetClip(const ParameterDescription&, const std::filesystem::path&) const override { }
    void DoClearFilePath(const ParameterDescription&) const override { }
};

const fuzz::DescriptionManager& Manager()
{
    static const fuzz::LoadedManager loaded(fuzz::kEveryValueTypeDescription, ko::HostApplication::AfterEffects);
    return loaded.mManager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::DescriptionManager& manager = Manager();
    const CheckingSetter setter(manager);
    try {
        const nlohmann::json values = ko::ParseJSONInput(fuzz::AsText(data, size));
        if (values.is_array()) {
            manager.LoadValuesFromJSON(setter, values);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
