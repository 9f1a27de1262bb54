#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>
#include <PluginBase/Parameters/Custom/GraphicsTypes.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ko {
class BinFileLoader;
class ParameterCurrentValueGetter;
struct ImageInfo;
} // namespace ko

namespace ko::ui {

// Serves the product logo of the VersionInfo parameter from the images compiled into the library,
// each decoded once and kept for the life of the provider. Safe to call from several threads.
class EmbeddedContentProvider : public ContentProvider {
public:
    // files is not owned and may be null (then there are no images).
    explicit EmbeddedContentProvider(const BinFileLoader* files);
    ~EmbeddedContentProvider() override;

    // The logo for dark or light backgrounds at the logo parameter's index; the empty image at
    // every other index. getter is not used.
    Image GetImage(const ParameterCurrentValueGetter& getter, int32_t index, bool dark) override;

    // Marks the parameter at position as the one that shows the logo (-1: none). Set while the
    // descriptions load, before any image is asked for.
    void SetLogoIndex(int32_t position) { mLogoIndex = position; }
    int32_t GetLogoIndex() const { return mLogoIndex; }

    // Size of the dark-background logo; 0 while no logo parameter is set.
    int32_t GetLogoWidth();
    int32_t GetLogoHeight();

    // The embedded image at path, decoded on first use ('\\' counts as '/'). PNG and JPEG files are
    // decoded; any other extension, or no file registry, gives the empty image. A path the registry
    // does not hold and a decoding failure throw ko::Exception and cache nothing.
    Image LoadImage(const std::filesystem::path& path, bool fromSecondTable);

private:
    const BinFileLoader* mFiles;
    int32_t mLogoIndex = -1;
    std::mutex mMutex;
    // Decoded images by path in UTF-8 with '/' separators; entries are never removed.
    std::unordered_map<std::string, OwningPtr<ImageInfo>> mCache;
};

} // namespace ko::ui
