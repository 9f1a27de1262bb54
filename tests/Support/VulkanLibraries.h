#pragma once

namespace ko::test {

// Keeps the Vulkan loader's drivers and the validation layer loaded until the process ends. The
// loader opens every installed driver and every layer for each instance and closes them with it;
// under AddressSanitizer, mapping and relocating them again costs a test about as much as the
// render it makes. One idle instance with the layer, made on the first call, holds them open.
void KeepVulkanLibrariesLoaded();

} // namespace ko::test
