#pragma once

#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <istream>

namespace host {

// A file opened for reading as its path names it, a device, FIFO or terminal included, and closed
// with its owner. What it is comes from the opened file, not from the name, so that a link,
// /dev/stdin or /proc/self/fd/0 is what it leads to.
class InputFile {
public:
    // Throws std::system_error with the error of opening (std::errc::no_such_file_or_directory for
    // a path that leads nowhere).
    explicit InputFile(const std::filesystem::path& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsFolder() const { return mFolder; }
    // A terminal, from which a read waits for what is typed.
    bool IsTerminal() const { return mTerminal; }
    std::istream& Stream() { return mStream; }

private:
    __gnu_cxx::stdio_filebuf<char> mBuffer;
    std::istream mStream;
    bool mFolder = false;
    bool mTerminal = false;
};

} // namespace host
