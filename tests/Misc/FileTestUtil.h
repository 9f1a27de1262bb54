#pragma once

#include <PluginBase/Misc/FileReplacement.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ko::test {

inline void Replace(const std::filesystem::path& path, std::string_view text)
{
    WriteFileReplacing(path, std::as_bytes(std::span(text)));
}

// In a child: runs setUp, replaces the file at path with text and exits with 0 once written, 2 when
// the write failed.
[[noreturn]] inline void ReplaceAndExit(const std::filesystem::path& path, std::string_view text,
                                        const std::function<void()>& setUp)
{
    if (setUp) {
        setUp();
    }
    try {
        Replace(path, text);
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

inline ino_t InodeOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

inline mode_t PermissionsOf(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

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

// The entries of path's folder other than path whose names hold its name: what a replacement of path
// left beside it.
inline std::set<std::string> NamesBeside(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    std::set<std::string> names;
    for (const std::string& entry : FileNamesIn(path.parent_path())) {
        if (entry != name && entry.find(name) != std::string::npos) {
            names.insert(entry);
        }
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

// A group other than the process's own that the process may give a file: any for root, else one the
// user belongs to; nothing when the process belongs to no other.
inline std::optional<gid_t> OtherGroup()
{
    if (::geteuid() == 0) {
        return ::getegid() + 4242;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t group) { return group != ::getegid(); });
    return other == groups.end() ? std::nullopt : std::optional<gid_t>(*other);
}

} // namespace ko::test
