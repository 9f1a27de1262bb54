#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace ko::test {

// A fresh folder under the system's temporary folder, removed with its content on destruction.
class TempDir {
public:
    TempDir()
    {
        std::random_device random;
        mPath = std::filesystem::temp_directory_path() / ("glimmerhold-test-" + std::to_string(random()));
        std::filesystem::create_directories(mPath);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

} // namespace ko::test
