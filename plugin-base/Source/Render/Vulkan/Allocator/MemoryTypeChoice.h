#pragma once

#include <PluginBase/Render/Vulkan/Allocator/MemoryAllocator.h>

#include <cstdint>
#include <vector>

namespace ko::render::allocator {

// The memory types allowed by typeBits that the usage can live in, best first; ties keep the
// device's order. Empty when none qualifies.
std::vector<uint32_t> GetMemoryTypeCandidates(const VkPhysicalDeviceMemoryProperties& properties, uint32_t typeBits,
                                              VmaMemoryUsage usage);

} // namespace ko::render::allocator
