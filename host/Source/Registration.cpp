/*
 * Checks an effect plug-in module against its property list and keeps a registry of the AEGP
 * plug-ins that register. ReadPiPLSection pulls the property list section out of a 64-bit ELF
 * file, and PiPL::Parse splits it into keyed properties. RegisterModule calls the module's data
 * entry function, which reports through RecordRegistration into a Registration. The two
 * CompareWithPiPL overloads turn each mismatch between the list and what the plug-in reported, at
 * registration or at global setup, into a line of text. The AEGP suite tables route the plug-in's
 * registration calls to the active EffectHost under its mutex.
 */
#include <GlimmerholdHost/Registration.h>

#include <GlimmerholdHost/EffectHost.h>

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <elf.h>

namespace host {
namespace {

// Four-character codes lie byte-reversed in the list: a little-endian word.
uint32_t ReadWord(std::span<const uint8_t> bytes, std::size_t at)
{
    // Example: the bytes 44 43 42 41 read as 0x41424344, which CodeText shows as "ABCD".
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

uint32_t ReadHalf(std::span<const uint8_t> bytes, std::size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
}

std::string CodeText(uint32_t code)
{
    std::string text;
    // High byte first, so the text reads in the order the code is written.
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += static_cast<char>(code >> shift);
    }
    return text;
}

// A module file read piece by piece, each piece checked against the file's size: the property list
// is a few hundred bytes of a file of many megabytes.
class ModuleFile {
public:
    // Opening at the end lets tellg report the file size without reading the file.
    explicit ModuleFile(const std::filesystem::path& file)
        : mFile(file)
        , mStream(file, std::ios::binary | std::ios::ate)
    {
        if (!mStream) {
            throw std::runtime_error(fmt::format("Failed to open the plug-in module {}", file.string()));
        }
        mSize = static_cast<uint64_t>(mStream.tellg());
    }

    // Compares against what remains instead of summing at + size, so a huge size from a damaged
    // header can't wrap around and pass.
    bool Holds(uint64_t at, uint64_t size) const { return at <= mSize && mSize - at >= size; }

    // size bytes at the offset, or nothing when they lie past the end of the file.
    std::optional<std::vector<uint8_t>> ReadBytes(uint64_t at, uint64_t size)
    {
        // Out-of-range pieces yield nothing for the caller to skip, while a failed read of an
        // in-range piece throws.
        if (!Holds(at, size)) {
            return std::nullopt;
        }
        std::vector<uint8_t> bytes(size);
        mStream.seekg(static_cast<std::streamoff>(at));
        mStream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        if (!mStream) {
            throw std::runtime_error(fmt::format("Failed to read the plug-in module {}", mFile.string()));
        }
        return bytes;
    }

