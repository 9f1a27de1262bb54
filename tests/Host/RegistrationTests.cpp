/*
 * Checks that the host reads a module's property list and registers it correctly. The built
 * module's list section is compared byte for byte with one assembled by HandWrittenPiPL, and the
 * registration is checked against the parsed list. Damaged lists, missing files and small ELF
 * files from WriteTinyModule, with sections or section tables running past the file's end, must
 * throw. The test module is also driven through global set-up and set-down for both application
 * ids.
 */
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Registration.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <elf.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace host {
namespace {

using ::testing::IsEmpty;

// A property list written out by hand, the way the host's resource compiler lays it out.
class HandWrittenPiPL {
public:
    // Writes the list header, little-endian: a 16-bit 1, a 32-bit 0 and a property count of 12.
    // The full list in the first test matches that count; the one-property list in the damage test
    // does not.
    HandWrittenPiPL()
    {
        Half(1);
        Word(0);
        Word(12);
    }

    // Appends one property: the vendor code and key, each reversed by Code, a zero word, the
    // stated length, then the data as given. Length and data are passed separately, so the data
    // can be longer than the length, as with eINF, whose length is 2 but which writes four bytes.
    void Property(const char (&key)[5], uint32_t length, const std::vector<uint8_t>& data)
    {
        Code("8BIM");
        Code(key);
        Word(0);
        Word(length);
        mBytes.insert(mBytes.end(), data.begin(), data.end());
    }

    // Zero-pads text to padded bytes, or cuts longer text. For example, a count byte of 11
    // followed by the eleven letters of the name fills a 12-byte field exactly.
    static std::vector<uint8_t> Text(const std::string& text, std::size_t padded)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.resize(padded, 0);
        return data;
    }
    // Low byte first, so 8 becomes {8, 0, 0, 0}.
    static std::vector<uint8_t> Le(uint32_t value)
    {
        return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    }

    std::vector<uint8_t> mBytes;

private:
    // Four-character codes lie reversed.
    void Code(const char (&code)[5])
    {
        for (int i = 3; i >= 0; --i) {
            mBytes.push_back(uint8_t(code[i]));
        }
    }
    void Half(uint16_t value)
    {
        mBytes.push_back(uint8_t(value));
        mBytes.push_back(uint8_t(value >> 8));
    }
    void Word(uint32_t value)
    {
        const auto bytes = Le(value);
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    }
};

TEST(RegistrationTest, TheModulesPropertyListIsTheHostsResourceByteForByte)
{
    HandWrittenPiPL expected;
    expected.Property("kind", 4, {'T', 'K', 'F', 'e'});
    expected.Property("name", 12, HandWrittenPiPL::Text("\x0BGlimmerhold", 12));
    expected.Property("catg", 12, HandWrittenPiPL::Text("\x08Veltrano", 12));
    expected.Property("8664", 12, HandWrittenPiPL::Text("EffectMain", 12));
    expected.Property("ePVR", 4, {2, 0, 0, 0});
    expected.Property("eSVR", 4, {13, 0, 29, 0});
    expected.Property("eVER", 4, HandWrittenPiPL::Le(0x00080600));
    expected.Property("eINF", 2, {0, 0, 0, 0});
    expected.Property("eGLO", 4, HandWrittenPiPL::Le(0x02008050));
    expected.Property("eGL2", 4, HandWrittenPiPL::Le(0x08801400));
    expected.Property("eMNA", 24, HandWrittenPiPL::Text("\x14Veltrano Glimmerhold", 24));
    expected.Property("aeFL", 4, HandWrittenPiPL::Le(8));

    // The module's description and this list must change together, since every byte, the padding
    // and the property order are compared.
    EXPECT_EQ(ReadPiPLSection(GLIMMERHOLD_MODULE_PATH), expected.mBytes);
}

// The named fields are checked directly, and CompareWithPiPL must return no differences from the
// parsed list.
TEST(RegistrationTest, TheModuleRegistersWhatItsPropertyListSays)
{
    const Module module = Module::Load(GLIMMERHOLD_MODULE_PATH);
    const std::optional<Registration> registration = RegisterModule(module);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->mName, "Glimmerhold");
    EXPECT_EQ(registration->mMatchName, "Veltrano Glimmerhold");
    EXPECT_EQ(registration->mCategory, "Veltrano");
    EXPECT_EQ(registration->mEntryPoint, "EffectMain");
    EXPECT_EQ(registration->mCallbacks, 1);
    EXPECT_THAT(CompareWithPiPL(PiPL::Parse(module.GetPiPL()), *registration), IsEmpty());
}

TEST(RegistrationTest, ADamagedPropertyListIsRefused)
{
    HandWrittenPiPL pipl;
    pipl.Property("kind", 4, {'T', 'K', 'F', 'e'});
    // The header promises twelve properties.
    EXPECT_THROW(PiPL::Parse(pipl.mBytes), std::runtime_error);
    // Dropping the final byte leaves the last property, aeFL, with three of its four stated bytes.
    std::vector<uint8_t> cut = ReadPiPLSection(GLIMMERHOLD_MODULE_PATH);
    cut.pop_back();
    EXPECT_THROW(PiPL::Parse(cut), std::runtime_error);
    EXPECT_THROW(ReadPiPLSection(GLIMMERHOLD_MODULE_PATH ".missing"), std::runtime_error);
}

