// Reading the parameter description: one ParameterDescription per parameter object.
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>
#include <PluginBase/Parameters/Custom/ImageInteract.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include "Parameters/BuiltInCustomParameterTypes.h"
#include "Parameters/DescriptionIntegers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#ifndef KO_BUILD_CONFIGURATION
#error "KO_BUILD_CONFIGURATION must name the build configuration"
#endif

namespace ko {
namespace {

using nlohmann::json;

// Compared against the entries of a parameter's skipConfigs list, so a parameter can be dropped
// from chosen build configurations.
constexpr std::string_view kBuildConfiguration = KO_BUILD_CONFIGURATION;

// Maps the text of each parameter's "control" key to its control type; a name not listed here
// fails the load.
constexpr std::array<std::pair<std::string_view, ParameterControlType>, 20> kControlTypeNames{{
    {"SourceClip", ParameterControlType::SourceClip},
    {"Clip", ParameterControlType::Clip},
    {"GroupBegin", ParameterControlType::GroupBegin},
    {"GroupEnd", ParameterControlType::GroupEnd},
    {"Button", ParameterControlType::Button},
    {"IntSlider", ParameterControlType::IntSlider},
    {"FloatSlider", ParameterControlType::FloatSlider},
    {"Angle", ParameterControlType::Angle},
    {"Angle3D", ParameterControlType::Angle3D},
    {"Color", ParameterControlType::Color},
    {"Point2", ParameterControlType::Point2},
    {"Point3", ParameterControlType::Point3},
    {"Checkbox", ParameterControlType::Checkbox},
    {"FilePath", ParameterControlType::FilePath},
    {"Popup", ParameterControlType::Popup},
    {"Camera3D", ParameterControlType::Camera3D},
    {"OutputDepth", ParameterControlType::OutputDepth},
    {"Custom", ParameterControlType::Custom},
    {"ImagePreview", ParameterControlType::ImagePreview},
    {"VersionInfo", ParameterControlType::VersionInfo},
}};

// The value type of each control type, indexed by control type.
constexpr std::array<ParameterValueType, 20> kValueTypes{
    ParameterValueType::Clip,     // SourceClip
    ParameterValueType::Clip,     // Clip
    ParameterValueType::None,     // GroupBegin
    ParameterValueType::None,     // GroupEnd
    ParameterValueType::None,     // Button
    ParameterValueType::Int,      // IntSlider
    ParameterValueType::Double,   // FloatSlider
    ParameterValueType::Double,   // Angle
    ParameterValueType::Vec3,     // Angle3D
    ParameterValueType::Vec3,     // Color
    ParameterValueType::Vec2,     // Point2
    ParameterValueType::Vec3,     // Point3
    ParameterValueType::Bool,     // Checkbox
    ParameterValueType::FilePath, // FilePath
    ParameterValueType::Popup,    // Popup
    ParameterValueType::None,     // Camera3D
    ParameterValueType::None,     // OutputDepth
    ParameterValueType::Custom,   // Custom
    ParameterValueType::None,     // ImagePreview
    ParameterValueType::None,     // VersionInfo
};

// Maps each name in a parameter's "flags" list to its flag.
constexpr std::array<std::pair<std::string_view, ParameterFlag>, 11> kFlagNames{{
    {"Default", ParameterFlag::Default},
    {"ReceiveOnChangeEvent", ParameterFlag::ReceiveOnChangeEvent},
    {"ExpandedAtStart", ParameterFlag::ExpandedAtStart},
    {"DisplayPercent", ParameterFlag::DisplayPercent},
    {"SerializeAbsoluteCoordinate", ParameterFlag::SerializeAbsoluteCoordinate},
    {"XCoordinate", ParameterFlag::XCoordinate},
    {"YCoordinate", ParameterFlag::YCoordinate},
    {"ZCoordinate", ParameterFlag::ZCoordinate},
    {"NotAnimatable", ParameterFlag::NotAnimatable},
    {"Optional", ParameterFlag::Optional},
    {"Skip", ParameterFlag::Skip},
}};

// editor is matched by skipEditor entries and api by skipAPI entries, so several hosts can share
// one API name.
struct HostNames {
    std::string_view editor;
    std::string_view api;
};

// Indexed by host application.
constexpr std::array<HostNames, 7> kHostNames{{
    {"AE", "AE"},
    {"DaVinci", "OpenFX"},
    {"Nuke", "OpenFX"},
    {"OFXOther", "OpenFX"},
    {"FinalCut", "FxPlug"},
    {"KO", "KO"},
    {"Premiere", "AE"},
}};

// The names accepted in a Point3's optional "config" key, with the settings constant each one
// selects.
constexpr std::array<std::pair<std::string_view, int32_t>, 3> kPoint3ConfigNames{{
    {"Point3D", ParameterPoint3Settings::kPoint3D},
    {"Point2DFloatZ", ParameterPoint3Settings::kPoint2DFloatZ},
    {"FloatXYZ", ParameterPoint3Settings::kFloatXYZ},
}};

// The width of every image preview panel, in pixels.
constexpr int32_t kImagePreviewWidth = 100;

// Builds a hash table with FNV1aHash for the name lookups below, which keep it in a function-local
// static so it is built only on first use.
template <typename Value, std::size_t Count>
std::unordered_map<std::string_view, Value, FNV1aHash>
MakeNameTable(const std::array<std::pair<std::string_view, Value>, Count>& names)
{
    return {names.begin(), names.end()};
}

} // namespace
} // namespace ko

