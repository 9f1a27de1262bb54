/*
 * Shows a file-open dialog and hands the chosen path to a callback. A dialog function set through
 * SetOpenFileDialogFunction takes over whenever one is set. Otherwise the dialog runs as a host
 * script built from the caption and a filter string, and the script's result becomes the path. The
 * set function is guarded by a mutex so that it can be set and read from different threads.
 */
#include <PluginBase/Misc/AE/FileDialogAE.h>

#include <PluginBase/AE/AEGP/ScriptString.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/Exception.h>

#include <fmt/format.h>

#include <mutex>
#include <utility>

namespace ko {
namespace {

std::mutex sDialogMutex;
OpenFileDialogFunction sOpenFileDialog;

// Returns a copy, so the dialog runs with the lock released.
OpenFileDialogFunction GetOpenFileDialogFunction()
{
    std::lock_guard lock(sDialogMutex);
    return sOpenFileDialog;
}

// The script's last value is the chosen file's platform path, or an empty string on cancel.
std::string MakeOpenDialogScript(const std::string& caption, const std::string& filterText)
{
    return fmt::format("var result = File.openDialog(\"{}\", \"{}\")"
                       "\nif (result == null) {{\n    \"\"\n}} else {{\n    result.fsName\n}}",
                       AEGP::EscapeScriptString(caption), AEGP::EscapeScriptString(filterText));
}

} // namespace

void SetOpenFileDialogFunction(OpenFileDialogFunction function)
{
    std::lock_guard lock(sDialogMutex);
    sOpenFileDialog = std::move(function);
}

void OpenFileDialogAE(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                      const FileDialogCallback& callback)
{
    if (const OpenFileDialogFunction dialog = GetOpenFileDialogFunction()) {
        dialog(caption, filters, callback);
        return;
    }
    AEGP::Suites suites;
    OpenFileDialogAE(suites, caption, filters, callback);
}

std::string MakeFileDialogFilterText(const std::vector<FileDialogFilter>& filters)
{
    // Example: a filter "Images" with png and jpg, then "All" with *, gives
    // "Images:*.png;*.jpg,All:*.*"; a filter with no extensions gives just "Images:".
    std::string text;
    for (const FileDialogFilter& filter : filters) {
        if (!text.empty()) {
            text += ',';
        }
        text += filter.caption + ':';
        for (std::size_t i = 0; i < filter.extensions.size(); ++i) {
            text += fmt::format("{}*.{}", i == 0 ? "" : ";", filter.extensions[i]);
        }
    }
    return text;
}

void OpenFileDialogAE(AEGP::Suites& suites, const std::string& caption, const std::vector<FileDialogFilter>& filters,
                      const FileDialogCallback& callback)
{
    const std::string filterText = MakeFileDialogFilterText(filters);
    // The script check comes before anything is shown, so without scripting the callback is never
    // called.
    if (!suites.IsScriptingAvailable()) {
        KO_FAIL("Failed to show the file open dialog because scripting is not available.");
    }
    const std::string result = suites.ExecuteScript(MakeOpenDialogScript(caption, filterText));
    // The result's bytes are taken as UTF-8; a cancelled dialog yields an empty path, which is
    // still passed to the callback.
    callback(std::filesystem::path(std::u8string(result.begin(), result.end())));
}

} // namespace ko
