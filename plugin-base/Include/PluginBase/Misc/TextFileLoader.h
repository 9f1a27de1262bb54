#pragma once

#include <PluginBase/OwningPtr.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ko {

// A text file compiled into the library. The view points into the library's constant data, so an
// info may outlive the registry that made it but not the library.
class TextFileInfo {
public:
    virtual ~TextFileInfo() = default;
    virtual std::string_view GetText() const = 0;
};

// Registry of the text files compiled into the library, keyed by their relative path in UTF-8
// exactly as registered (no separator or case folding). Complete once constructed; read without
// locks afterwards.
class TextFileLoader {
public:
    // Runs RegisterEmbeddedTextFiles.
    TextFileLoader();

    // A key registered twice keeps the later text.
    void AddFile(const std::filesystem::path& path, std::string_view text);

    // Throws ko::Exception (512) for a path that is not registered.
    OwningPtr<TextFileInfo> Load(const std::filesystem::path& path) const;

private:
    std::unordered_map<std::string, std::string_view> mFiles;
};

} // namespace ko

// Registers the plug-in's embedded text files; generated from the plug-in's file list at build time.
void RegisterEmbeddedTextFiles(ko::TextFileLoader& loader);
