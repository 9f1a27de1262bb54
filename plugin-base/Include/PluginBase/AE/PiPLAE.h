#pragma once

#include <Host/HostValues.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ko {

// The host's version word: build 0 in bits 0-8, stage in 9-10 (3 release, 2 beta), bug-fix version
// in 11-14, minor in 15-18, major modulo 8 in 19-21 and major divided by 8 in 26-29.
constexpr uint32_t MakeVersionWord(uint32_t major, uint32_t minor, uint32_t bug, bool beta)
{
    const uint32_t stage = beta ? 2 : 3;
    return (stage << 9) | ((bug & 0xF) << 11) | ((minor & 0xF) << 15) | ((major % 8) << 19) | ((major / 8 & 0xF) << 26);
}

// The flag words an effect registers, from the effect's own: sequence data always needs flattening
// and a flat copy can always be asked for; a transition varies with more than its parameters.
constexpr uint32_t ComposeOutFlags(uint32_t effectFlags, bool transition)
{
    return effectFlags | PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING | (transition ? PF_OutFlag_NON_PARAM_VARY : 0u);
}

constexpr uint32_t ComposeOutFlags2(uint32_t effectFlags)
{
    return effectFlags | PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA;
}

// What the plug-in property list says of an effect; the words as GLOBAL_SETUP sends them.
struct PiPLDescription {
    std::string_view mName;
    std::string_view mCategory;
    std::string_view mMatchName;
    uint32_t mVersion = 0;
    uint32_t mOutFlags = 0;
    uint32_t mOutFlags2 = 0;
};

inline constexpr std::string_view kEntryPointName = "EffectMain";
inline constexpr int32_t kPiPLReservedInfo = 8;

namespace pipl_detail {

inline constexpr std::size_t kHeaderSize = 2 + 4 + 4;
inline constexpr std::size_t kPropertyHeaderSize = 4 + 4 + 4 + 4;
inline constexpr uint32_t kPropertyCount = 12;

constexpr std::size_t Padded(std::size_t size)
{
    return (size + 3) / 4 * 4;
}

// Data sizes of the properties, in order: kind, name, category, entry point, PiPL version, API
// version, effect version, info flags, out flags, out flags 2, match name, reserved info.
constexpr std::array<std::size_t, kPropertyCount> DataSizes(const PiPLDescription& description)
{
    return {4,
            Padded(1 + description.mName.size()),
            Padded(1 + description.mCategory.size()),
            Padded(kEntryPointName.size() + 1),
            4,
            4,
            4,
            4,
            4,
            4,
            Padded(1 + description.mMatchName.size() + 1),
            4};
}

template <std::size_t Size>
struct Writer {
    std::array<uint8_t, Size> mBytes{};
    std::size_t mAt = 0;

    constexpr void Byte(uint32_t value) { mBytes[mAt++] = static_cast<uint8_t>(value); }
    constexpr void U16(uint32_t value)
    {
        Byte(value);
        Byte(value >> 8);
    }
    constexpr void U32(uint32_t value)
    {
        U16(value);
        U16(value >> 16);
    }
    constexpr void Text(std::string_view text)
    {
        for (const char c : text) {
            Byte(static_cast<uint8_t>(c));
        }
    }
    constexpr void PadTo(std::size_t start, std::size_t size)
    {
        while (mAt < start + size) {
            Byte(0);
        }
    }
    // A property whose data is written by write; lengthField is what its length field says.
    template <typename Write>
    constexpr void Property(uint32_t key, std::size_t lengthField, std::size_t paddedSize, Write write)
    {
        U32(host::kPiPLVendor);
        U32(key);
        U32(0);
        U32(static_cast<uint32_t>(lengthField));
        const std::size_t start = mAt;
        write(*this);
        PadTo(start, paddedSize);
    }
};

} // namespace pipl_detail

constexpr std::size_t PiPLSize(const PiPLDescription& description)
{
    std::size_t size = pipl_detail::kHeaderSize;
    for (const std::size_t data : pipl_detail::DataSizes(description)) {
        size += pipl_detail::kPropertyHeaderSize + data;
    }
    return size;
}

// The plug-in property list in the host's little-endian resource layout. Four-character codes are
// stored byte-reversed, as the host's resource compiler writes them; Size must be PiPLSize.
template <std::size_t Size>
constexpr std::array<uint8_t, Size> BuildPiPL(const PiPLDescription& description)
{
    using namespace pipl_detail;
    using W = Writer<Size>;
    const auto sizes = DataSizes(description);
    W w;
    w.U16(1);
    w.U32(0);
    w.U32(kPropertyCount);
    const auto pascal = [](std::string_view text, bool terminated) {
        return [text, terminated](W& out) {
            out.Byte(static_cast<uint32_t>(text.size()));
            out.Text(text);
            if (terminated) {
                out.Byte(0);
            }
        };
    };
    const auto word = [](uint32_t value) { return [value](W& out) { out.U32(value); }; };
    const auto halves = [](uint32_t first, uint32_t second) {
        return [first, second](W& out) {
            out.U16(first);
            out.U16(second);
        };
    };
    w.Property(host::kPiPLKeyKind, sizes[0], sizes[0], word(host::kPiPLKindEffect));
    w.Property(host::kPiPLKeyName, sizes[1], sizes[1], pascal(description.mName, false));
    w.Property(host::kPiPLKeyCategory, sizes[2], sizes[2], pascal(description.mCategory, false));
    w.Property(host::kPiPLKeyEntryPointX64, sizes[3], sizes[3], [](W& out) {
        out.Text(kEntryPointName);
        out.Byte(0);
    });
    w.Property(host::kPiPLKeyPiPLVersion, sizes[4], sizes[4],
               halves(host::kPiPLVersionMajor, host::kPiPLVersionMinor));
    w.Property(host::kPiPLKeyEffectApiVersion, sizes[5], sizes[5],
               halves(host::kEffectApiVersionMajor, host::kEffectApiVersionMinor));
    w.Property(host::kPiPLKeyEffectVersion, sizes[6], sizes[6], word(description.mVersion));
    w.Property(host::kPiPLKeyEffectInfoFlags, 2, sizes[7], [](W& out) { out.U16(0); });
    w.Property(host::kPiPLKeyOutFlags, sizes[8], sizes[8], word(description.mOutFlags));
    w.Property(host::kPiPLKeyOutFlags2, sizes[9], sizes[9], word(description.mOutFlags2));
    w.Property(host::kPiPLKeyMatchName, sizes[10], sizes[10], pascal(description.mMatchName, true));
    w.Property(host::kPiPLKeyReservedInfo, sizes[11], sizes[11], word(kPiPLReservedInfo));
    return w.mBytes;
}

static_assert(std::string_view(host::kPiPLSectionName) == ".pipl", "KO_DEFINE_PIPL names the section");

// Places an effect's property list in the module's PiPL section (the counterpart of the Windows
// resource), where the host reads it before it loads the module.
#ifndef _WIN32
#define KO_DEFINE_PIPL(description)                                                                     \
    [[gnu::used, gnu::section(".pipl")]] constexpr auto kPiPLResource =                                 \
        ::ko::BuildPiPL<::ko::PiPLSize(description)>(description)
#endif

} // namespace ko
