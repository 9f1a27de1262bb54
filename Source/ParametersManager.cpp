/*
 * Runs the effect's parameter panel on top of the framework's manager. UpdateUI lets the base
 * update first, then hides the lighting threshold in alpha mode and enables the sky and sun
 * controls only while they are switched on. OnParameterChanged lets the base handle every change,
 * then acts on the button positions: documentation, render info, the two captures, and saving,
 * loading or resetting every value. Save and Load both use GetParametersFilePath, and their
 * failures end in a dialog rather than leaving the handler.
 */
#include "ParametersManager.h"

#include "ParametersDescription.h"
#include "Plugin.h"

#include <PluginBase/HostCall.h>
#include <PluginBase/Misc/FileKind.h>
#include <PluginBase/Misc/FileReplacement.h>
#include <PluginBase/Misc/JSONInput.h>
#include <PluginBase/Misc/ShellOpen.h>
#include <PluginBase/Misc/Win/PersistentJsonData.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Render/Render.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Positions in the parameter description.
constexpr int32_t kDocumentation = 2;
// These must match the entry order in the parameter description; if that order changes, a switch
// case answers a different control.
constexpr int32_t kLightingMode = 9;
constexpr int32_t kLightingThreshold = 10;
constexpr int32_t kSkySunEnabled = 16;
// The inclusive range from here to kSkySunLast covers six positions, 17 to 22.
constexpr int32_t kSkySunFirst = 17; // "Sky_Sun_skyColor"
constexpr int32_t kSkySunLast = 22;  // "Sky_Sun_sunSize"
constexpr int32_t kRenderInfo = 33;
constexpr int32_t kCaptureGAPICalls = 37;
constexpr int32_t kCaptureRenderState = 38;
constexpr int32_t kSaveParameters = 39;
constexpr int32_t kLoadParameters = 40;
constexpr int32_t kResetParameters = 41;

// These are the popup's item values; any other value leaves the threshold's visibility as it was.
constexpr int32_t kLightingModeAlpha = 0;
constexpr int32_t kLightingModeBrightness = 1;

constexpr char kDocumentationAddress[] = "https://www.veltrano.com/glimmerhold/documentation";

constexpr char kSettingsSection[] = "Glimmerhold";
constexpr char kParametersFileKey[] = "ParametersFile";
#ifdef _WIN32
constexpr char kDefaultParametersFile[] = "E:\\PLUGINS_SRC\\glimmer-hold\\Parameters.kop";
#endif
constexpr char kParametersFileName[] = "Parameters.kop";

// A dynamic_cast to a reference throws std::bad_cast when the registered plug-in is not a Plugin.
Plugin& GetPlugin()
{
    return dynamic_cast<Plugin&>(ko::GetPluginBase());
}

void UpdateEffectParameterStates(const ko::ParameterCurrentValueGetter& getter, ko::ParameterProperties& properties)
{
    switch (getter.GetPopup(kLightingMode)) {
    case kLightingModeAlpha:
        properties.Show(properties.GetDescription(kLightingThreshold), false);
        break;
    case kLightingModeBrightness:
        properties.Show(properties.GetDescription(kLightingThreshold), true);
        break;
    default:
        break;
    }
    const bool skySun = getter.GetBool(kSkySunEnabled);
    // The controls are enabled or disabled rather than hidden, so they stay visible while the sky
    // is off.
    for (int32_t position = kSkySunFirst; position <= kSkySunLast; ++position) {
        properties.Enable(properties.GetDescription(position), skySun);
    }
}

// The file is replaced as the settings sections are: a failed save, or a file the user may not write
// (made read-only to keep a set of values), leaves the old file whole, and a link to it, its owner and
// its permission bits stay.
void SaveParameters(Plugin& plugin)
{
    nlohmann::json values;
    plugin.SaveValuesToJSON(values, -1);
    // The strict handler makes dump throw on invalid UTF-8 in a string; that exception is not
    // caught below and reaches RunFileButton's dialog.
    const std::string text = values.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);

    const std::filesystem::path path = ParametersManager::GetParametersFilePath(plugin);
    try {
        ko::WriteFileReplacing(path, std::as_bytes(std::span(text)));
    } catch (const ko::NotDurableError& failure) {
        throw std::runtime_error(fmt::format("The parameter values are saved to {} but not made durable, so a power "
                                             "loss may still undo the save: {}",
                                             path.string(), failure.what()));
    } catch (const std::system_error& failure) {
        throw std::runtime_error(
            fmt::format("Cannot save the parameter values to {}: {}", path.string(), failure.what()));
    }
}

