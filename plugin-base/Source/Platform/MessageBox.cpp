/*
 * Shows a modal message box through the Windows API, or on other systems logs it and lets the host
 * binding answer, falling back to OK.
 */
#include "MessageBox.h"

#include <PluginBase/Log.h>

#include <fmt/format.h>

#ifdef _WIN32
#include <PluginBase/Misc/TextConversion.h>

#include <windows.h>
#else
#include <PluginBase/HostBinding.h>
#endif

namespace ko::platform {

#ifdef _WIN32

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t buttons)
{
    return MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), buttons);
}

#else

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t buttons)
{
    LogInfo(fmt::format("Message box \"{}\": {}", caption, text));
    const HostBinding* binding = FindHostBinding();
    // OK is returned both when no host binding exists and when the binding gives no answer.
    return binding ? binding->AskMessageBox(text, caption, buttons).value_or(kMessageBoxAnswerOk) : kMessageBoxAnswerOk;
}

#endif

} // namespace ko::platform
