/*
 * Builds and registers five custom parameter types with a parameters manager. Each type pairs an
 * interact factory with a settings factory. The interact factory reads companion parameter
 * positions from the parameter's JSON object and returns the control size plus a maker of its
 * interact. The settings factory names the value type and lets a host binding attach its handler.
 * The two gradient types also get an onLoad step that wires change and UI-update handlers to their
 * companions. Whether the host has its own colour picker is decided once per registration and
 * captured by value in the lambdas.
 */
#include "Parameters/BuiltInCustomParameterTypes.h"
#include "Parameters/DescriptionIntegers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/HostBinding.h>
#include <PluginBase/Parameters/Custom/CustomInteracts.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/GradientHandlers.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Ramp.h>

#include <nlohmann/json.hpp>

#include <string>

namespace ko {
namespace {

using nlohmann::json;
using CustomParameterType = ParametersManagerBase::CustomParameterType;

// Hosts whose colour picker a gradient control opens; elsewhere a companion Color edits the keys.
bool HasColorPicker(HostApplication host)
{
    // Only these three hosts answer true. Every other HostApplication value falls to false and
    // takes the companion-Color path in the gradient types.
    switch (host) {
    case HostApplication::AfterEffects:
    case HostApplication::KO:
    case HostApplication::Premiere:
        return true;
    default:
        return false;
    }
}

// What a key naming a parameter's position holds when it names none.
constexpr int32_t kNoParameter = -1;

// A key naming another parameter's position.
int32_t ReadPosition(const json& object, const char* key, int32_t position)
{
    // A missing key stops the load instead of taking a default, and the message carries the
    // parameter's own position. A description with no companion must still write the key, holding
    // kNoParameter.
    const auto found = object.find(key);
    if (found == object.end()) {
        KO_FAIL("Parameter {} has no \"{}\"", position, key);
    }
    return ReadDescriptionInt32(*found, position, key);
}

// drawsOnComposition defaults to false; of the types here only VectorPath2D passes true.
ParameterInteractInfo MakeInfo(std::function<OwningPtr<InteractBase>(int32_t)> factory, int32_t width, int32_t height,
                               bool drawsOnComposition = false)
{
    return {std::move(factory), width, height, drawsOnComposition};
}

// The value type's name and, with a host, its host handler.
void SetValueType(ParameterCustomSettings& settings, const std::string& typeName)
{
    // The name is stored before the binding is asked, so a handler lookup keyed on valueType, such
    // as SetArbHandler's, finds it. With no binding the settings carry only the name.
    settings.valueType = typeName;
    if (const HostBinding* binding = FindHostBinding()) {
        binding->SetCustomValueHandler(settings);
    }
}

// The settings of a type that reads nothing of the parameter object.
std::function<OwningPtr<ParameterCustomSettings>(const ParameterDescription&, const json&)>
PlainSettings(const std::string& typeName)
{
    // typeName is captured by value, so each returned function keeps its own copy after the
    // argument is gone.
    return [typeName](const ParameterDescription&, const json&) {
        auto settings = MakeOwning<ParameterCustomSettings>();
        SetValueType(*settings, typeName);
        return settings;
    };
}

CustomParameterType RampType()
{
    CustomParameterType type;
    type.interactInfoFactory = [](const ParameterDescription& description, const json& object) {
        // The companion position is read once, when the interact info is built, and baked into the
        // maker. Every interact made from it points at the same showControlIndex.
        const int32_t show = ReadPosition(object, "showControlIndex", description.index);
        return MakeInfo([show](int32_t position) { return MakeRampInteract(position, show); }, 150, 140);
    };
    type.settingsFactory = PlainSettings("Ramp");
    return type;
}

CustomParameterType GradientType(HostApplication host)
{
    const bool usePicker = HasColorPicker(host);
    CustomParameterType type;
    // Both companion positions are read and checked here as well as in onLoad, so a missing key
    // fails whichever runs first.
    type.interactInfoFactory = [usePicker](const ParameterDescription& description, const json& object) {
        const int32_t color = ReadPosition(object, "colorIndex", description.index);
        const int32_t show = ReadPosition(object, "showControlIndex", description.index);
        return MakeInfo(
            [=](int32_t position) { return MakeGradientInteract(position, color, show, usePicker); }, 150, 50);
    };
    type.settingsFactory = PlainSettings("Gradient");
    type.onLoad = [usePicker](ParametersManagerBase& manager, const ParameterDescription& description,
                              const json& object) {
        const int32_t gradient = description.index;
        const int32_t color = ReadPosition(object, "colorIndex", gradient);
        const int32_t show = ReadPosition(object, "showControlIndex", gradient);
        // With a picker the control edits key colours itself, so no handler is registered. With
        // kNoParameter there is no Color to listen to. Example: on Premiere this returns at once;
        // on another host with colorIndex 7, one change handler is keyed to position 7 and one UI
        // handler is added.
        if (usePicker || color == kNoParameter) {
            return;
        }
        // The handler is keyed by the Color's position, not the gradient's. A change to the Color
        // is copied into the gradient's selected key through the setter.
        manager.RegisterParameterChangedHandler(
            color, [gradient, color](const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                                     int32_t) { SetSelectedGradientKeyColor(getter, setter, gradient, color); });
        // This UI handler exists only on hosts without a picker. GradientColorSpace, by contrast,
        // registers its UI handler on every host.
        manager.RegisterUpdateUIHandler(
            [gradient, color, show](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                UpdateGradientParametersUI(getter, properties, gradient, color, show);
            });
    };
    return type;
}

CustomParameterType GradientColorSpaceType(HostApplication host)
{
    const bool usePicker = HasColorPicker(host);
    CustomParameterType type;
    type.interactInfoFactory = [usePicker](const ParameterDescription& description, const json& object) {
        const int32_t color = ReadPosition(object, "colorIndex", description.index);
        const int32_t show = ReadPosition(object, "showControlIndex", description.index);
        const int32_t space = ReadPosition(object, "colorSpaceIndex", description.index);
        const int32_t hue = ReadPosition(object, "hueInterpolationIndex", description.index);
        return MakeInfo(
            [=](int32_t position) {
                return MakeGradientColorSpaceInteract(position, color, show, space, hue, usePicker);
            },
            150, 50);
    };
    // Unlike the plain types, these settings also record the two popup positions, read with the
    // same missing-key rule.
    type.settingsFactory = [](const ParameterDescription& description, const json& object) {
        auto settings = MakeOwningAs<ParameterCustomSettings, GradientColorSpaceSettings>();
        // MakeOwningAs returns an owner typed as the base. The static_cast holds because the
        // object was built as GradientColorSpaceSettings on the line above.
        auto& spaces = static_cast<GradientColorSpaceSettings&>(*settings);
        SetValueType(spaces, "GradientColorSpace");
        spaces.colorSpaceIndex = ReadPosition(object, "colorSpaceIndex", description.index);
        spaces.hueInterpolationIndex = ReadPosition(object, "hueInterpolationIndex", description.index);
        return settings;
    };
    type.onLoad = [usePicker](ParametersManagerBase& manager, const ParameterDescription& description,
                              const json& object) {
        const int32_t gradient = description.index;
        const int32_t color = ReadPosition(object, "colorIndex", gradient);
        const int32_t show = ReadPosition(object, "showControlIndex", gradient);
        const int32_t space = ReadPosition(object, "colorSpaceIndex", gradient);
        const int32_t hue = ReadPosition(object, "hueInterpolationIndex", gradient);
        // The popups only redraw the control; their handlers claim the positions.
        const auto nothing = [](const ParameterCurrentValueGetter&, const ParameterValueSetter&, int32_t) {};
        // Only popups that exist get the empty handler; a kNoParameter entry is skipped, so no
        // handler is keyed to -1.
        for (const int32_t popup : {space, hue}) {
            if (popup != kNoParameter) {
                manager.RegisterParameterChangedHandler(popup, nothing);
            }
        }
        // The UI handler is registered before the picker test, so it is added on every host, with
        // all five positions captured.
        manager.RegisterUpdateUIHandler(
            [=](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
                UpdateGradientColorSpaceParametersUI(getter, properties, gradient, color, show, space, hue);
            });
        if (usePicker || color == kNoParameter) {
            return;
        }
        // This handler also gets the space and hue positions, so
        // SetSelectedGradientColorSpaceKeyColor can read the popups through the getter when
        // setting the key colour.
        manager.RegisterParameterChangedHandler(
            color, [=](const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter, int32_t) {
                SetSelectedGradientColorSpaceKeyColor(getter, setter, gradient, color, space, hue);
            });
    };
    return type;
}

CustomParameterType VectorPath2DType()
{
    CustomParameterType type;
    // The interact ignores the parameter object entirely. Its control is 109 by 28 and is the only
    // one here flagged to draw on the composition.
    type.interactInfoFactory = [](const ParameterDescription&, const json&) {
        return MakeInfo([](int32_t position) { return MakeVectorPath2DInteract(position); }, 109, 28, true);
    };
    type.settingsFactory = PlainSettings("VectorPath2D");
    return type;
}

CustomParameterType TextType()
{
    CustomParameterType type;
    // The factory is empty: Text supplies a control size of 300 by 140 but no interact maker.
    type.interactInfoFactory = [](const ParameterDescription&, const json&) { return MakeInfo({}, 300, 140); };
    type.settingsFactory = PlainSettings("Text");
    return type;
}

} // namespace

void RegisterBuiltInCustomParameterTypes(ParametersManagerBase& manager, HostApplication host)
{
    // Registration follows the order promised in the header: Ramp, Gradient, GradientColorSpace,
    // VectorPath2D, Text.
    manager.RegisterCustomParameterType("Ramp", RampType());
    manager.RegisterCustomParameterType("Gradient", GradientType(host));
    manager.RegisterCustomParameterType("GradientColorSpace", GradientColorSpaceType(host));
    manager.RegisterCustomParameterType("VectorPath2D", VectorPath2DType());
    manager.RegisterCustomParameterType("Text", TextType());
}

} // namespace ko