// The name-table lookups stand outside ko, so that their failures name them as the description's
// readers know them.
namespace {

// An unknown control name fails through KO_FAIL with the offending text.
ko::ParameterControlType GetControlTypeFromString(const std::string& text)
{
    static const auto table = ko::MakeNameTable(ko::kControlTypeNames);
    const auto found = table.find(text);
    if (found == table.end()) {
        KO_FAIL("Failed to get a control type from string {}", text);
    }
    return found->second;
}

ko::ParameterFlag GetParameterFlagFromString(const std::string& text)
{
    static const auto table = ko::MakeNameTable(ko::kFlagNames);
    const auto found = table.find(text);
    if (found == table.end()) {
        KO_FAIL("Failed to get a parameter flag from string {}", text);
    }
    return found->second;
}

} // namespace

namespace ko {
namespace {

// The host's enum value indexes kHostNames; a value past its seven entries gives nullopt, so both
// matchers answer false for it.
std::optional<HostNames> GetHostNames(HostApplication host)
{
    const auto value = static_cast<std::size_t>(host);
    if (value >= kHostNames.size()) {
        return std::nullopt;
    }
    return kHostNames[value];
}

bool MatchesHostApplication(HostApplication host, std::string_view name)
{
    const auto names = GetHostNames(host);
    return names && names->editor == name;
}

bool MatchesHostAPI(HostApplication host, std::string_view name)
{
    const auto names = GetHostNames(host);
    return names && names->api == name;
}

// A linear search of kPoint3ConfigNames; an unknown name gives nullopt, and LoadDesc fails on it.
std::optional<int32_t> FindPoint3Config(std::string_view text)
{
    for (const auto& [name, config] : kPoint3ConfigNames) {
        if (name == text) {
            return config;
        }
    }
    return std::nullopt;
}

// Returns a reference into the parsed document, so it stays valid only while that document lives.
// A missing key fails, naming the parameter's position and the key.
const json& Required(const json& object, std::string_view key, int32_t position)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        KO_FAIL("Parameter {} has no \"{}\"", position, key);
    }
    return *found;
}

// The member "value" of the key's object.
const json& RequiredValue(const json& object, std::string_view key, int32_t position)
{
    // Most settings are wrapped as an object holding "value", for example "displayMin": {"value":
    // 0}; both the key and its "value" are required.
    const json& wrapper = Required(object, key, position);
    const auto found = wrapper.find("value");
    if (found == wrapper.end()) {
        KO_FAIL("Parameter {} has no \"{}\".value", position, key);
    }
    return *found;
}

