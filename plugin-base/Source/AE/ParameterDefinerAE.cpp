/*
 * Registers the plugin's parameters with the host while parameters are being set up. Each Define
 * method builds a PF_ParamDef from a description, taking its default from the manager's default
 * value getter, and passes it to Add. Add calls the host's add_param and counts the parameter in
 * num_params. MakeHeader fills the name, id, flags and visibility that most parameters share, and
 * MakeOwnUI adds the drawing size for parameters the plugin draws itself. Those parameters build
 * up an event mask, and RegisterCustomUI must run after every Define call to hand that mask to the
 * host.
 */
#include <PluginBase/AE/ParameterDefinerAE.h>

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/ScopeExit.h>

#include "AE/ParamDefAE.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <mutex>
#include <set>

namespace ko {
namespace {

// Events the plugin handles for the controls it draws itself, in the composition, layer and effect
// panels.
constexpr uint32_t kOwnUIEvents = PF_CustomEFlag_COMP | PF_CustomEFlag_LAYER | PF_CustomEFlag_EFFECT;
// In Premiere Pro, controls the plugin draws get this fixed width instead of the width from the
// interact info.
constexpr A_short kPremiereOwnUIWidth = 2048;
// Curve tolerance given to every float slider.
constexpr PF_FpShort kCurveTolerance = 0.05f;

// Texts the host keeps pointers to (popup items, button and checkbox texts) must outlive the add
// call: they stay, once each, while the library is loaded.
const char* KeepHostText(std::string text)
{
    static std::mutex mutex;
    static std::set<std::string> texts;
    const std::lock_guard lock(mutex);
    // Equal texts share one stored copy, because insert returns the existing element for a
    // duplicate. std::set nodes never move, so each returned c_str pointer stays valid while the
    // set lives.
    return texts.insert(std::move(text)).first->c_str();
}

} // namespace

ParameterDefinerAE::ParameterDefinerAE(const ParametersManagerBase& manager,
                                       ParameterInitialProperties& initialProperties)
    : mManager(manager)
    , mInitialProperties(initialProperties)
{
    PluginBase& plugin = GetPluginBase();
    // Both host checks are read once here and reused by every definition.
    mPremierePro = plugin.IsPremierePro();
    mHostTransition = plugin.IsHostTransition();
    // The count starts at 1 for the input layer slot the host reserves, so each Add moves it to
    // the index of the next parameter.
    OutData()->num_params = 1;
}

PF_ParamUIFlags ParameterDefinerAE::InitialVisibility(const ParameterDescription& description)
{
    // In Premiere Pro every parameter starts visible, whatever the initial properties say.
    const bool hidden = !mPremierePro && !mInitialProperties.IsVisible(description);
    // When the host runs the effect as a transition, parameters with a transition role start
    // hidden.
    const bool transitionPart = mHostTransition && description.transitionRole != TransitionRole::None;
    return hidden || transitionPart ? PF_ParamUIFlags{PF_PUI_INVISIBLE} : PF_ParamUIFlags{0};
}

PF_ParamDef ParameterDefinerAE::MakeHeader(PF_ParamType type, const ParameterDescription& description)
{
    // Zero-initialised, so every field not set below is 0.
    PF_ParamDef def{};
    def.param_type = type;
    CopyParamName(def.name, mInitialProperties.GetLabel(description));
    def.uu.id = description.uniqueID;
    if (description.HasFlag(ParameterFlag::ReceiveOnChangeEvent)) {
        def.flags |= PF_ParamFlag_SUPERVISE;
    }
    if (description.HasFlag(ParameterFlag::NotAnimatable)) {
        def.flags |= PF_ParamFlag_CANNOT_TIME_VARY;
    }
    if (!description.HasFlag(ParameterFlag::ExpandedAtStart)) {
        def.flags |= PF_ParamFlag_START_COLLAPSED;
    }
    def.ui_flags = InitialVisibility(description);
    return def;
}

PF_ParamDef ParameterDefinerAE::MakeOwnUI(PF_ParamType type, const ParameterDescription& description,
                                          const char* missingInteract)
{
    // The caller's message is the text of the error thrown when a parameter that draws itself has
    // no interact info.
    if (!description.interactInfo) {
        KO_FAIL("{}", missingInteract);
    }
    PF_ParamDef def = MakeHeader(type, description);
    def.ui_width = mPremierePro ? kPremiereOwnUIWidth : static_cast<A_short>(description.interactInfo->width);
    def.ui_height = static_cast<A_short>(description.interactInfo->height);
    // The plugin draws this control, and the host does not erase it before each draw.
    def.ui_flags |= PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
    return def;
}

void ParameterDefinerAE::Add(PF_ParamDef& def)
{
    PF_InData* inData = InData();
    // Index -1 adds the parameter after those already added, as PF_ADD_PARAM does.
    if (const PF_Err error = inData->inter.add_param(inData->effect_ref, -1, &def)) {
        KO_THROW(error, "Failed to call PF_ADD_PARAM(ko::InData(), -1, &def)");
    }
    // The count rises only after the host accepted the parameter, so num_params always matches the
    // parameters actually added.
    ++OutData()->num_params;
}

// A source clip adds no host slot.
void ParameterDefinerAE::DefineSourceClip(const ParameterDescription&) { }

void ParameterDefinerAE::DefineClip(const ParameterDescription& description)
{
    PF_ParamDef def = MakeHeader(PF_Param_LAYER, description);
    Add(def);
}

void ParameterDefinerAE::DefineGroupBegin(const ParameterDescription& description)
{
    PF_ParamDef def = MakeHeader(PF_Param_GROUP_START, description);
    Add(def);
}

void ParameterDefinerAE::DefineGroupEnd(const ParameterDescription& description)
{
    // A group end carries no name or flags, only the id and the visibility.
    PF_ParamDef def{};
    def.param_type = PF_Param_GROUP_END;
    def.uu.id = description.uniqueID;
    def.ui_flags = InitialVisibility(description);
    Add(def);
}

void ParameterDefinerAE::DefineIntSlider(const ParameterDescription& description, int32_t validMin, int32_t validMax,
                                         int32_t sliderMin, int32_t sliderMax)
{
    PF_ParamDef def = MakeHeader(PF_Param_SLIDER, description);
    def.u.sd.valid_min = validMin;
    def.u.sd.valid_max = validMax;
    def.u.sd.slider_min = sliderMin;
    def.u.sd.slider_max = sliderMax;
    // The value and the default both start from the manager's default.
    def.u.sd.value = def.u.sd.dephault = mManager.GetDefaultValueGetter().DoGetInt(description);
    Add(def);
}

void ParameterDefinerAE::DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                                           double sliderMin, double sliderMax, int32_t precision, double defaultValue)
{
    const bool percent = description.HasFlag(ParameterFlag::DisplayPercent);
    // Only the default is scaled for percent display, not the limits. A default of 0.25 becomes 25
    // when DisplayPercent is set.
    const double factor = percent ? 100.0 : 1.0;
    PF_ParamDef def = MakeHeader(PF_Param_FLOAT_SLIDER, description);
    PF_FloatSliderDef& slider = def.u.fs_d;
    slider.display_flags = percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
    slider.valid_min = ToHostFloat(validMin);
    slider.valid_max = ToHostFloat(validMax);
    slider.slider_min = ToHostFloat(sliderMin);
    slider.slider_max = ToHostFloat(sliderMax);
    slider.precision = static_cast<A_short>(precision);
    slider.dephault = ToHostFloat(defaultValue * factor);
    slider.value = slider.dephault;
    slider.curve_tolerance = kCurveTolerance;
    Add(def);
}

