#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ko {

namespace AEGP {
class Suites;
}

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

// Replaces the host's dialog with function, for callers that answer the dialog themselves; an empty
// function removes the replacement again.
void SetOpenFileDialogFunction(OpenFileDialogFunction function);

// Shows the file-open dialog: the replacement when one is installed, else the host's own through the
// current host call's suites (below).
void OpenFileDialogAE(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                      const FileDialogCallback& callback);

// Shows the host's own file-open dialog through its script engine and waits for the user. Throws
// ko::Exception (512) when the host's scripting is not available, and the host's failure when the
// script fails; the callback is then not called.
void OpenFileDialogAE(AEGP::Suites& suites, const std::string& caption, const std::vector<FileDialogFilter>& filters,
                      const FileDialogCallback& callback);

// The dialog's type list as the script engine reads it: "Images:*.png;*.jpg,Raw:*.exr".
std::string MakeFileDialogFilterText(const std::vector<FileDialogFilter>& filters);

} // namespace ko
