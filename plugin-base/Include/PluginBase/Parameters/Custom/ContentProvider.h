#pragma once

#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <mutex>

namespace ko {
class BinFileLoader;
struct ImageInfo;
} // namespace ko

namespace ko::ui {

// Serves the images that image controls show.
class ContentProvider {
public:
    virtual ~ContentProvider() = default;

    // Marks the parameter at position as the one that shows the logo.
    virtual void SetLogoIndex(int32_t position) = 0;
    // Size in pixels of the logo for dark backgrounds; 0 while no logo parameter is set.
    virtual int32_t GetLogoWidth() = 0;
    virtual int32_t GetLogoHeight() = 0;
};

// Serves the images embedded in the library.
class EmbeddedContentProvider : public ContentProvider {
public:
    // files must outlive the provider.
    explicit EmbeddedContentProvider(BinFileLoader& files);
    ~EmbeddedContentProvider() override;

    void SetLogoIndex(int32_t position) override;
    int32_t GetLogoWidth() override;
    int32_t GetLogoHeight() override;

private:
    // The dark-background logo, decoded on first use; null while no logo parameter is set.
    const ImageInfo* GetLogo();

    BinFileLoader& mFiles;
    int32_t mLogoIndex = -1;
    std::mutex mLogoMutex;
    OwningPtr<ImageInfo> mLogo;
};

} // namespace ko::ui
