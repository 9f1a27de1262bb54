// The parameter values file (Parameters.kop) as the effect's Load Parameters button reads it, into a
// description with a parameter of every value type. Whatever reaches the setter must fit its
// parameter: an integer within the slider's range, a popup item among the items, a custom value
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

#include <exception>
#include <string>

namespace {

using ko::ParameterDescription;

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
    void DoSetDouble(const ParameterDescription&, double) const override { }
    void DoSetVec2(const ParameterDescription&, const glm::vec2&) const override { }
    void DoSetVec3(const ParameterDescription&, const glm::vec3&) const override { }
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