// int32_t goes through ReadDescriptionInt32 and float is read as a double and passed through
// ToHostFloat. Every other type uses the JSON library's own conversion.
template <typename Value> Value Read(const json& value, int32_t position, std::string_view key)
{
    if constexpr (std::is_same_v<Value, int32_t>) {
        return ReadDescriptionInt32(value, position, key);
    } else if constexpr (std::is_same_v<Value, float>) {
        return ToHostFloat(value.get<double>());
    } else {
        return value.get<Value>();
    }
}

// An absent or null key gives the fallback.
template <typename Value>
Value OptionalValue(const json& object, std::string_view key, Value fallback, int32_t position)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return fallback;
    }
    // A key that is present and not null must still carry "value", or the load fails. For example,
    // "precision": {"value": 3} gives 3.
    return Read<Value>(RequiredValue(object, key, position), position, key);
}

// A list read element by element, so that anything but an array (or an empty object) fails with
// the JSON library's error for indexing a non-array; null is an empty list.
template <typename Value> std::vector<Value> ReadList(const json& list, int32_t position, std::string_view key)
{
    std::vector<Value> values;
    values.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        values.push_back(Read<Value>(list[i], position, key));
    }
    return values;
}

// An absent key gives nullopt, so "no rule" stays distinct from a listed rule. The list itself is
// read bare, not through "value".
std::optional<std::vector<std::string>> FindList(const json& object, std::string_view key, int32_t position)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::nullopt;
    }
    return ReadList<std::string>(*found, position, key);
}

// Fires when any entry equals the host's API name. For example, ["OpenFX"] skips the parameter on
// DaVinci, Nuke and OFXOther.
bool SkipAPIFires(HostApplication host, const std::vector<std::string>& entries)
{
    return std::any_of(entries.begin(), entries.end(),
                       [host](const std::string& entry) { return MatchesHostAPI(host, entry); });
}

// Entries are editor names; "!" before a name keeps the parameter only in that editor.
bool SkipEditorFires(HostApplication host, const std::vector<std::string>& entries)
{
    // Only entries longer than the lone "!" can name an editor to keep the parameter in.
    const auto isKeptHere = [host](const std::string& entry) {
        return entry.size() > 1 && entry.front() == '!' &&
            MatchesHostApplication(host, std::string_view(entry).substr(1));
    };
    // A "!" entry naming this host keeps the parameter, whatever the plain entries say.
    if (std::any_of(entries.begin(), entries.end(), isKeptHere)) {
        return false;
    }
    const auto isPlain = [](const std::string& entry) { return entry.empty() || entry.front() != '!'; };
    // With only "!" entries, none of them naming this host, the parameter is skipped here.
    if (std::none_of(entries.begin(), entries.end(), isPlain)) {
        return true;
    }
    // Otherwise, plain entries list the editors to skip in. For example, ["Nuke", "!AE"] skips on
    // Nuke, keeps on AE because of its "!" entry, and keeps on DaVinci because no plain entry
    // names it.
    return std::any_of(entries.begin(), entries.end(),
                       [host](const std::string& entry) { return MatchesHostApplication(host, entry); });
}

// Needs an exact match of the whole build configuration name.
bool SkipConfigsFires(const std::vector<std::string>& entries)
{
    return std::find(entries.begin(), entries.end(), kBuildConfiguration) != entries.end();
}

// All three lists are read before any rule is tested, so a malformed list fails even when another
// rule would fire. Any firing rule adds Skip once, however many rules fire.
void ApplySkipRules(HostApplication host, ParameterDescription& description, const json& object)
{
    const auto api = FindList(object, "skipAPI", description.index);
    const auto editor = FindList(object, "skipEditor", description.index);
    const auto configs = FindList(object, "skipConfigs", description.index);
    if ((api && SkipAPIFires(host, *api)) || (editor && SkipEditorFires(host, *editor)) ||
        (configs && SkipConfigsFires(*configs))) {
        description.AddFlagOnce(ParameterFlag::Skip);
    }
}