// The two range arguments are not passed to the host.
void ParameterDefinerAE::DefineAngle(const ParameterDescription& description, double, double, double defaultValue)
{
    PF_ParamDef def = MakeHeader(PF_Param_ANGLE, description);
    def.u.ad.value = def.u.ad.dephault = ToHostFixedPoint(defaultValue);
    Add(def);
}

void ParameterDefinerAE::DefineAngle3D(const ParameterDescription&)
{
    // Angle3D always throws in this definer.
    KO_FAIL("Unsupported config of Angle3");
}

void ParameterDefinerAE::DefineColor(const ParameterDescription& description)
{
    const glm::vec3 colour = mManager.GetDefaultValueGetter().DoGetVec3(description);
    PF_ParamDef def = MakeHeader(PF_Param_COLOR, description);
    // The alpha channel is fixed at 255, and each colour channel is converted from the vec3
    // default by ToColorChannel.
    def.u.cd.value = {255, ToColorChannel(colour.r), ToColorChannel(colour.g), ToColorChannel(colour.b)};
    def.u.cd.dephault = def.u.cd.value;
    Add(def);
}

void ParameterDefinerAE::DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue)
{
    PF_ParamDef def = MakeHeader(PF_Param_POINT, description);
    // Defaults are scaled by 100 before the fixed-point conversion, so a default of 0.5 becomes
    // 50.
    def.u.td.x_value = def.u.td.x_dephault = ToHostFixedPoint(double(defaultValue.x) * 100.0);
    def.u.td.y_value = def.u.td.y_dephault = ToHostFixedPoint(double(defaultValue.y) * 100.0);
    Add(def);
}

void ParameterDefinerAE::DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue)
{
    // Point3D always throws in Premiere Pro.
    if (mPremierePro) {
        KO_FAIL("Point3D parameter config is unsupported in Adobe Premiere Pro.");
    }
    PF_ParamDef def = MakeHeader(PF_Param_POINT_3D, description);
    PF_Point3DDef& point = def.u.point3d_d;
    point.x_value = defaultValue.x;
    point.y_value = defaultValue.y;
    point.z_value = defaultValue.z;
    // Defaults are scaled by 100, so 0.2 becomes 20.
    point.x_dephault = double(defaultValue.x) * 100.0;
    point.y_dephault = double(defaultValue.y) * 100.0;
    point.z_dephault = double(defaultValue.z) * 100.0;
    Add(def);
}

