#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/Misc/AE/FileDialogAE.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ko {

class ParameterCustomSettings;

// What the framework core asks of the host binding, in the few places where it reaches the host: the
// host call running on the calling thread (HostCall.h), the host's handlers of custom values, its
// file dialog and its answer to a message box. The host binding installs itself before main when it
// is linked; a core linked without one runs as outside every host call.
class HostBinding {
public:
    virtual ~HostBinding() = default;

    // HostCall.h's answers for the host call on the calling thread.
    virtual Time GetCurrentTime() const = 0;
    virtual PluginBase& GetPluginBase() const = 0;
    virtual void ReportErrorToHost(std::string_view message) const noexcept = 0;

    // Gives settings the host handler of its built-in custom value type, named by valueType.
    virtual void SetCustomValueHandler(ParameterCustomSettings& settings) const = 0;

    // Shows the host's file-open dialog (FileDialogAE.h).
    virtual void OpenFileDialog(const std::string& caption, const std::vector<FileDialogFilter>& filters,
                                const FileDialogCallback& callback) const = 0;

    // The host's answer to a message box that the platform cannot show itself, when the current host
    // call has one to give.
    virtual std::optional<int32_t> AskMessageBox(const std::string& text, const std::string& caption,
                                                 uint32_t buttons) const noexcept = 0;
};

// Installs binding for the life of the process; null removes it.
void SetHostBinding(const HostBinding* binding) noexcept;

// The installed host binding, or null.
const HostBinding* FindHostBinding() noexcept;

} // namespace ko