    // Copies any trivially copyable record byte-wise out of a buffer, so the file data needs no
    // alignment; a record past the end throws.
    template <typename Record>
    Record ReadRecord(uint64_t at)
    {
        const std::optional<std::vector<uint8_t>> bytes = ReadBytes(at, sizeof(Record));
        if (!bytes) {
            throw std::runtime_error(fmt::format("The plug-in module {} is cut short", mFile.string()));
        }
        Record record;
        std::memcpy(&record, bytes->data(), sizeof(Record));
        return record;
    }

private:
    std::filesystem::path mFile;
    std::ifstream mStream;
    uint64_t mSize = 0;
};

std::string Text(const A_u_char* text)
{
    // A null string from the plug-in becomes empty text.
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

PF_Err RecordRegistration(PF_PluginDataPtr data, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind, A_long apiMajor,
                          A_long apiMinor, A_long reservedInfo)
{
    // data is the Registration that RegisterModule passes in. Each call overwrites the fields and
    // counts itself, so after repeated calls the last values remain.
    auto& registration = *static_cast<Registration*>(data);
    registration.mName = Text(name);
    registration.mMatchName = Text(matchName);
    registration.mCategory = Text(category);
    registration.mEntryPoint = Text(entryPoint);
    registration.mKind = kind;
    registration.mApiVersionMajor = apiMajor;
    registration.mApiVersionMinor = apiMinor;
    registration.mReservedInfo = reservedInfo;
    ++registration.mCallbacks;
    return PF_Err_NONE;
}

void Expect(std::vector<std::string>& differences, const std::string& what, const auto& pipl, const auto& other)
{
    // Only operator== is used for the test; both sides are formatted with fmt, so each compared
    // type must be formattable.
    if (!(pipl == other)) {
        differences.push_back(fmt::format("{}: the property list says {}, the plug-in {}", what, pipl, other));
    }
}

} // namespace

PiPL PiPL::Parse(std::span<const uint8_t> bytes)
{
    // The header is a 16-bit 1, a zero word and a property count; each property header holds
    // vendor, key, a zero word and the data length.
    constexpr std::size_t kHeader = 10;
    constexpr std::size_t kPropertyHeader = 16;
    if (bytes.size() < kHeader || ReadHalf(bytes, 0) != 1 || ReadWord(bytes, 2) != 0) {
        throw std::runtime_error("The property list does not start with the host's header");
    }
    const uint32_t count = ReadWord(bytes, 6);
    PiPL pipl;
    std::size_t at = kHeader;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes the end, so the subtraction can't underflow; a vendor other than
        // kPiPLVendor or a non-zero third word marks the property as damaged.
        if (bytes.size() - at < kPropertyHeader || ReadWord(bytes, at) != kPiPLVendor || ReadWord(bytes, at + 8) != 0) {
            throw std::runtime_error(fmt::format("Property {} of the property list is damaged", i));
        }
        Property property;
        property.mKey = ReadWord(bytes, at + 4);
        property.mLength = ReadWord(bytes, at + 12);
        // Data is padded to four bytes: a length of 5 takes 8 bytes, and mData keeps the padding.
        const std::size_t padded = (std::size_t(property.mLength) + 3) / 4 * 4;
        at += kPropertyHeader;
        if (bytes.size() - at < padded) {
            throw std::runtime_error(fmt::format("Property '{}' runs past the property list", CodeText(property.mKey)));
        }
        property.mData.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + padded));
        at += padded;
        pipl.mProperties.push_back(std::move(property));
    }
    // The properties must cover the section exactly; leftover bytes fail the parse.
    if (at != bytes.size()) {
        throw std::runtime_error("The property list has bytes after its last property");
    }
    return pipl;
}

const PiPL::Property& PiPL::Get(uint32_t key) const
{
    // When a key repeats, the first property with it wins.
    for (const Property& property : mProperties) {
        if (property.mKey == key) {
            return property;
        }
    }
    throw std::runtime_error(fmt::format("The property list has no '{}'", CodeText(key)));
}

std::string PiPL::Text(uint32_t key) const
{
    const Property& property = Get(key);
    // The text is a Pascal string whose first byte gives the length: data {3, 'a', 'b', 'c', 0}
    // gives "abc", while a length byte of 9 in the same data throws.
    if (property.mData.empty() || property.mData[0] + 1u > property.mData.size()) {
        throw std::runtime_error(fmt::format("The text of '{}' runs past its property", CodeText(key)));
    }
    return std::string(property.mData.begin() + 1, property.mData.begin() + 1 + property.mData[0]);
}

uint32_t PiPL::Word(uint32_t key) const
{
    const Property& property = Get(key);
    if (property.mData.size() < 4) {
        throw std::runtime_error(fmt::format("'{}' holds no word", CodeText(key)));
    }
    // Only the first four bytes are read, little-endian, whatever the property's length.
    return ReadWord(property.mData, 0);
}

