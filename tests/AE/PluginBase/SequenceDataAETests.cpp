/*
 * Checks how the plug-in's sequence data is parsed, created, flattened, reopened and rewritten.
 * The first two tests call ParseSequenceData directly on hand-built byte blocks. The fixture tests
 * drive one effect instance through EffectMainAE on a host that relocates unlocked handles after
 * each command, so a pointer kept across commands would show up. Record builds the expected
 * 24-byte record, and Bytes reads back whatever block the host holds. Every fixture test ends with
 * the host's audit empty, so each path must free what it allocates.
 */
#include "AE/ChainPlugin.h"
#include "Render/Fake/FakeRender.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/SequenceDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include <GlimmerholdHost/EffectHost.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ko::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The plug-in version word the running plug-in writes into the records it creates or flattens; the
// UI version comes from ChainScript.
constexpr uint32_t kSequenceVersionWord = 0x0011A400;
constexpr uint32_t kUIVersion = 34;

// Copies the record from MakeSequenceRecord into a vector so it compares directly with host blocks
// in EXPECT_EQ.
std::vector<uint8_t> Record(uint8_t state, uint32_t plugin, uint32_t ui)
{
    const auto record = MakeSequenceRecord(state, {plugin, ui});
    return {record.begin(), record.end()};
}

TEST(SequenceRecordTest, TheRecordsBytesAreExact)
{
    // Byte 0 is the state, bytes 1 to 4 the magic, 8 to 11 the size 24 and 12 to 15 the format 1,
    // then the two version words, all little-endian: 0x00080600 gives 00 06 08 00 and 34 gives
    // 0x22.
    const std::vector<uint8_t> expected = {
        1,    'K',  'O',  'S',  'D',  0,    0,    0,    //
        24,   0,    0,    0,    1,    0,    0,    0,    //
        0x00, 0x06, 0x08, 0x00, 0x22, 0x00, 0x00, 0x00,
    };
    EXPECT_EQ(Record(kSequenceStateFlat, 0x00080600, kUIVersion), expected);
}

TEST(SequenceRecordTest, BlocksAreClassifiedBeforeAnyByteIsTrusted)
{
    // A 16-byte TEMP block: state 1, the tag at bytes 1 to 4, length 8 at byte 8 and the version
    // 0x00080600 at bytes 12 to 15, all little-endian.
    std::vector<uint8_t> tempLittle(16, 0);
    tempLittle[0] = 1;
    std::copy_n("TEMP", 4, tempLittle.begin() + 1);
    tempLittle[8] = 8;
    tempLittle[12] = 0x00, tempLittle[13] = 0x06, tempLittle[14] = 0x08;
    // The same block big-endian: the length 8 sits at byte 11 and the version bytes 00 08 06 00
    // still read as 0x00080600.
    std::vector<uint8_t> tempBig = tempLittle;
    tempBig[8] = 0, tempBig[11] = 8;
    tempBig[12] = 0x00, tempBig[13] = 0x08, tempBig[14] = 0x06, tempBig[15] = 0x00;
    // A length of 9 reaches past the 16-byte block and must make it Invalid rather than Temp.
    std::vector<uint8_t> tempBadLength = tempLittle;
    tempBadLength[8] = 9;
    // Each block below changes one field of an otherwise valid record, so its Invalid result pins
    // that single check: one magic byte, state 2, size 25, format 2, and a length one byte over or
    // under 24.
    std::vector<uint8_t> wrongMagic = Record(0, 1, 2);
    wrongMagic[1] = 'X';
    std::vector<uint8_t> badState = Record(0, 1, 2);
    badState[0] = 2;
    std::vector<uint8_t> badSize = Record(0, 1, 2);
    badSize[8] = 25;
    std::vector<uint8_t> formatTwo = Record(0, 1, 2);
    formatTwo[12] = 2;
    std::vector<uint8_t> longRecord = Record(0, 1, 2);
    longRecord.push_back(0);
    std::vector<uint8_t> shortRecord = Record(0, 1, 2);
    shortRecord.pop_back();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        SequenceDataKind kind;
        SequenceVersions versions;
    };
    // No bytes, a single byte and sixteen zero bytes all count as Empty with zero versions, while
    // seventeen zero bytes and a 4-byte fragment are Invalid; a TEMP block reports a UI version of
    // 0.
    const Case cases[] = {
        {"nothing", {}, SequenceDataKind::Empty, {}},
        {"one byte", {7}, SequenceDataKind::Empty, {}},
        {"16 zero bytes", std::vector<uint8_t>(16, 0), SequenceDataKind::Empty, {}},
        {"17 zero bytes", std::vector<uint8_t>(17, 0), SequenceDataKind::Invalid, {}},
        {"4 bytes", {0, 'K', 'O', 'S'}, SequenceDataKind::Invalid, {}},
        {"live record", Record(0, 0x00070600, 5), SequenceDataKind::Valid, {0x00070600, 5}},
        {"flat record", Record(1, 0x00080600, 34), SequenceDataKind::Valid, {0x00080600, 34}},
        {"TEMP little-endian", tempLittle, SequenceDataKind::Temp, {0x00080600, 0}},
        {"TEMP big-endian", tempBig, SequenceDataKind::Temp, {0x00080600, 0}},
        {"TEMP with a length past the block", tempBadLength, SequenceDataKind::Invalid, {}},
        {"wrong magic", wrongMagic, SequenceDataKind::Invalid, {}},
        {"state 2", badState, SequenceDataKind::Invalid, {}},
        {"size field 25", badSize, SequenceDataKind::Invalid, {}},
        {"format version 2", formatTwo, SequenceDataKind::Invalid, {}},
        {"long record", longRecord, SequenceDataKind::Invalid, {}},
        {"short record", shortRecord, SequenceDataKind::Invalid, {}},
    };
    for (const Case& c : cases) {
        const SequenceDataInfo info = ParseSequenceData(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(info.mKind, c.kind) << c.name;
        EXPECT_EQ(info.mVersions, c.versions) << c.name;
    }
    // A null pointer with a non-zero size must come back Invalid.
    EXPECT_EQ(ParseSequenceData(nullptr, 3).mKind, SequenceDataKind::Invalid);
}