// Replaces whatever settings the description had with freshly constructed ones of this type. The
// readers then use that object's initial field values as fallbacks for optional keys.
template <typename Settings> Settings& MakeSettings(ParameterDescription& description)
{
    description.settings = MakeOwningAs<ParameterSettings, Settings>();
    return description.GetSettings<Settings>();
}

// Takes over an owning pointer as one of the object's bases, keeping the creator's deleter.
template <typename Base, typename Derived> OwningPtr<Base> UpcastOwning(OwningPtr<Derived> object)
{
    // The deleter receives the pointer as Base* and casts it back down to Derived*, so the
    // creator's deleter always gets the type it was made for.
    std::function<void(void*)> deleter = [creatorDeleter = object.get_deleter()](void* pointer) {
        creatorDeleter(static_cast<Derived*>(static_cast<Base*>(pointer)));
    };
    return OwningPtr<Base>(object.release(), std::move(deleter));
}

// The valid range is optional and keeps the settings' initial bounds when absent; both display
// bounds are required.
void ReadIntSlider(ParameterDescription& description, const json& object, int32_t position)
{
    auto& settings = MakeSettings<ParameterIntSliderSettings>(description);
    settings.validMin = OptionalValue(object, "validMin", settings.validMin, position);
    settings.validMax = OptionalValue(object, "validMax", settings.validMax, position);
    settings.displayMin = ReadDescriptionInt32(RequiredValue(object, "displayMin", position), position, "displayMin");
    settings.displayMax = ReadDescriptionInt32(RequiredValue(object, "displayMax", position), position, "displayMax");
}

void ReadFloatSlider(ParameterDescription& description, const json& object, int32_t position)
{
    auto& settings = MakeSettings<ParameterFloatSliderSettings>(description);
    settings.validMin = OptionalValue(object, "validMin", settings.validMin, position);
    settings.validMax = OptionalValue(object, "validMax", settings.validMax, position);
    // Display bounds are read straight as double, without the float conversion that Read applies.
    settings.displayMin = RequiredValue(object, "displayMin", position).get<double>();
    settings.displayMax = RequiredValue(object, "displayMax", position).get<double>();
    settings.precision = OptionalValue(object, "precision", settings.precision, position);
}

void ReadAngle(ParameterDescription& description, const json& object, int32_t position)
{
    auto& settings = MakeSettings<ParameterAngleSettings>(description);
    settings.validMin = OptionalValue(object, "validMin", settings.validMin, position);
    settings.validMax = OptionalValue(object, "validMax", settings.validMax, position);
}

// Button and Checkbox share one settings type; a missing label is an empty string.
void ReadLabel(ParameterDescription& description, const json& object, int32_t position)
{
    MakeSettings<ParameterButtonCheckboxSettings>(description).label =
        OptionalValue(object, "label", std::string(), position);
}

// The popup's items come from the "enum" value as a list of strings. Its default item index is
// stored separately, by StoreDefault.
void ReadPopup(ParameterDescription& description, const json& object, int32_t position)
{
    MakeSettings<ParameterPopupSettings>(description).items =
        ReadList<std::string>(RequiredValue(object, "enum", position), position, "enum");
}

