/*
 * Serves embedded PNG and JPEG images, decoding each file once and caching it under its path.
 * LoadImage is the single route: under one mutex it looks up the cache, loads the file from the
 * loader, decodes it by extension and stores the result. GetImage returns the dark or light logo
 * only for the parameter index that holds the logo, and the size getters always measure the dark
 * logo. Any failure returns an empty Image and caches nothing, so a later call tries again.
 */
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>

#include <PluginBase/ImageInfo.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/ImageFiles.h>

#include <algorithm>

namespace ko::ui {
namespace {

constexpr const char* kDarkLogoPath = "Assets/LogoDark.png";
constexpr const char* kLightLogoPath = "Assets/LogoLight.png";
// Every embedded image lives in the registry's second table.
constexpr bool kEmbeddedTable = true;

// The UTF-8 path bytes are copied one by one into a plain std::string.
std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string CacheKey(const std::filesystem::path& path)
{
    // Backslashes become slashes, so "Assets\LogoDark.png" and "Assets/LogoDark.png" share one
    // cache entry.
    std::string key = Utf8(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// The extension of the path's file name, dot included, lower-cased byte by byte.
std::string Extension(const std::filesystem::path& path)
{
    std::string extension = Utf8(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        // Only ASCII letters are lowered, which is enough to match ".PNG" or ".JPG"; other bytes,
        // including UTF-8 ones, pass unchanged.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension;
}

Image ToImage(const ImageInfo& image)
{
    return {image.mWidth, image.mHeight, image.mPixels};
}

} // namespace

EmbeddedContentProvider::EmbeddedContentProvider(const BinFileLoader* files)
    : mFiles(files)
{
}

EmbeddedContentProvider::~EmbeddedContentProvider() = default;

Image EmbeddedContentProvider::GetImage(const ParameterCurrentValueGetter& /*getter*/, int32_t index, bool dark)
{
    // An index of -1 means no logo, so nothing matches it, including a request for -1 itself.
    if (mLogoIndex == -1 || index != mLogoIndex) {
        return {};
    }
    return LoadImage(dark ? kDarkLogoPath : kLightLogoPath, kEmbeddedTable);
}

int32_t EmbeddedContentProvider::GetLogoWidth()
{
    // Both sizes come from the dark logo, so a light logo of a different size would not be
    // reflected here.
    return mLogoIndex == -1 ? 0 : LoadImage(kDarkLogoPath, kEmbeddedTable).mWidth;
}

int32_t EmbeddedContentProvider::GetLogoHeight()
{
    return mLogoIndex == -1 ? 0 : LoadImage(kDarkLogoPath, kEmbeddedTable).mHeight;
}

Image EmbeddedContentProvider::LoadImage(const std::filesystem::path& path, bool fromSecondTable)
{
    // The lock covers lookup, load and insert together, so two callers cannot both decode and
    // insert the same key.
    std::lock_guard lock(mMutex);
    std::string key = CacheKey(path);
    if (const auto cached = mCache.find(key); cached != mCache.end()) {
        return ToImage(*cached->second);
    }
    // A missing loader, a missing file or an unknown extension all return an empty Image and cache
    // nothing.
    if (!mFiles) {
        return {};
    }
    const OwningPtr<BinFileInfo> file = mFiles->Load(path, fromSecondTable);
    if (!file) {
        return {};
    }
    const std::string extension = Extension(path);
    OwningPtr<ImageInfo> image;
    if (extension == ".png") {
        image = LoadPNGFromMemory(file->GetData(), file->GetSize());
    } else if (extension == ".jpg" || extension == ".jpeg") {
        image = LoadJPGFromMemory(file->GetData(), file->GetSize());
    } else {
        return {};
    }
    // The result is built before the image is moved into the cache.
    const Image result = ToImage(*image);
    mCache.emplace(std::move(key), std::move(image));
    return result;
}

} // namespace ko::ui
