/*
 * Builds the byte images of the two packed parameter blocks from an EffectParameters value, for
 * the tests to compare against. Each field is copied with memcpy to a fixed offset in a byte
 * vector that starts out all zero. The constructor packs both blocks and registers them in mTable
 * under their block names, listed in the same order as the names.
 */
#include "Effect/EffectParameters.h"

#include <cstring>

namespace ko::test {
namespace {

// memcpy copies the value's bytes in host byte order without an aliasing cast. The caller must
// keep offset plus 4 within bytes.size().
void Write(std::vector<unsigned char>& bytes, std::size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void Write(std::vector<unsigned char>& bytes, std::size_t offset, int32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void Write(std::vector<unsigned char>& bytes, std::size_t offset, bool value)
{
    // Bools are stored as a 4-byte integer, 1 or 0, so each takes the same 4-byte slot as a float.
    Write(bytes, offset, int32_t{value ? 1 : 0});
}

void Write(std::vector<unsigned char>& bytes, std::size_t offset, const glm::vec3& value)
{
    for (int i = 0; i < 3; ++i) {
        // Writes the components at offset, offset plus 4 and offset plus 8. For example, skyColor
        // at 48 fills bytes 48 to 59.
        Write(bytes, offset + 4 * static_cast<std::size_t>(i), value[i]);
    }
}

std::vector<unsigned char> PackAll(const EffectParameters& p)
{
    // Every byte starts at zero, so bytes this function does not write stay zero, including
    // everything past offset 108.
    std::vector<unsigned char> bytes(256);
    Write(bytes, 0, p.intensity);
    Write(bytes, 4, p.emissionThreshold);
    Write(bytes, 8, p.lightingMode);
    Write(bytes, 12, p.lightingThreshold);
    Write(bytes, 16, p.alphaThreshold);
    Write(bytes, 20, p.fixAlphaEdges);
    Write(bytes, 24, p.drawSource);
    Write(bytes, 28, p.transparentBackground);
    Write(bytes, 32, p.skyEnabled);
    Write(bytes, 48, p.skyColor);
    Write(bytes, 64, p.skyIntensity);
    Write(bytes, 80, p.sunColor);
    Write(bytes, 96, p.sunIntensity);
    Write(bytes, 100, p.sunAngle);
    Write(bytes, 104, p.sunSize);
    return bytes;
}

std::vector<unsigned char> PackCpp(const EffectParameters& p)
{
    // Offsets 0 to 7 and 36 to 39 are not written here and keep their zero value.
    std::vector<unsigned char> bytes(40);
    Write(bytes, 8, p.previewLightingArea);
    Write(bytes, 12, p.probeSpacing);
    Write(bytes, 16, p.baseIntervalLength);
    Write(bytes, 20, p.workingResolution);
    Write(bytes, 24, p.angularQuality);
    Write(bytes, 28, p.antiAliasing);
    Write(bytes, 32, p.hdrLightingCompression);
    return bytes;
}

} // namespace

PackedEffectParameters::PackedEffectParameters(const EffectParameters& parameters)
    : mAll(PackAll(parameters))
    , mCpp(PackCpp(parameters))
{
    // Both block names are listed in a fixed order, while the blocks themselves are looked up by
    // name.
    mTable.names = {"AllParameters", "CppParameters"};
    mTable.blocks.emplace("AllParameters", mAll);
    mTable.blocks.emplace("CppParameters", mCpp);
}

} // namespace ko::test
