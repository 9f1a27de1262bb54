// The plug-in's PNG and JPEG decoders over bytes in memory (embedded images, picked by the first
// byte): a decoded picture stays within the decoders' size cap.
#include "../Support/FuzzCheck.h"

#include <PluginBase/Misc/ImageFiles.h>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const auto [selector, bytes] = fuzz::Select(data, size);
    try {
        const auto image = selector % 2 == 0 ? ko::LoadPNGFromMemory(bytes.data(), static_cast<int>(bytes.size()))
                                             : ko::LoadJPGFromMemory(bytes.data(), static_cast<int>(bytes.size()));
        fuzz::Check(image->mWidth <= 16384 && image->mHeight <= 16384 &&
                        static_cast<long long>(image->mWidth) * image->mHeight <= 64LL * 1024 * 1024,
                    "a decoded picture is larger than the cap");
    } catch (const std::exception&) {
    }
    return 0;
}