std::vector<uint8_t> ReadPiPLSection(const std::filesystem::path& file)
{
    ModuleFile module(file);
    // Reading the header throws if the file is shorter than one.
    const auto header = module.ReadRecord<Elf64_Ehdr>(0);
    // The section header size must match Elf64_Shdr, since headers are read at e_shoff plus index
    // times that size.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        throw std::runtime_error(fmt::format("The plug-in module {} is no 64-bit ELF file", file.string()));
    }
    const auto section = [&](uint64_t index) {
        return module.ReadRecord<Elf64_Shdr>(header.e_shoff + index * sizeof(Elf64_Shdr));
    };
    // The section-name string table; each candidate's sh_name is an offset into its data.
    const Elf64_Shdr names = section(header.e_shstrndx);
    // The terminator is compared too, so a longer name sharing the prefix does not match.
    const std::size_t nameSize = std::strlen(kPiPLSectionName) + 1;
    for (uint64_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr candidate = section(i);
        // A name offset past the end yields nothing and that section is skipped, not treated as an
        // error.
        const std::optional<std::vector<uint8_t>> name = module.ReadBytes(names.sh_offset + candidate.sh_name, nameSize);
        if (!name || std::memcmp(name->data(), kPiPLSectionName, nameSize) != 0) {
            continue;
        }
        std::optional<std::vector<uint8_t>> bytes = module.ReadBytes(candidate.sh_offset, candidate.sh_size);
        if (!bytes) {
            throw std::runtime_error(fmt::format("The property list of {} runs past the file", file.string()));
        }
        // The first section with the name is returned.
        return std::move(*bytes);
    }
    throw std::runtime_error(
        fmt::format("The plug-in module {} has no {} section", file.string(), kPiPLSectionName));
}

std::optional<Registration> RegisterModule(const Module& module)
{
    // A module with no data entry function gives no registration and no error.
    if (!module.GetPluginDataEntry()) {
        return std::nullopt;
    }
    Registration registration;
    // The Registration goes in as the opaque data pointer and RecordRegistration as the callback
    // that fills it; the two strings are the host name and version passed to the plug-in.
    const PF_Err result = module.GetPluginDataEntry()(&registration, &RecordRegistration, nullptr, "GlimmerholdHost",
                                                      "1.0");
    if (result != PF_Err_NONE) {
        throw std::runtime_error(fmt::format("PluginDataEntryFunction failed with {}", result));
    }
    return registration;
}

std::vector<std::string> CompareWithPiPL(const PiPL& pipl, const Registration& registration)
{
    std::vector<std::string> differences;
    // The callback must have been called exactly once.
    Expect(differences, "calls of the registration callback", 1, registration.mCallbacks);
    Expect(differences, "name", pipl.Text(kPiPLKeyName), registration.mName);
    Expect(differences, "category", pipl.Text(kPiPLKeyCategory), registration.mCategory);
    Expect(differences, "match name", pipl.Text(kPiPLKeyMatchName), registration.mMatchName);
    // strnlen keeps the entry point read within the property's data even when no terminator is
    // there.
    const auto& entry = pipl.Get(kPiPLKeyEntryPointX64).mData;
    const auto* entryText = reinterpret_cast<const char*>(entry.data());
    Expect(differences, "entry point", std::string(entryText, strnlen(entryText, entry.size())),
           registration.mEntryPoint);
    Expect(differences, "kind", pipl.Word(kPiPLKeyKind), uint32_t(registration.mKind));
    const uint32_t api = pipl.Word(kPiPLKeyEffectApiVersion);
    // The list keeps the major version in the low half and the minor in the high half: 0x00020001
    // is compared as "1.2".
    Expect(differences, "API version", fmt::format("{}.{}", api & 0xFFFF, api >> 16),
           fmt::format("{}.{}", registration.mApiVersionMajor, registration.mApiVersionMinor));
    Expect(differences, "reserved info", pipl.Word(kPiPLKeyReservedInfo), uint32_t(registration.mReservedInfo));
    return differences;
}