// The button indexes and the dialog keys are read bare, not through "value", and every filter
// needs both a caption and an extensions list. On FinalCut the config becomes kWithButtons; other
// hosts keep the settings' initial config. That config decides how many host slots
// AssignParameterIndex gives the parameter.
void ReadFilePath(HostApplication host, ParameterDescription& description, const json& object, int32_t position)
{
    auto& settings = MakeSettings<ParameterFilePathSettings>(description);
    settings.openButtonIndex =
        ReadDescriptionInt32(Required(object, "openButtonIndex", position), position, "openButtonIndex");
    settings.resetButtonIndex =
        ReadDescriptionInt32(Required(object, "resetButtonIndex", position), position, "resetButtonIndex");
    const json& dialog = Required(object, "openDialog", position);
    settings.caption = Required(dialog, "caption", position).get<std::string>();
    const json& filters = Required(dialog, "filters", position);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const json& filter = filters[i];
        settings.filters.push_back({Required(filter, "caption", position).get<std::string>(),
                                    ReadList<std::string>(Required(filter, "extensions", position), position,
                                                          "extensions")});
    }
    if (host == HostApplication::FinalCut) {
        settings.config = ParameterFilePathSettings::kWithButtons;
    }
}

void ReadImagePreview(ParameterDescription& description, const json& object, int32_t position)
{
    // The height is read before the settings are made; a missing height gives a panel of height 0
    // at the fixed width.
    const int32_t height = OptionalValue(object, "height", 0, position);
    const auto showControlIndex =
        ReadDescriptionInt32(Required(object, "showControlIndex", position), position, "showControlIndex");
    auto& settings = MakeSettings<ParameterImagePreviewSettings>(description);
    settings.masterControlIndexes =
        ReadList<int32_t>(Required(object, "masterControlIndexes", position), position, "masterControlIndexes");
    // The interact is built from the settings' stored copy of the master control indexes.
    description.interactInfo =
        MakeImageInteractFactory(showControlIndex, kImagePreviewWidth, height, settings.masterControlIndexes);
}

// Nuke and KO show an Angle3D as one control; every other host gets three angles.
int32_t Angle3DConfigForHost(HostApplication host)
{
    switch (host) {
    case HostApplication::Nuke:
    case HostApplication::KO:
        return ParameterAngle3DSettings::kSingleControl;
    default:
        return ParameterAngle3DSettings::kThreeAngles;
    }
}

// FinalCut and KO get three float controls; every other host gets a Point3D. A "config" key read
// in LoadDesc can override this.
int32_t Point3ConfigForHost(HostApplication host)
{
    switch (host) {
    case HostApplication::FinalCut:
    case HostApplication::KO:
        return ParameterPoint3Settings::kFloatXYZ;
    default:
        return ParameterPoint3Settings::kPoint3D;
    }
}

// The first camera key that is true gives a Point3's default.
glm::vec3 GetPoint3CameraDefault(HostApplication host, const json& object, int32_t position)
{
    // d is the per-host camera distance: 1 on DaVinci, 2 on Nuke, 0 elsewhere, so other hosts get
    // a zero vector from every side camera.
    const bool davinci = host == HostApplication::DaVinci;
    const bool nuke = host == HostApplication::Nuke;
    const float d = davinci ? 1.0f : (nuke ? 2.0f : 0.0f);
    // Order matters, because the first key that is true wins. For example, on Nuke
    // defaultRightCameraPosition gives (-2, 0, 0).
    const std::array<std::pair<std::string_view, glm::vec3>, 8> cameraDefaults{{
        {"defaultCameraOffset", {0.5f, 0.5f, 0.0f}},
        {"defaultCameraPosition", {0.0f, 0.0f, davinci || nuke ? 1.0f : 0.0f}},
        {"defaultRightCameraPosition", {davinci ? 1.0f : (nuke ? -2.0f : 0.0f), 0.0f, 0.0f}},
        {"defaultLeftCameraPosition", {davinci ? -1.0f : (nuke ? 2.0f : 0.0f), 0.0f, 0.0f}},
        {"defaultTopCameraPosition", {0.0f, d, 0.0f}},
        {"defaultBottomCameraPosition", {0.0f, -d, 0.0f}},
        {"defaultFrontCameraPosition", {0.0f, 0.0f, d}},
        {"defaultBackCameraPosition", {0.0f, 0.0f, -d}},
    }};
    for (const auto& [key, value] : cameraDefaults) {
        if (OptionalValue(object, key, false, position)) {
            return value;
        }
    }
    // With no camera key set, the default is built from defaultX, defaultY and defaultZ, each 0
    // when absent.
    return {OptionalValue(object, "defaultX", 0.0f, position), OptionalValue(object, "defaultY", 0.0f, position),
            OptionalValue(object, "defaultZ", 0.0f, position)};
}

