#include "Effect/Module/ValidationLog.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmerhold::test {
namespace {

// Every message of the layer begins a line with its identifier and, in parentheses, its severity and
// kind ("(ERROR / " and the kind); the lines after it, up to the next message, carry its objects.
constexpr std::string_view kErrorMark = "(ERROR / ";
constexpr std::string_view kStartMessage = "Khronos Validation Layer Active";

bool SameFile(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

ValidationLog::ValidationLog(std::filesystem::path path)
    : mPath(std::move(path))
{
}

std::vector<std::string> ValidationLog::TakeErrors()
{
    std::vector<std::string> errors;
    ReadHeld(errors);
    while (TakeUpNamedLog(errors)) {
        ReadHeld(errors);
    }
    return errors;
}

bool ValidationLog::Started() const
{
    return mText.find(kStartMessage) != std::string::npos;
}

void ValidationLog::ReadHeld(std::vector<std::string>& errors)
{
    if (mHeld.Get() < 0) {
        return;
    }
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(mHeld.Get(), buffer, sizeof buffer)) > 0) {
        mText.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t lastLine = mText.rfind('\n');
    if (lastLine != std::string::npos && lastLine >= mScanned) {
        Scan(lastLine + 1, errors);
    }
}

bool ValidationLog::TakeUpNamedLog(std::vector<std::string>& errors)
{
    ko::test::OwnedDescriptor named(::open(mPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (named.Get() < 0 || (mHeld.Get() >= 0 && SameFile(named.Get(), mHeld.Get()))) {
        return false;
    }
    ::unlink(mPath.c_str());
    // The held log has ended: its last line is whole even without a line break.
    Scan(mText.size(), errors);
    mHeld = std::move(named);
    mText.clear();
    mScanned = 0;
    return true;
}

void ValidationLog::Scan(std::size_t end, std::vector<std::string>& errors)
{
    while (mScanned < end) {
        const std::size_t lineEnd = std::min(mText.find('\n', mScanned), end);
        const std::string_view line = std::string_view(mText).substr(mScanned, lineEnd - mScanned);
        if (line.find(kErrorMark) != std::string_view::npos) {
            errors.emplace_back(line);
        }
        mScanned = lineEnd + 1;
    }
}

} // namespace glimmerhold::test
