/*
 * Turns a pack's raw bytes into its struct: ReadPack checks for the exact size and copies the
 * bytes, and the public readers name the pack for the error.
 */
#include "PackedParameters.h"

#include <PluginBase/Exception.h>

#include <cstring>

namespace {

template <typename Pack>
Pack ReadPack(std::span<const unsigned char> bytes, std::string_view name)
{
    if (bytes.size() != sizeof(Pack)) {
        KO_FAIL("Packed parameters \"{}\" have {} bytes instead of {}", name, bytes.size(), sizeof(Pack));
    }
    Pack pack;
    // memcpy is used because the span's data may have any alignment, and the struct is trivially
    // copyable.
    std::memcpy(&pack, bytes.data(), sizeof(Pack));
    return pack;
}

} // namespace

AllParameters ReadAllParameters(std::span<const unsigned char> bytes)
{
    return ReadPack<AllParameters>(bytes, "AllParameters");
}

CppParameters ReadCppParameters(std::span<const unsigned char> bytes)
{
    return ReadPack<CppParameters>(bytes, "CppParameters");
}
