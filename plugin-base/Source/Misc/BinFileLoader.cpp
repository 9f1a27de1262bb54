/*
 * Serves file contents from two in-memory tables keyed by UTF-8 path. The constructor fills them
 * through RegisterEmbeddedBinFiles, and AddFile adds or replaces entries in the second table. Load
 * returns a record that points at the stored bytes instead of holding its own.
 */
#include <PluginBase/Misc/BinFileLoader.h>

#include <PluginBase/Exception.h>

#include "PathUtf8.h"

#include <algorithm>

namespace ko {
namespace {

class EmbeddedBinFileInfo final : public BinFileInfo {
public:
    EmbeddedBinFileInfo(const void* data, int size)
        : mData(data)
        , mSize(size)
    {
    }

    const void* GetData() const override { return mData; }
    int GetSize() const override { return mSize; }

private:
    const void* mData;
    int mSize;
};

// Backslashes become slashes, so that "a\b.bin" and "a/b.bin" find the same entry.
std::string KeyOf(const std::string& utf8Path)
{
    std::string key = utf8Path;
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

} // namespace

BinFileLoader::BinFileLoader()
{
    RegisterEmbeddedBinFiles(*this);
}

void BinFileLoader::AddFile(const std::filesystem::path& path, const void* data, int size)
{
    mTables[1].insert_or_assign(KeyOf(PathToUtf8(path)), std::pair(data, size));
}

OwningPtr<BinFileInfo> BinFileLoader::Load(const std::filesystem::path& path, bool fromSecondTable) const
{
    const std::string utf8Path = PathToUtf8(path);
    // Files added through AddFile are found only with fromSecondTable set.
    const FileTable& table = mTables[fromSecondTable ? 1 : 0];
    const auto found = table.find(KeyOf(utf8Path));
    if (found == table.end()) {
        KO_FAIL("Failed to open file \"{}\"", utf8Path);
    }
    const auto [data, size] = found->second;
    return MakeOwningAs<BinFileInfo, EmbeddedBinFileInfo>(data, size);
}

} // namespace ko
