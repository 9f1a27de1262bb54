#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ko {

// One entry of a file dialog's type list.
struct FileDialogFilter {
    std::string caption;
    std::vector<std::string> extensions;
};

using FileDialogCallback = std::function<void(const std::filesystem::path& path)>;

// Shows the host's file-open dialog. The callback runs once, with the chosen file's full path or an
// empty path when the user cancels.
using OpenFileDialogFunction = std::function<void(
    const std::string& caption, const std::vector<FileDialogFilter>& filters, const FileDialogCallback& callback)>;

// Installs the host's dialog; the host binding does so once its scripting is available, and an
// empty function removes it again.
void SetOpenFileDialogFunction(OpenFileDialogFunction function);

// Shows the file-open dialog through the installed host dialog; throws ko::Exception (512) when the
// host's scripting is not available.
void OpenFileDialogAE(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                      const FileDialogCallback& callback);

} // namespace ko