// Only top-level descriptions reach here, and each default is keyed by the description's index.
// Components of Angle3D and Point3 get no entry of their own; the getter reads them from the
// parent's vec3.
void StoreDefault(HostApplication host, ParameterDescription& description, const json& object,
                  ParameterDefaultValueGetter& defaults)
{
    const int32_t position = description.index;
    switch (description.controlType) {
    case ParameterControlType::IntSlider:
        // For example, "default": {"value": 3} stores 3; an absent or null default stores 0.
        defaults.SetInt(position, OptionalValue(object, "default", 0, position));
        break;
    case ParameterControlType::FloatSlider:
    case ParameterControlType::Angle:
        defaults.SetDouble(position, OptionalValue(object, "default", 0.0, position));
        break;
    case ParameterControlType::Angle3D:
        defaults.SetVec3(position,
                         {OptionalValue(object, "defaultX", 0.0f, position),
                          OptionalValue(object, "defaultY", 0.0f, position),
                          OptionalValue(object, "defaultZ", 0.0f, position)});
        break;
    case ParameterControlType::Color:
        defaults.SetVec3(position,
                         {OptionalValue(object, "defaultRed", 0.0f, position),
                          OptionalValue(object, "defaultGreen", 0.0f, position),
                          OptionalValue(object, "defaultBlue", 0.0f, position)});
        break;
    case ParameterControlType::Point2:
        // defaultCameraOffset puts a Point2 at (0.5, 0.5) whatever defaultX and defaultY say.
        defaults.SetVec2(position,
                         OptionalValue(object, "defaultCameraOffset", false, position)
                             ? glm::vec2(0.5f, 0.5f)
                             : glm::vec2(OptionalValue(object, "defaultX", 0.0f, position),
                                         OptionalValue(object, "defaultY", 0.0f, position)));
        break;
    case ParameterControlType::Point3:
        defaults.SetVec3(position, GetPoint3CameraDefault(host, object, position));
        break;
    case ParameterControlType::Checkbox:
        defaults.SetBool(position, OptionalValue(object, "default", false, position));
        break;
    case ParameterControlType::Popup:
        defaults.SetPopup(position, OptionalValue(object, "default", 0, position));
        break;
    case ParameterControlType::Custom:
        // The whole "default" member is required and is stored as JSON text with dump(), not only
        // its "value".
        defaults.SetCustom(position, Required(object, "default", position).dump());
        break;
    case ParameterControlType::OutputDepth:
        // OutputDepth has no stored default; it is flagged to be skipped instead.
        description.AddFlagOnce(ParameterFlag::Skip);
        break;
    default:
        break;
    }
}

} // namespace

// Built-in custom types are registered first, so the "Custom" lookups in LoadDesc can find them.
// The content provider must exist before any VersionInfo parameter is loaded.
void ParametersManagerBase::ReadDescription(HostApplication host, BinFileLoader& files)
{
    RegisterBuiltInCustomParameterTypes(*this, host);
    mContentProvider = CreateContentProvider(&files);
    const json document = ParseJSONInput(GetDescriptionJSON());
    const auto parameters = document.find("parameters");
    // A missing "parameters" key, or one that is not an array, fails the whole load.
    if (parameters == document.end() || !parameters->is_array()) {
        KO_FAIL("The parameter description has no \"parameters\" array");
    }
    // Defaults are collected in a local getter and handed to the manager only after every
    // description is loaded and indexed.
    auto defaults = MakeOwning<ParameterDefaultValueGetter>(*this);
    // The reserve keeps emplace_back from reallocating during the loop, so references to earlier
    // descriptions stay valid.
    mDescriptions.reserve(parameters->size());
    for (std::size_t i = 0; i < parameters->size(); ++i) {
        const json& object = (*parameters)[i];
        ParameterDescription& description = mDescriptions.emplace_back();
        LoadDesc(host, description, object, static_cast<int32_t>(i));
        // StoreDefault runs after LoadDesc because it needs the control type and the index that
        // LoadDesc sets.
        StoreDefault(host, description, object, *defaults);
    }
    // These run once, after every description exists.
    SetUpFilePathButtons();
    AssignHostIndices();
    mDefaultValueGetter = std::move(defaults);
    // The packer is built last, from the same parsed document and the finished manager.
    mPacker = MakeOwning<ParameterPacker>(*this, document);
}

