#pragma once

#include <string_view>

namespace ko {

// Opens a UTF-8 path or web address with the user's default application, without waiting for it.
// Failures are logged and dropped. On Linux only http and https links are opened; anything else is
// logged and dropped.
void ShellOpen(std::string_view target);

} // namespace ko
