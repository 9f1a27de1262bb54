#pragma once

#include <PluginBase/OwningPtr.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ko {

// Per-user data of the plug-in as named JSON sections, one "<name>.json" file per section in the
// per-user folder of the product (which also receives the plug-in logs). Every section is read when
// the store is created and written back when its owning pointer releases it.
class PersistentJsonData {
public:
    struct Section {
        nlohmann::json mData = nlohmann::json::object();
        // Guards mData for the section's users; the store's own load and save do not take it.
        std::mutex mMutex;
    };

    // Loads the store; its deleter saves every section and never throws: a failed save is logged.
    static OwningPtr<PersistentJsonData> Create();

    // Loads every section. A section file that cannot be read (not JSON, a number beyond double
    // range, a folder, a FIFO, a device, a dangling link, unreadable) is skipped with a log entry
    // naming it and left as it is. Throws std::filesystem::filesystem_error when the folder cannot be
    // created (saying how to choose another where the user can) or read.
    PersistentJsonData();

    PersistentJsonData(const PersistentJsonData&) = delete;
    PersistentJsonData& operator=(const PersistentJsonData&) = delete;

    // The per-user folder of the product; computed on every call.
    std::filesystem::path GetDirectory() const;
    static std::filesystem::path Directory();

    // A copy of the data of section name; null when the store has no such section.
    nlohmann::json GetSectionData(const std::string& name);

    // Replaces the sections with those found in the folder, skipping those that cannot be read.
    void LoadSections();

    // Writes every section to its file, or to the file a link there leads to (the link stays); each
    // file is replaced only by complete content, keeping its permission bits, and its owner and group
    // where the process may set them (WriteFileReplacing, which also removes an unfinished file when
    // a signal ends the process). A section that cannot be written, or that the process may not
    // write (a read-only file), keeps what it held and does not keep the others from being written:
    // the first failure is thrown once all have been tried. One whose folder cannot be synced once it
    // is written counts as written; the log says so.
    void SaveSections();

private:
    std::mutex mMutex;
    std::unordered_map<std::string, Section> mSections;
};

} // namespace ko