// Called for each top-level parameter and, through LoadSettings, for each component of an Angle3D
// or Point3 with the parent's position. Components therefore share their parent's index.
void ParametersManagerBase::LoadDesc(HostApplication host, ParameterDescription& description, const json& object,
                                     int32_t position)
{
    description.controlType = GetControlTypeFromString(Required(object, "control", position).get<std::string>());
    // A missing role, or any text other than the two known roles, gives TransitionRole::None.
    const auto role = object.value("transitionRole", std::string());
    description.transitionRole = role == "TargetClip" ? TransitionRole::TargetClip
        : role == "Completion"                        ? TransitionRole::Completion
                                                      : TransitionRole::None;
    // kValueTypes is indexed by the control type's enum value, so its order must follow the enum.
    description.valueType = kValueTypes[static_cast<std::size_t>(description.controlType)];
    description.uniqueID = ReadDescriptionInt32(Required(object, "uniqueID", position), position, "uniqueID");
    // The id defaults to the unique ID's decimal text, for example 42 gives "42". DaVinci clips
    // use davinciId instead, which is empty when absent.
    description.id = std::to_string(description.uniqueID);
    description.fullName = Required(object, "fullName", position).get<std::string>();
    description.hint = Required(object, "hint", position).get<std::string>();
    description.scriptName = Required(object, "scriptName", position).get<std::string>();
    description.index = position;
    if (description.controlType == ParameterControlType::Clip && host == HostApplication::DaVinci) {
        description.id = OptionalValue(object, "davinciId", std::string(), position);
    }
    // Runs after id and index are final, because both go into the lookup maps.
    RegisterIdentifiers(description);
    if (const auto flags = object.find("flags"); flags != object.end()) {
        for (const std::string& name : ReadList<std::string>(*flags, position, "flags")) {
            // Flags are appended in the order given and repeats are kept; an unknown name fails
            // the load.
            description.flags.push_back(GetParameterFlagFromString(name));
        }
    }
    if (const auto extra = object.find("extra"); extra != object.end()) {
        // dump(0) writes the JSON with line breaks but no indentation.
        description.extra = extra->dump(0);
    }
    // Runs after the listed flags are added, so a Skip already listed there is not added again.
    ApplySkipRules(host, description, object);

    switch (description.controlType) {
    case ParameterControlType::Point3: {
        // LoadSettings sets the host's default config first; it must run before this override,
        // because MakeSettings would reset the config.
        LoadSettings(host, description, object, position);
        const auto config = OptionalValue(object, "config", std::string(), position);
        // An absent or empty config keeps the host default; any other name must be one of
        // kPoint3ConfigNames.
        if (!config.empty()) {
            const auto value = FindPoint3Config(config);
            if (!value) {
                KO_FAIL("Unexpected Point3 config: {}.", config);
            }
            description.GetSettings<ParameterPoint3Settings>().config = *value;
        }
        break;
    }
    case ParameterControlType::Custom: {
        const auto name = Required(object, "valueType", position).get<std::string>();
        // Custom parameters are looked up by their "valueType" among the registered types and skip
        // LoadSettings entirely.
        const auto type = mCustomParameterTypes.find(name);
        if (type == mCustomParameterTypes.end()) {
            KO_FAIL("Failed to find custom parameter of type \"{}\"", name);
        }
        LoadCustom(type->second, description, object);
        break;
    }
    default:
        LoadSettings(host, description, object, position);
        break;
    }
}

