#pragma once

#include <cstddef>
#include <vector>

namespace ko {

// The byte blob that carries one render request's state from the host layer to the effect's draw,
// built by appending parts at its end.
class PluginState {
public:
    // Copies count bytes to the end of the blob.
    void Append(const void* bytes, std::size_t count);
    // Adds count zero bytes at the end and returns the first of them; valid until the blob grows.
    void* Extend(std::size_t count);

    const std::vector<unsigned char>& GetData() const { return mData; }

private:
    std::vector<unsigned char> mData;
};

} // namespace ko