void ParameterDefinerAE::DefineButton(const ParameterDescription& description, const std::string& label)
{
    // A button does not use MakeHeader. It gets the label as its parameter name, the description's
    // full name as its button text, and is always supervised so presses reach the plugin.
    PF_ParamDef def{};
    def.param_type = PF_Param_BUTTON;
    CopyParamName(def.name, label);
    def.uu.id = description.uniqueID;
    def.u.button_d.name = KeepHostText(std::string(ParamNamePrefix(description.fullName)));
    def.flags = PF_ParamFlag_SUPERVISE;
    def.ui_flags = InitialVisibility(description);
    Add(def);
}

void ParameterDefinerAE::DefineCheckbox(const ParameterDescription& description, const std::string& label)
{
    const bool value = mManager.GetDefaultValueGetter().DoGetBool(description);
    PF_ParamDef def = MakeHeader(PF_Param_CHECKBOX, description);
    def.u.bd.value = value ? 1 : 0;
    def.u.bd.dephault = value ? 1 : 0;
    // The host keeps the pointer to the checkbox text, so the text is stored through KeepHostText.
    def.u.bd.name = KeepHostText(std::string(ParamNamePrefix(label)));
    Add(def);
}

void ParameterDefinerAE::DefineFilePath(const ParameterDescription& description)
{
    // A file path is defined as a layer slot: the file is chosen by picking a layer.
    PF_ParamDef def = MakeHeader(PF_Param_LAYER, description);
    Add(def);
}

void ParameterDefinerAE::DefinePopup(const ParameterDescription& description, const std::vector<std::string>& items)
{
    // The default getter returns a 0-based index, while host popups count from 1. A default of 0
    // becomes item 1.
    const A_long item = mManager.GetDefaultValueGetter().DoGetPopup(description) + 1;
    PF_ParamDef def = MakeHeader(PF_Param_POPUP, description);
    def.u.pd.num_choices = static_cast<A_short>(items.size());
    def.u.pd.value = item;
    def.u.pd.dephault = static_cast<A_short>(item);
    // The items are joined with "|" into one string the host keeps: {"Low", "High"} becomes
    // "Low|High".
    def.u.pd.names = KeepHostText(fmt::format("{}", fmt::join(items, "|")));
    Add(def);
}

// Neither a 3D camera nor an output depth adds a host slot.
void ParameterDefinerAE::DefineCamera3D(const ParameterDescription&) { }

void ParameterDefinerAE::DefineOutputDepth(const ParameterDescription&) { }

void ParameterDefinerAE::DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings)
{
    PF_ParamDef def = MakeOwnUI(PF_Param_ARBITRARY_DATA, description,
                                "Failed to define a custom parameter without the interact info.");
    if (!settings.makeDefaultHandle) {
        KO_FAIL("Failed to define the custom parameter \"{}\": its type \"{}\" has no host handler",
                description.fullName, settings.valueType);
    }
    // The handle is filled with the default value decoded from JSON and becomes the host's
    // default.
    const PF_Handle handle = settings.makeDefaultHandle();
    // Until the host has taken the handle, it is ours to end, with the value in it.
    ScopeExit release([handle]() noexcept {
        try {
            DisposeCustomHandle(handle);
        } catch (...) {
            LogCurrentException(true);
        }
    });
    LockedCustomValue(handle).Get().FromJSON(mManager.GetDefaultValueGetter().DoGetCustom(description));
    def.u.arb_d.id = 0;
    def.u.arb_d.dephault = handle;
    def.u.arb_d.value = nullptr;
    def.u.arb_d.refconPV = settings.hostHandler;
    Add(def);
    // Once Add has succeeded the host holds the handle, so the guard must not dispose of it.
    release.Dismiss();
    // The event mask grows only after the parameter was actually added.
    mEventMask |= kOwnUIEvents;
}

void ParameterDefinerAE::DefineImagePreview(const ParameterDescription& description)
{
    PF_ParamDef def = MakeOwnUI(PF_Param_NO_DATA, description,
                                "Failed to define an image preview parameter without the interact info.");
    Add(def);
    mEventMask |= kOwnUIEvents;
}

void ParameterDefinerAE::DefineVersionInfo(const ParameterDescription& description)
{
    // A version info parameter is defined and drawn the same way as an image preview.
    DefineImagePreview(description);
}

void ParameterDefinerAE::RegisterCustomUI()
{
    // When no parameter draws itself, nothing is registered.
    if (mEventMask == 0) {
        return;
    }
    PF_CustomUIInfo info{};
    info.events = static_cast<A_long>(mEventMask);
    PF_InData* inData = InData();
    if (const PF_Err error = inData->inter.register_ui(inData->effect_ref, &info)) {
        KO_THROW(error, "Failed to call PF_REGISTER_UI(ko::InData(), &customUIInfo)");
    }
}

} // namespace ko