void ParametersManagerBase::RegisterIdentifiers(const ParameterDescription& description)
{
    // Values files find parameters by unique ID, so a second parameter with the same one would
    // take the first one's values.
    const auto [existing, added] = mUniqueIDToIndex.try_emplace(description.uniqueID, description.index);
    if (!added) {
        KO_FAIL("Parameters {} and {} have the same unique ID {}", existing->second, description.index,
                description.uniqueID);
    }
    // Components map their own unique IDs to the parent's index. A repeated id keeps its first
    // index without failing.
    mIdToIndex.try_emplace(description.id, description.index);
}

void ParametersManagerBase::LoadSettings(HostApplication host, ParameterDescription& description, const json& object,
                                         int32_t position)
{
    switch (description.controlType) {
    case ParameterControlType::Button:
    case ParameterControlType::Checkbox:
        ReadLabel(description, object, position);
        break;
    case ParameterControlType::IntSlider:
        ReadIntSlider(description, object, position);
        break;
    case ParameterControlType::FloatSlider:
        ReadFloatSlider(description, object, position);
        break;
    case ParameterControlType::Angle:
        ReadAngle(description, object, position);
        break;
    case ParameterControlType::Angle3D: {
        auto& settings = MakeSettings<ParameterAngle3DSettings>(description);
        // Each component is a full description loaded from its own control object. It registers
        // its unique ID and gets its own skip rules.
        LoadDesc(host, settings.x, Required(object, "xControl", position), position);
        LoadDesc(host, settings.y, Required(object, "yControl", position), position);
        LoadDesc(host, settings.z, Required(object, "zControl", position), position);
        // The config is set after the components are loaded.
        settings.config = Angle3DConfigForHost(host);
        break;
    }
    case ParameterControlType::Point3: {
        auto& settings = MakeSettings<ParameterPoint3Settings>(description);
        LoadDesc(host, settings.xy, Required(object, "xyControl", position), position);
        LoadDesc(host, settings.x, Required(object, "xControl", position), position);
        LoadDesc(host, settings.y, Required(object, "yControl", position), position);
        LoadDesc(host, settings.z, Required(object, "zControl", position), position);
        settings.config = Point3ConfigForHost(host);
        break;
    }
    case ParameterControlType::FilePath:
        ReadFilePath(host, description, object, position);
        break;
    case ParameterControlType::Popup:
        ReadPopup(description, object, position);
        break;
    case ParameterControlType::ImagePreview:
        ReadImagePreview(description, object, position);
        break;
    case ParameterControlType::VersionInfo:
        // The logo index is set to this parameter's position. ExpandedAtStart is pushed directly,
        // so it can appear twice if "flags" already lists it.
        mContentProvider->SetLogoIndex(position);
        description.flags.push_back(ParameterFlag::ExpandedAtStart);
        // The interact gets -1 as its show control index and is sized to the content provider's
        // logo.
        description.interactInfo =
            MakeImageInteractFactory(-1, mContentProvider->GetLogoWidth(), mContentProvider->GetLogoHeight(), {});
        break;
    default:
        break;
    }
}

// The interact factory and onLoad are optional, but settingsFactory is always called. onLoad runs
// last, so it sees the new interact and settings in place.
void ParametersManagerBase::LoadCustom(const CustomParameterType& type, ParameterDescription& description,
                                       const json& object)
{
    if (type.interactInfoFactory) {
        description.interactInfo = type.interactInfoFactory(description, object);
    }
    description.settings = UpcastOwning<ParameterSettings>(type.settingsFactory(description, object));
    if (type.onLoad) {
        type.onLoad(*this, description, object);
    }
}

} // namespace ko