// A 64-bit ELF file of three sections (none, the section names, the property list), laid out as the
// case says, so that the reader meets headers and sections that end before they should.
struct TinyModuleCase {
    const char* mWhat;
    uint64_t mPropertyListSize; // as the section header says; 4 bytes follow it in the file
    // Drops the last byte of the section table, so the final section header is incomplete.
    bool mCutSectionTable;
    bool mThrows;
};

// Lays out the 64-byte ELF header, the name strings, the contents 1 to 4 and then the three
// section headers, in that order. Only the magic, the class and the section-table fields of the
// header are set, and section 0 stays all zero.
std::vector<uint8_t> WriteTinyModule(const TinyModuleCase& tiny)
{
    // A zero byte, ".shstrtab" and a zero at offset 10 put the list's section name at offset 11,
    // which is why sh_name is 1 for the names and 11 for the list.
    const std::string names = std::string("\0.shstrtab\0", 11) + kPiPLSectionName + '\0';
    const std::vector<uint8_t> contents{1, 2, 3, 4};
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    const uint64_t namesAt = sizeof(header);
    const uint64_t contentsAt = namesAt + names.size();
    header.e_shoff = contentsAt + contents.size();
    std::array<Elf64_Shdr, 3> sections{};
    sections[1].sh_name = 1;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_offset = contentsAt;
    // Only this size varies between cases; 1 << 20 reaches far past the bytes that follow
    // contentsAt.
    sections[2].sh_size = tiny.mPropertyListSize;

    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&header),
                               reinterpret_cast<const uint8_t*>(&header) + sizeof(header));
    bytes.insert(bytes.end(), names.begin(), names.end());
    bytes.insert(bytes.end(), contents.begin(), contents.end());
    const auto* table = reinterpret_cast<const uint8_t*>(sections.data());
    bytes.insert(bytes.end(), table, table + sizeof(sections) - (tiny.mCutSectionTable ? 1 : 0));
    return bytes;
}

TEST(RegistrationTest, ThePropertyListIsReadFromItsSectionAloneAndOnlyWithinTheFile)
{
    const ko::test::TempDir dir;
    for (const TinyModuleCase& tiny : {
             TinyModuleCase{"whole", 4, false, false},
             TinyModuleCase{"shorter than the file's rest", 2, false, false},
             TinyModuleCase{"section running past the file", 1u << 20, false, true},
             TinyModuleCase{"section table cut short", 4, true, true},
         }) {
        SCOPED_TRACE(tiny.mWhat);
        const std::filesystem::path file = dir.Path() / "Tiny.so";
        const std::vector<uint8_t> bytes = WriteTinyModule(tiny);
        // The same path is rewritten for each case. The temporary stream closes at the end of this
        // statement, before the file is read.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        if (tiny.mThrows) {
            EXPECT_THROW(ReadPiPLSection(file), std::runtime_error);
        } else {
            const std::vector<uint8_t> expected{1, 2, 3, 4};
            // A size of 2 must give only {1, 2}, showing that the reader honours the section's
            // stated size rather than reading to the end of the file.
            EXPECT_EQ(ReadPiPLSection(file),
                      std::vector<uint8_t>(expected.begin(), expected.begin() + std::ptrdiff_t(tiny.mPropertyListSize)));
        }
    }
}

// The test module through set-up in either host: the host compares what GLOBAL_SETUP sends with the
// property list and reports a difference as a problem.
class TestModuleRegistrationTest : public ::testing::TestWithParam<A_long> {
protected:
    ko::test::TempDir mConfig;
    // Declared after mConfig, so the folder exists before XDG_CONFIG_HOME points at it for the
    // whole test.
    ko::test::ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
};

TEST_P(TestModuleRegistrationTest, GlobalSetupAgreesWithThePropertyList)
{
    EffectHost host(Module::Load(GLIMMERHOLD_TEST_MODULE_PATH), {.mApplId = GetParam()});
    ASSERT_TRUE(host.GetRegistration());
    EXPECT_EQ(host.GetRegistration()->mName, "KoTestPlugin");
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << host.LastMessage();
    EXPECT_EQ(host.LastOutData().my_version, host.GetPiPL()->Word(kPiPLKeyEffectVersion));
    // One idle hook is expected for the After Effects id and none for the Premiere Pro id.
    EXPECT_EQ(host.Aegp().IdleHooks().size(), GetParam() == kApplIdPremierePro ? 0u : 1u);
    ASSERT_EQ(host.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE) << host.LastMessage();
    // The hook stays registered and does nothing once the plug-in object is gone.
    for (const A_Err result : host.PumpIdle()) {
        EXPECT_EQ(result, PF_Err_NONE);
    }
    // Audit must return nothing, including any difference the host found between set-up and the
    // property list.
    EXPECT_THAT(host.Audit(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, TestModuleRegistrationTest, ::testing::Values(kApplIdAfterEffects, kApplIdPremierePro),
                         [](const auto& info) { return info.param == kApplIdPremierePro ? "Editor" : "Compositor"; });

} // namespace
} // namespace host
