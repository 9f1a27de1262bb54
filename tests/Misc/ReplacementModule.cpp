#include <PluginBase/Misc/FileReplacement.h>

#include <span>
#include <string_view>

// A module with a copy of the file replacement library of its own, as the plug-in has: 0 once path
// holds text, 1 when it could not be written.
extern "C" __attribute__((visibility("default"))) int ReplaceFile(const char* path, const char* text)
{
    try {
        const std::string_view bytes(text);
        ko::WriteFileReplacing(path, std::as_bytes(std::span(bytes)));
        return 0;
    } catch (...) {
        return 1;
    }
}
