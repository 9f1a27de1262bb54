#include "Effect/Module/ValidationLog.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace glimmerhold::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kAnnouncement = "Khronos Validation Layer Active:\n    Current Enables: None.\n";

std::string Error(const std::string& what)
{
    return "Validation Error: [ VUID-" + what + " ] Object 0: handle = 0x5581, type = VK_OBJECT_TYPE_DEVICE; "
           "(ERROR / GENERAL): msgNum: 1 - " + what;
}

// The layer of each new instance: it opens the log afresh, truncating it, and keeps it open, writing
// each message whole.
class LayerOfAnInstance {
public:
    explicit LayerOfAnInstance(const std::filesystem::path& log)
        : mFile(log, std::ios::binary | std::ios::trunc)
    {
    }
    void Write(const std::string& text) { mFile << text << std::flush; }

private:
    std::ofstream mFile;
};

class ValidationLogTest : public ::testing::Test {
protected:
    ko::test::TempDir mFolder;
    std::filesystem::path mPath = mFolder.Path() / "validation.log";
    ValidationLog mLog{mPath};
};

// Each instance's log starts again at its file's start, shorter or longer than the one before: each
// is read from its start, so that neither an error at its start is skipped nor does a shorter log
// fail the reading.
TEST_F(ValidationLogTest, EveryInstancesLogIsReadFromItsStartWhateverTheLengthOfTheOneBefore)
{
    EXPECT_THAT(mLog.TakeErrors(), IsEmpty()) << "no instance yet";
    LayerOfAnInstance first(mPath);
    first.Write(std::string(kAnnouncement) + "Object 0: handle = 0x55d1c0ffee0000, type = VK_OBJECT_TYPE_INSTANCE\n" +
                std::string(400, 'i') + "\n");
    EXPECT_THAT(mLog.TakeErrors(), IsEmpty());
    EXPECT_TRUE(mLog.Started());

    LayerOfAnInstance shorter(mPath);
    shorter.Write(Error("shorter") + "\n");
    EXPECT_THAT(mLog.TakeErrors(), ElementsAre(Error("shorter")));
    EXPECT_FALSE(mLog.Started()) << "the latest log holds no announcement";

    LayerOfAnInstance longer(mPath);
    longer.Write(Error("longer") + "\n" + kAnnouncement + std::string(2000, 'l') + "\n");
    EXPECT_THAT(mLog.TakeErrors(), ElementsAre(Error("longer")));
    EXPECT_TRUE(mLog.Started());
    EXPECT_THAT(mLog.TakeErrors(), IsEmpty()) << "an error is taken once";
}

// An instance goes on writing after its log was read, and may end while a newer one has begun: what
// it wrote meanwhile is taken before the newer log, and a message comes whole however it was read.
TEST_F(ValidationLogTest, WhatALogGainsIsTakenBeforeTheLogThatFollowsIt)
{
    LayerOfAnInstance first(mPath);
    first.Write(kAnnouncement);
    EXPECT_THAT(mLog.TakeErrors(), IsEmpty());
    const std::string split = Error("split");
    // Read while its mark is half written.
    first.Write("Objects: 1\n" + split.substr(0, split.find("ERROR")));
    EXPECT_THAT(mLog.TakeErrors(), IsEmpty());
    first.Write(split.substr(split.find("ERROR")) + "\n" + Error("late"));

    LayerOfAnInstance second(mPath);
    second.Write(Error("second") + "\n");
    EXPECT_THAT(mLog.TakeErrors(), ElementsAre(split, Error("late"), Error("second")));
}

} // namespace
} // namespace glimmerhold::test
