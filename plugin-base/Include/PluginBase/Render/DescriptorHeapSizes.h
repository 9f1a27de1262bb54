#pragma once

#include <cstdint>

namespace ko::render {

// Descriptor counts of the four heaps of every device thread context.
struct DescriptorHeapSizes {
    int32_t cbvSrvUav = 1024;
    int32_t renderTarget = 32;
    int32_t depthStencil = 32;
    int32_t sampler = 128;
};

} // namespace ko::render
