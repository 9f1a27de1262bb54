#pragma once

#include <Host/EffectRecords.h>

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace ko {

namespace AEGP {
class Suites;
}

// The host services behind the plug-in's messages, dialogs and progress in After Effects. Each
// needs the current host call.

// A read-only text window with an OK button, run through the host's script engine. Bytes of the
// title or text that are not UTF-8 show as U+FFFD. Answers true when the window was not confirmed,
// and at once, showing nothing, when scripting is unavailable.
bool ShowTextDialogAE(AEGP::Suites& suites, const std::string& text, const std::string& title);

// The host's colour picker, colours as (red, green, blue, alpha). Answers colour itself when the
// user cancels.
glm::vec4 ColorPickerDialogAE(const glm::vec4& colour, const std::string& title);

// Reports done of total steps of a long operation; answers the host's result.
PF_Err ReportProgressAE(uint32_t done, uint32_t total);

} // namespace ko
