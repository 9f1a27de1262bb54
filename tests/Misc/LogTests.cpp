/*
 * Checks CreateLogger and the queue of log entries. CreateLogger makes its folder and opens one
 * file per process, named after product, host, time and process id. It writes lines in a fixed
 * pattern, flushed at once, and keeps only the five newest logs of the same product and host,
 * removing only regular files. Failures to make the folder or open the file surface as
 * std::filesystem::filesystem_error or spdlog::spdlog_ex. Entries logged with no logger set, or
 * after the set logger was released, wait in a queue whose last 64 are replayed once a capture
 * starts; test::DrainLogQueue empties it first.
 */
#include <PluginBase/Exception.h>
#include <PluginBase/Log.h>

#include "Misc/FileTestUtil.h"

#include "Support/LogCapture.h"
#include "Support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace ko {
namespace {

using ::testing::HasSubstr;

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream stream(path);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::set<std::string> FileNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Creates or truncates path with a short text, so retention sees an ordinary file.
void Touch(const std::filesystem::path& path)
{
    std::ofstream(path) << "old";
}

TEST(LogTest, CreatesOneFilePerProcessWithThePattern)
{
    test::TempDir dir;
    const auto folder = dir.Path() / "nested" / "folder";
    auto logger = CreateLogger(folder, "AfterEffects", "Glimmerhold");
    logger->info("Initializing plugin, host \"{}\"", "AfterEffects");

    const auto names = FileNames(folder);
    ASSERT_EQ(names.size(), 1u);
    // The name holds product, host, a timestamp to the second and the process id, which is checked
    // against getpid().
    const std::regex name(R"(Glimmerhold_AfterEffects_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_(\d+)\.log)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(*names.begin(), match, name)) << *names.begin();
    EXPECT_EQ(match[1].str(), std::to_string(getpid()));

    // The file must hold exactly this one line, with millisecond time, level, logger name and
    // thread. Reading it right after logging shows the entry was flushed.
    const std::regex line(
        R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[info\] \[Glimmerhold\] \[thread \d+\] Initializing plugin, host "AfterEffects"\n)");
    EXPECT_TRUE(std::regex_match(ReadText(folder / *names.begin()), line)) << "flushed at once, in the pattern";
}

TEST(LogTest, KeepsTheFiveNewestLogsOfTheSameProductAndHost)
{
    test::TempDir dir;
    // Seven old logs plus the new one make eight, and five are kept, so the three oldest of the
    // seven go and the fourth stays.
    for (int i = 1; i <= 7; ++i) {
        Touch(dir.Path() / fmt::format("Glimmerhold_AfterEffects_2020-01-0{}_00-00-00_1.log", i));
    }
    // A different host, a different extension and a file in a subfolder are outside the set and
    // must survive.
    Touch(dir.Path() / "Glimmerhold_PremierePro_2020-01-01_00-00-00_1.log");
    Touch(dir.Path() / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.txt");
    std::filesystem::create_directory(dir.Path() / "sub");
    Touch(dir.Path() / "sub" / "Glimmerhold_AfterEffects_2019-01-01_00-00-00_1.log");

    auto logger = CreateLogger(dir.Path(), "AfterEffects", "Glimmerhold");

    std::set<std::string> kept;
    for (const auto& name : FileNames(dir.Path())) {
        if (name.starts_with("Glimmerhold_AfterEffects_") && name.ends_with(".log")) {
            kept.insert(name);
        }
    }
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_FALSE(kept.contains("Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log"));
    EXPECT_FALSE(kept.contains("Glimmerhold_AfterEffects_2020-01-02_00-00-00_1.log"));
    EXPECT_FALSE(kept.contains("Glimmerhold_AfterEffects_2020-01-03_00-00-00_1.log"));
    EXPECT_TRUE(kept.contains("Glimmerhold_AfterEffects_2020-01-04_00-00-00_1.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Glimmerhold_PremierePro_2020-01-01_00-00-00_1.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "sub" / "Glimmerhold_AfterEffects_2019-01-01_00-00-00_1.log"));
}

TEST(LogTest, RetentionRemovesOnlyFiles)
{
    test::TempDir dir;
    for (int i = 1; i <= 5; ++i) {
        Touch(dir.Path() / fmt::format("Glimmerhold_AfterEffects_2020-01-0{}_00-00-00_1.log", i));
    }
    // Named like the oldest logs, which retention removes first.
    const std::filesystem::path folder = dir.Path() / "Glimmerhold_AfterEffects_2000-01-01_00-00-00_1.log";
    const std::filesystem::path link = dir.Path() / "Glimmerhold_AfterEffects_2000-01-02_00-00-00_1.log";
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(dir.Path() / "Glimmerhold_AfterEffects_2020-01-05_00-00-00_1.log", link);

    // Five real logs plus the new one exceed five by one, so only the oldest real file is removed.
    // The folder and the link are named older still but are passed over.
    auto logger = CreateLogger(dir.Path(), "AfterEffects", "Glimmerhold");

    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Glimmerhold_AfterEffects_2020-01-01_00-00-00_1.log"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Glimmerhold_AfterEffects_2020-01-02_00-00-00_1.log"));
}

TEST(LogTest, UnwritableParentFailsWithFilesystemError)
{
    try {
        // Making the nested folder fails under /proc, so the error comes from create_directories
        // before any file is opened.
        CreateLogger("/proc/glimmerhold/logs", "AfterEffects", "Glimmerhold");
        FAIL();
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("create_directories"));
    }
}

// A folder that exists but takes no file (here one of the kernel's, which refuses root too, as a
// read-only mount does) fails in spdlog's own words, which name the file and the reason.
TEST(LogTest, AFolderThatTakesNoFileFailsWithSpdlogsException)
{
    ASSERT_TRUE(std::filesystem::is_directory("/sys/kernel")) << "the kernel's folders are not mounted at /sys";
    const int refusal = test::NewFileRefusal("/sys/kernel");
    ASSERT_NE(refusal, 0) << "/sys/kernel takes files here";
    try {
        CreateLogger("/sys/kernel", "AfterEffects", "Glimmerhold");
        FAIL();
    } catch (const spdlog::spdlog_ex& e) {
        EXPECT_THAT(e.what(), HasSubstr("Failed opening file /sys/kernel/Glimmerhold_AfterEffects_"));
        // spdlog's text includes the system message for the errno that the probe met.
        EXPECT_THAT(e.what(), HasSubstr(std::generic_category().message(refusal)));
    }
}

TEST(LogTest, EntriesWithoutLoggerWaitAndTheLast64AreReplayed)
{
    test::DrainLogQueue();
    // 70 entries are logged with no logger set; only the last 64, from 06 to 69, are kept and
    // replayed in order.
    for (int i = 0; i < 70; ++i) {
        LogErrorWithCallStack(fmt::format("entry {:02}", i));
    }
    test::LogCapture log(true);
    const std::string text = log.Text();

    EXPECT_EQ(text.find("entry 05"), std::string::npos);
    const auto first = text.find("[error] entry 06\nCall stack:\n");
    const auto last = text.find("[error] entry 69\nCall stack:\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(first, last);
}

TEST(LogTest, EntriesAfterTheOwnerReleasedTheLoggerQueueAgain)
{
    test::DrainLogQueue();
    auto released = std::make_shared<spdlog::logger>("released");
    SetLogger(released);
    // Once the test's pointer is reset, the entry logged next is queued and later replayed, as the
    // capture shows.
    released.reset();
    LogErrorWithCallStack("after release");

    test::LogCapture log(true);
    EXPECT_THAT(log.Text(), HasSubstr("[error] after release\nCall stack:\n"));
}

} // namespace
} // namespace ko
