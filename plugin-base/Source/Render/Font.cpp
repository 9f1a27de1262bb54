/*
 * Owns the FreeType library handle: the constructor initialises it and Cleanup, also run by the
 * destructor, releases it at most once. Every FreeType call goes through KO_CHECK_FREETYPE, which
 * throws with FreeType's error text, looked up in a table built from FreeType's own error header.
 */
#include <PluginBase/Render/Font.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostCall.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <exception>
#include <string>

namespace ko::render {
namespace {

struct FreeTypeError {
    int mCode;
    const char* mText;
};

// FreeType's own descriptions, which its builds do not always carry.
#undef FTERRORS_H_
// FT_ERRORS_H expands each error through FT_ERRORDEF between the start and end markers, so these
// definitions turn it into a braced list of code and text pairs closed by a {0, nullptr} entry.
// The #undef lets the header expand again even if it was included earlier.
#define FT_ERRORDEF(code, value, text) {value, text},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST                                                                                              \
    {                                                                                                                  \
        0, nullptr                                                                                                     \
    }                                                                                                                  \
    }                                                                                                                  \
    ;
constexpr FreeTypeError kFreeTypeErrors[] =
#include FT_ERRORS_H

    std::string GetFreeTypeErrorText(FT_Error error)
{
    // The closing entry has no text and is skipped; a code missing from the table falls back to
    // its decimal number.
    for (const FreeTypeError& entry : kFreeTypeErrors) {
        if (entry.mText && entry.mCode == error) {
            return entry.mText;
        }
    }
    return std::to_string(error);
}

} // namespace
} // namespace ko::render

// The do/while wrapper makes the macro a single statement, and #call puts the failing call's
// source text into the message.
#define KO_CHECK_FREETYPE(call)                                                                                        \
    do {                                                                                                               \
        if (const FT_Error koFreeTypeError = (call); koFreeTypeError != 0) {                                           \
            KO_FAIL("Failed to call free type function with error {}: {}",                                             \
                    ::ko::render::GetFreeTypeErrorText(koFreeTypeError), #call);                                       \
        }                                                                                                              \
    } while (false)

namespace ko::render {

FontManager::FontManager()
{
    KO_CHECK_FREETYPE(FT_Init_FreeType(&mLibrary));
}

FontManager::~FontManager()
{
    // An exception leaving a destructor would terminate the program, so failures are reported to
    // the host instead.
    try {
        Cleanup();
    } catch (const std::exception& e) {
        ReportErrorToHost(e.what());
    } catch (...) {
        ReportErrorToHost("Unexpected exception");
    }
}

void FontManager::Cleanup()
{
    if (!mLibrary) {
        return;
    }
    // Forgotten even when FreeType reports an error, so that it is never released twice.
    struct Forget {
        FT_Library& mLibrary;
        ~Forget() { mLibrary = nullptr; }
    } forget{mLibrary};
    KO_CHECK_FREETYPE(FT_Done_FreeType(mLibrary));
}

} // namespace ko::render
