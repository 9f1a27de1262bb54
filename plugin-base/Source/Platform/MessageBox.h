#pragma once

#include <cstdint>
#include <string>

namespace ko::platform {

// Buttons of a message box and the answers it gives, as the desktop numbers them.
inline constexpr uint32_t kMessageBoxOk = 0x0;
inline constexpr uint32_t kMessageBoxOkCancel = 0x1;
inline constexpr int32_t kMessageBoxAnswerOk = 1;
inline constexpr int32_t kMessageBoxAnswerCancel = 2;

// Shows a modal message box without owner window (UTF-8 texts) and answers the button that closed
// it. Without a desktop to ask (Linux), the box is logged and answered by the host when it offers
// an answer, else by its default button (OK).
int32_t ShowMessageBox(const std::string& text, const std::string& caption, uint32_t buttons);

} // namespace ko::platform