std::vector<std::string> CompareWithPiPL(const PiPL& pipl, const PF_OutData& globalSetup)
{
    std::vector<std::string> differences;
    // The version and both flag words that global setup wrote must equal the list's words bit for
    // bit.
    Expect(differences, "version", pipl.Word(kPiPLKeyEffectVersion), uint32_t(globalSetup.my_version));
    Expect(differences, "out flags", pipl.Word(kPiPLKeyOutFlags), uint32_t(globalSetup.out_flags));
    Expect(differences, "out flags 2", pipl.Word(kPiPLKeyOutFlags2), uint32_t(globalSetup.out_flags2));
    return differences;
}

AEGP_PluginID AEGPRegistry::Register(const std::string& name)
{
    // Ids run from 1 in registration order and are not reused, since nothing is removed; the same
    // name registered twice gets two ids.
    const auto id = static_cast<AEGP_PluginID>(mPlugins.size() + 1);
    mPlugins.emplace(id, name);
    return id;
}

bool AEGPRegistry::AddIdleHook(AEGP_PluginID plugin, AEGP_IdleHook hook, AEGP_IdleRefcon refcon)
{
    // Only a registered plug-in with a non-null hook is accepted; refcon is stored as given.
    if (!mPlugins.contains(plugin) || !hook) {
        return false;
    }
    mIdleHooks.push_back({plugin, hook, refcon});
    return true;
}

// The AEGP functions of registration. Each finds the active host and keeps its books.
struct RegistrationThunks {
    using Lock = std::lock_guard<std::recursive_mutex>;

    // Each call takes the host's recursive mutex, then lets mFaults fail the call by its name
    // before any argument is checked.
    static A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* plugin)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (const A_Err failure = host.mFaults.Call("AEGP Utility Suite.AEGP_RegisterWithAEGP")) {
            return failure;
        }
        if (!name || !plugin) {
            host.Problem("AEGP_RegisterWithAEGP without a name or a place for the plug-in id");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *plugin = host.mAegp.Register(name);
        return PF_Err_NONE;
    }

    static A_Err RegisterIdleHook(AEGP_PluginID plugin, AEGP_IdleHook hook, AEGP_IdleRefcon refcon)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (const A_Err failure = host.mFaults.Call("AEGP Register Suite.AEGP_RegisterIdleHook")) {
            return failure;
        }
        if (!host.mAegp.AddIdleHook(plugin, hook, refcon)) {
            host.Problem(fmt::format("AEGP_RegisterIdleHook for plug-in id {}, which was never registered", plugin));
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        return PF_Err_NONE;
    }

    // Scripting is not served here; the project model answers these.
    static A_Err NotServed()
    {
        // Records a problem with the host and reports a bad parameter, leaving any output
        // untouched.
        EffectHost::Active().Problem("An AEGP utility function this host stand-in does not serve was called");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
};

const AEGP_UtilitySuite& UtilitySuiteTable()
{
    // Built once, on first use. Entries must follow the suite's field order; captureless lambdas
    // convert to the function pointers, and all but the first report NotServed.
    static const AEGP_UtilitySuite table{
        &RegistrationThunks::RegisterWithAEGP,
        [](const A_char*) { return RegistrationThunks::NotServed(); },
        [] { return RegistrationThunks::NotServed(); },
        [](AEGP_PluginID, const A_char*, A_Boolean, AEGP_MemHandle*, AEGP_MemHandle*) {
            return RegistrationThunks::NotServed();
        },
        [](A_Boolean*) { return RegistrationThunks::NotServed(); },
    };
    return table;
}

const AEGP_RegisterSuite& RegisterSuiteTable()
{
    // Only the idle hook entry is given; any later fields of the suite are value-initialized to
    // null.
    static const AEGP_RegisterSuite table{&RegistrationThunks::RegisterIdleHook};
    return table;
}

} // namespace host