// One effect instance's sequence data through the host stand-in, which moves unlocked handles
// after every command.
class SequenceDataTest : public ::testing::Test {
protected:
    // The script is reset and given the UI version here, before SetUp sends global setup, so the
    // value is in place when the plug-in starts.
    SequenceDataTest()
    {
        ChainScript::Get().Reset();
        ChainScript::Get().mUIVersion = kUIVersion;
    }
    // ChainScript is one shared instance from Get, so resetting it again keeps this test's
    // settings out of the next.
    ~SequenceDataTest() override { ChainScript::Get().Reset(); }

    void SetUp() override { ASSERT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE) << mHost.LastMessage(); }

    // Sequence setdown is sent only while the host still holds sequence data, since some tests
    // have already set it down. Global setdown then frees the global data, after which the audit
    // must find nothing left.
    void TearDown() override
    {
        if (mHost.GetSequenceData()) {
            EXPECT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
        }
        EXPECT_EQ(mHost.Send(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
        EXPECT_THAT(mHost.Audit(), IsEmpty());
    }

    // Reads a block by locking the handle, copying its mSize bytes and unlocking it. The lock
    // matters because the host moves unlocked handles. A handle the host does not know gives an
    // empty vector.
    std::vector<uint8_t> Bytes(PF_Handle handle)
    {
        const auto info = mHost.Handles().Find(handle);
        if (!info) {
            return {};
        }
        const auto* block = static_cast<const uint8_t*>(mHost.Handles().Lock(handle));
        std::vector<uint8_t> bytes(block, block + info->mSize);
        mHost.Handles().Unlock(handle);
        return bytes;
    }

    // The temporary folder is declared before the setting that points XDG_CONFIG_HOME at it, and
    // both come before the host, so the setting holds for the host's whole life and is undone only
    // after the host is destroyed.
    TempDir mConfig;
    ScopedEnv mConfigHome{"XDG_CONFIG_HOME", mConfig.Path().string()};
    FakeRenderAsVulkan mFakeRender;
    host::EffectHost mHost{host::Module::FromEntryPoints(&EffectMainAE), {.mRelocate = true}};
};

TEST_F(SequenceDataTest, SetupFlattenResetupSetdownKeepsTheVersionsAndLeavesNoHandle)
{
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE) << mHost.LastMessage();
    // Setup creates a live record, state 0, with the running plug-in version and the script's UI
    // version.
    EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(0, kSequenceVersionWord, kUIVersion));

    // Getting flattened data puts a flat copy, state 1, into the saved data and leaves the live
    // handle as it was.
    ASSERT_EQ(mHost.Send(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mHost.GetSavedSequenceData(), Record(1, kSequenceVersionWord, kUIVersion));
    EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(0, kSequenceVersionWord, kUIVersion));

    // Flatten turns the held handle itself into a flat record, and resetup turns it back into a
    // live one.
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(1, kSequenceVersionWord, kUIVersion));
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_RESETUP), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(0, kSequenceVersionWord, kUIVersion));

    // A live record comes back as it is.
    const PF_Handle live = mHost.GetSequenceData();
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_RESETUP), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mHost.GetSequenceData(), live);

    // Setdown frees the sequence handle and clears the host's reference to it.
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
    EXPECT_EQ(mHost.GetSequenceData(), nullptr);
    EXPECT_EQ(mHost.Handles().LiveCount(), 1u); // the global data
}

