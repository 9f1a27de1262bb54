// glimmerhold's input pictures (the layer and --occlusion PNG files): a file it cannot use is an
// error, read without holding more than a capped picture.
#include "../Support/FuzzCheck.h"

#include <GlimmerholdHost/Worlds.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ko-fuzz-image-" + std::to_string(getpid()) + ".png");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    try {
        const host::Image image = host::Image::LoadPNG(file);
        fuzz::Check(image.mWidth <= 16384 && image.mHeight <= 16384 &&
                        static_cast<long long>(image.mWidth) * image.mHeight <= 64LL * 1024 * 1024,
                    "a picture larger than the cap was read");
    } catch (const std::runtime_error&) {
    }
    std::filesystem::remove(file);
    return 0;
}
