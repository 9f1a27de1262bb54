#pragma once

struct FT_LibraryRec_;

namespace ko::render {

// The FreeType library of one device.
class FontManager {
public:
    // Throws when FreeType cannot be initialised.
    FontManager();
    // Releases the library; failures go to the host's error message, never out.
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Releases the library once; throws when FreeType reports an error.
    void Cleanup();

    FT_LibraryRec_* mLibrary = nullptr;
};

} // namespace ko::render
