#pragma once

#include <PluginBase/OwningPtr.h>

#include <array>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>

namespace ko {

// A binary file compiled into the library. The data is the library's constant data, so an info
// may outlive the registry that made it but not the library.
class BinFileInfo {
public:
    virtual ~BinFileInfo() = default;
    virtual const void* GetData() const = 0;
    virtual int GetSize() const = 0;
};

// Registry of the binary files compiled into the library, keyed by their relative path in UTF-8
// with '/' as separator; a '\\' in a path given to AddFile or Load counts as '/'. Complete once
// constructed; read without locks afterwards.
class BinFileLoader {
public:
    // Runs RegisterEmbeddedBinFiles.
    BinFileLoader();

    // Registers into the second table; a key added twice keeps the later data.
    void AddFile(const std::filesystem::path& path, const void* data, int size);

    // Looks the path up in the second table, or in the first one. Throws ko::Exception (512) for a
    // path that is not registered there.
    OwningPtr<BinFileInfo> Load(const std::filesystem::path& path, bool fromSecondTable) const;

private:
    using FileTable = std::unordered_map<std::string, std::pair<const void*, int>>;

    // The first table is filled by no registration routine in this plug-in and stays empty.
    std::array<FileTable, 2> mTables;
};

} // namespace ko

// Registers the plug-in's embedded binary files; generated from the plug-in's file list at build time.
void RegisterEmbeddedBinFiles(ko::BinFileLoader& loader);
