/*
 * Loads the dark logo from the embedded files on first request and keeps the decoded image for
 * later calls. One mutex guards both the logo index and the cached image. A logo index of -1
 * disables the logo, so GetLogo returns null and the size getters return zero.
 */
#include <PluginBase/Parameters/Custom/ContentProvider.h>

#include <PluginBase/ImageInfo.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/ImageFiles.h>

namespace ko::ui {
namespace {

// The logo drawn on the panel's dark background.
constexpr const char* kDarkLogoPath = "Assets/LogoDark.png";

} // namespace

EmbeddedContentProvider::EmbeddedContentProvider(BinFileLoader& files)
    : mFiles(files)
{
}

EmbeddedContentProvider::~EmbeddedContentProvider() = default;

void EmbeddedContentProvider::SetLogoIndex(int32_t position)
{
    std::lock_guard lock(mLogoMutex);
    mLogoIndex = position;
}

int32_t EmbeddedContentProvider::GetLogoWidth()
{
    const ImageInfo* logo = GetLogo();
    return logo ? logo->mWidth : 0;
}

int32_t EmbeddedContentProvider::GetLogoHeight()
{
    const ImageInfo* logo = GetLogo();
    return logo ? logo->mHeight : 0;
}

const ImageInfo* EmbeddedContentProvider::GetLogo()
{
    std::lock_guard lock(mLogoMutex);
    // Disabled is checked before loading, so the file is never read while the index is -1.
    if (mLogoIndex == -1) {
        return nullptr;
    }
    if (!mLogo) {
        const OwningPtr<BinFileInfo> file = mFiles.Load(kDarkLogoPath, true);
        // The decoded image is cached even if the index later becomes -1, and is returned again
        // once it is re-enabled.
        mLogo = LoadPNGFromMemory(file->GetData(), file->GetSize());
    }
    return mLogo.get();
}

} // namespace ko::ui
