#pragma once

#include <Host/Suites.h>

#include <filesystem>

namespace ko::AEGP {

class Item;
class Suites;

// Footage: owned when made by Suites::NewFootage (disposed of unless added to the project),
// borrowed when it is an item's.
class Footage {
public:
    Footage(Suites& suites, bool owned, AEGP_FootageH handle);
    ~Footage();
    Footage(Footage&& other) noexcept;
    Footage(const Footage&) = delete;
    Footage& operator=(const Footage&) = delete;
    Footage& operator=(Footage&&) = delete;

    AEGP_FootageH GetHandle() const { return mFootageHandle; }

    A_long GetFootageNumFiles();
    // The file of frame frameNum; empty for footage that is not a file.
    std::filesystem::path GetFootagePath(A_long frameNum, A_long fileIndex);

private:
    friend class Item;

    Suites& mSuites;
    A_long mOwnership;
    AEGP_FootageH mFootageHandle;
};

} // namespace ko::AEGP
