#pragma once

namespace ko::render {

// What a user keeps per device thread context (an effect keeps its passes and textures in one);
// destroyed with the context.
class DeviceCache {
public:
    DeviceCache() = default;
    virtual ~DeviceCache() = default;
    DeviceCache(const DeviceCache&) = delete;
    DeviceCache& operator=(const DeviceCache&) = delete;
};

} // namespace ko::render