// Only a regular file, or a link to one, is opened: a pipe would hold the button, and the host, until
// something wrote to it.
void RequireRegularParametersFile(const std::filesystem::path& path)
{
    // The error_code form does not throw; a missing path gives a status for which exists() is
    // false, so the open below reports it.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw std::runtime_error(fmt::format("Cannot load the parameter values from {}: it is {}", path.string(),
                                             ko::FileKind(status.type())));
    }
}

void LoadParameters(Plugin& plugin)
{
    const std::filesystem::path path = ParametersManager::GetParametersFilePath(plugin);
    RequireRegularParametersFile(path);
    // Binary mode hands the bytes to the JSON parser unchanged.
    std::ifstream stream(path, std::ios::binary);
    if (stream.fail()) {
        throw std::runtime_error("Cannot open Parameters.kop in the project directory.");
    }
    const nlohmann::json values = ko::ParseJSONInput(stream);
    // Any top-level value other than an array is refused before LoadValues sees it.
    if (!values.is_array()) {
        throw std::runtime_error("Parameters.kop must contain an array of parameters.");
    }
    plugin.LoadValues(values);
}

// Runs a file button; its failures are shown to the user and go no further.
template <typename Action>
void RunFileButton(Plugin& plugin, const char* title, Action action)
{
    try {
        action(plugin);
    } catch (const std::exception& failure) {
        plugin.ShowTextDialog(failure.what(), title);
    }
}

} // namespace

void ParametersManager::UpdateUI(const ko::ParameterCurrentValueGetter& getter, ko::ParameterProperties& properties)
{
    // The base runs first, so the effect's show and enable states override anything it set.
    ParametersManagerBase::UpdateUI(getter, properties);
    UpdateEffectParameterStates(getter, properties);
}

void ParametersManager::OnParameterChanged(const ko::ParameterCurrentValueGetter& getter,
                                           const ko::ParameterValueSetter& setter, int32_t position)
{
    Plugin& plugin = GetPlugin();
    // The base sees every change before the button cases, including changes at positions that are
    // not buttons.
    ParametersManagerBase::OnParameterChanged(getter, setter, position);
    switch (position) {
    case kDocumentation:
        ko::ShellOpen(kDocumentationAddress);
        break;
    case kRenderInfo:
        plugin.ShowTextDialog(plugin.GetRender().GetDescription(), "Render Info");
        break;
    case kCaptureGAPICalls:
        plugin.CaptureGAPICalls();
        break;
    case kCaptureRenderState:
        plugin.CaptureRenderState();
        break;
    case kSaveParameters:
        RunFileButton(plugin, "Save Parameters", SaveParameters);
        break;
    case kLoadParameters:
        RunFileButton(plugin, "Load Parameters", LoadParameters);
        break;
    case kResetParameters:
        plugin.ResetValues(-1);
        break;
    default:
        break;
    }
}

std::string ParametersManager::GetDescriptionJSON()
{
    // The zero-terminated text is copied into a new string on each call.
    return GetParametersDescription();
}

std::filesystem::path ParametersManager::GetParametersFilePath(Plugin& plugin)
{
    // Without settings, with a section that is not an object, or with a missing or non-string key,
    // the platform default below is used.
    if (ko::PersistentJsonData* settings = plugin.GetSettings()) {
        const nlohmann::json section = settings->GetSectionData(kSettingsSection);
        if (section.is_object()) {
            const auto found = section.find(kParametersFileKey);
            if (found != section.end() && found->is_string()) {
                const std::string& text = found->get_ref<const std::string&>();
                // Going through std::u8string reads the stored text as UTF-8, so non-ASCII paths
                // survive where a plain std::string would use the native narrow encoding.
                return std::filesystem::path(std::u8string(text.begin(), text.end()));
            }
        }
    }
#ifdef _WIN32
    return std::filesystem::path(kDefaultParametersFile);
#else
    // Elsewhere the file sits in the per-user settings directory.
    return ko::PersistentJsonData::Directory() / kParametersFileName;
#endif
}
