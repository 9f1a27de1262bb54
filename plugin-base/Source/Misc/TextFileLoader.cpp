/*
 * Serves text files from an in-memory table keyed by the UTF-8 form of their path. The table is
 * filled with the embedded files at construction and can be extended through AddFile, which
 * replaces any text already stored for the same path.
 */
#include <PluginBase/Misc/TextFileLoader.h>

#include <PluginBase/Exception.h>

#include "PathUtf8.h"

namespace ko {
namespace {

class EmbeddedTextFileInfo final : public TextFileInfo {
public:
    explicit EmbeddedTextFileInfo(std::string_view text)
        : mText(text)
    {
    }

    std::string_view GetText() const override { return mText; }

private:
    std::string_view mText;
};

} // namespace

TextFileLoader::TextFileLoader()
{
    RegisterEmbeddedTextFiles(*this);
}

void TextFileLoader::AddFile(const std::filesystem::path& path, std::string_view text)
{
    mFiles.insert_or_assign(PathToUtf8(path), text);
}

OwningPtr<TextFileInfo> TextFileLoader::Load(const std::filesystem::path& path) const
{
    const std::string key = PathToUtf8(path);
    const auto found = mFiles.find(key);
    if (found == mFiles.end()) {
        KO_FAIL("Failed to open text file \"{}\"", key);
    }
    // The returned object holds only a view, so the text it points at must outlive it.
    return MakeOwningAs<TextFileInfo, EmbeddedTextFileInfo>(found->second);
}

} // namespace ko
