#include "MessageBox.h"

#include <PluginBase/Log.h>

#include <fmt/format.h>

#ifdef _WIN32
#include <PluginBase/Misc/TextConversion.h>

#include <windows.h>
#else
#include <PluginBase/AE/ThreadContextAE.h>

#include <Host/Suites.h>

#include <optional>
#endif

namespace ko::platform {

#ifdef _WIN32

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t buttons)
{
    return MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), buttons);
}

#else

namespace {

// The answer of the host's platform suite, when the current host call has one to ask.
std::optional<int32_t> AskHost(const std::string& text, const std::string& caption, uint32_t buttons)
{
    const PF_InData* inData = FindInData();
    const SPBasicSuite* basic = inData ? inData->pica_basicP : nullptr;
    const void* table = nullptr;
    if (!basic || basic->AcquireSuite(host::kKOPlatformSuite1.mName, host::kKOPlatformSuite1.mVersion, &table) != 0 ||
        !table) {
        return std::nullopt;
    }
    A_long answer = kMessageBoxAnswerOk;
    const A_Err result =
        static_cast<const KO_PlatformSuite*>(table)->MessageBox(text.c_str(), caption.c_str(), buttons, &answer);
    basic->ReleaseSuite(host::kKOPlatformSuite1.mName, host::kKOPlatformSuite1.mVersion);
    if (result != 0) {
        return std::nullopt;
    }
    return answer;
}

} // namespace

int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t buttons)
{
    LogInfo(fmt::format("Message box \"{}\": {}", caption, text));
    return AskHost(text, caption, buttons).value_or(kMessageBoxAnswerOk);
}

#endif

} // namespace ko::platform
