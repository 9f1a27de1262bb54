#include <PluginBase/Misc/AE/FileDialogAE.h>

#include <PluginBase/Exception.h>

#include <mutex>
#include <utility>

namespace ko {
namespace {

std::mutex sDialogMutex;
OpenFileDialogFunction sOpenFileDialog;

OpenFileDialogFunction GetOpenFileDialogFunction()
{
    std::lock_guard lock(sDialogMutex);
    return sOpenFileDialog;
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
    const OpenFileDialogFunction dialog = GetOpenFileDialogFunction();
    if (!dialog) {
        KO_FAIL("Failed to show the file open dialog because scripting is not available.");
    }
    dialog(caption, filters, callback);
}

} // namespace ko
