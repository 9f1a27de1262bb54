#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace ko::test {

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names of the entries of folder, links and folders included.
inline std::set<std::string> FileNamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The errno with which folder refuses a new file, 0 when it takes one (which is removed again). The
// kernel's folders under /sys refuse one to root too: EACCES, or EROFS where /sys is mounted
// read-only.
inline int NewFileRefusal(const std::filesystem::path& folder)
{
    const std::filesystem::path probe = folder / "probe";
    const int descriptor = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return errno;
    }
    ::close(descriptor);
    ::unlink(probe.c_str());
    return 0;
}

} // namespace ko::test