TEST_F(SequenceDataTest, ProjectsOpenFromWhatTheyHold)
{
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> saved;
        std::vector<uint8_t> live;
    };
    // Without saved data, or with an empty block, the instance starts with versions of zero. An
    // older flat record keeps its own versions in the live copy.
    const Case cases[] = {
        {"no sequence data", std::nullopt, Record(0, 0, 0)},
        {"an empty block", std::vector<uint8_t>(16, 0), Record(0, 0, 0)},
        {"an older flat record", Record(1, 0x00070600, 5), Record(0, 0x00070600, 5)},
        // A damaged record does not keep the project from opening: the instance starts afresh.
        {"a damaged record", std::vector<uint8_t>(17, 0), Record(0, kSequenceVersionWord, kUIVersion)},
    };
    // Each case sets down the data it opened, so the next case starts with none; the live count of
    // one is the global data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved) {
            mHost.LoadSequenceData(*c.saved);
        }
        ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_RESETUP), PF_Err_NONE) << mHost.LastMessage();
        EXPECT_EQ(Bytes(mHost.GetSequenceData()), c.live);
        ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
        EXPECT_EQ(mHost.Handles().LiveCount(), 1u);
    }
}

TEST_F(SequenceDataTest, FlatteningWritesTheRunningVersionAndKeepsTheUIVersion)
{
    // The loaded record is live with older versions. Flattening replaces the plug-in version with
    // the running one but keeps UI version 5.
    mHost.LoadSequenceData(Record(0, 0x00070600, 5));
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mHost.GetSavedSequenceData(), Record(1, kSequenceVersionWord, 5));

    // A damaged record does not keep the project from being saved.
    mHost.LoadSequenceData({1, 2, 3});
    ASSERT_EQ(mHost.Send(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(mHost.GetSavedSequenceData(), Record(1, kSequenceVersionWord, kUIVersion));
    ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_FLATTEN), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(1, kSequenceVersionWord, kUIVersion));
}

TEST_F(SequenceDataTest, VersionsAreRewrittenOnlyInALiveRecord)
{
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> data;
        PF_Err result;
    };
    const Case cases[] = {
        {"live record", Record(0, 1, 2), PF_Err_NONE},
        {"flat record", Record(1, 1, 2), PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"other size", std::vector<uint8_t>(16, 0), PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"no data", std::nullopt, PF_Err_INTERNAL_STRUCT_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.data) {
            mHost.LoadSequenceData(*c.data);
        }
        // Starts at -1 so that, if the callback never runs, the check fails against every expected
        // result.
        PF_Err result = -1;
        // The write runs inside the about command so that InData() has a command's in-data to work
        // on.
        ChainScript::Get().mAbout = [&result](ChainPlugin&) { result = WriteSequenceVersionsAE(InData(), {7, 8}); };
        ASSERT_EQ(mHost.Send(PF_Cmd_ABOUT), PF_Err_NONE);
        EXPECT_EQ(result, c.result);
        // Only a 24-byte live record is rewritten, in place, to versions 7 and 8. A refused record
        // must be left byte for byte as it was loaded.
        if (c.result == PF_Err_NONE) {
            EXPECT_EQ(Bytes(mHost.GetSequenceData()), Record(0, 7, 8));
        } else if (c.data) {
            EXPECT_EQ(Bytes(mHost.GetSequenceData()), *c.data);
        }
        // Setting down after each case leaves the next case with no data, which the "no data" case
        // relies on.
        if (mHost.GetSequenceData()) {
            ASSERT_EQ(mHost.Send(PF_Cmd_SEQUENCE_SETDOWN), PF_Err_NONE);
        }
    }
}

} // namespace
} // namespace ko::test
