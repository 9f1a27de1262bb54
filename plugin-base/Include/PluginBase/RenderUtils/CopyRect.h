#pragma once

#include <cstdint>

namespace ko {

// A rectangle of texels that a copy kernel writes.
struct CopyRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace ko
