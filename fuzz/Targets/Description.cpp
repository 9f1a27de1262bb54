// The parameter description loader: the document as a plug-in embeds it, read for the host the
// first byte picks. A refused document is an exception, never a crash.
#include "../Support/DescriptionManager.h"
#include "../Support/FuzzCheck.h"

#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto [selector, text] = fuzz::Select(data, size);
    fuzz::DescriptionManager manager{std::string(text)};
    try {
        manager.Load(static_cast<ko::HostApplication>(selector % 7));
    } catch (const std::exception&) {
    }
    return 0;
}
