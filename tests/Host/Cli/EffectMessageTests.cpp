/*
 * Checks that ReadableEffectMessage cuts the framework's frame ("FILE(LINE): Throw in function F
 * with message \"TEXT\" and code N", or "Unexpected exception with message \"TEXT\"") down to
 * TEXT, and passes any other text through unchanged. Thrown feeds it the text of a real KO_FAIL,
 * so the test follows whatever the framework actually produces.
 */
#include <GlimmerholdCli/EffectMessage.h>

#include <PluginBase/Exception.h>

#include <gtest/gtest.h>

#include <string>

namespace host::cli {
namespace {

// The text of a framework exception thrown with message, as the effect hands it to the host.
std::string Thrown(std::string_view message)
{
    try {
        KO_FAIL("{}", message);
    } catch (const ko::Exception& e) {
        return e.what();
    }
    // Reached only if KO_FAIL returns without throwing; the case then compares an empty text.
    return {};
}

TEST(EffectMessageTest, TheFrameworksFrameIsLeftOut)
{
    // Where a frame lacks its closing quote and code, the text after the opening quote is kept
    // whole and "..." is added, even when it holds a quote, as in "cannot make\" and co...". A
    // frame must start the text and have a file and line to be cut.
    const struct {
        std::string message;
        std::string readable;
    } cases[] = {
        {Thrown("Failed to open \"a\" and code"), "Failed to open \"a\" and code"},
        {Thrown("two\nlines"), "two\nlines"},
        {Thrown(""), ""},
        {"Loader.cpp(7): Throw in function ko::`anonymous-namespace'::Load() with message \"gone\" and code -3", "gone"},
        {"Module.cpp(31): Throw in function ko::Module::operator()() with message \"x\" and code 4", "x"},
        // Cut by the host's limit of 255 characters.
        {"Folder.cpp(12): Throw in function ko::Make() with message \"cannot make [/a/lo", "cannot make [/a/lo..."},
        {"Folder.cpp(12): Throw in function ko::Make() with message \"cannot make\" and co", "cannot make\" and co..."},
        {"Unexpected exception with message \"filesystem error: cannot create\"", "filesystem error: cannot create"},
        {"Unexpected exception with message \"std::bad_al", "std::bad_al..."},
        // Not the framework's frames.
        {"Unexpected exception with code PF_Err_OUT_OF_MEMORY", "Unexpected exception with code PF_Err_OUT_OF_MEMORY"},
        {"Unexpected exception", "Unexpected exception"},
        {"The picture is too large", "The picture is too large"},
        {"Failed (see above): Throw in function F() with message \"x\"",
         "Failed (see above): Throw in function F() with message \"x\""},
        {"line one\nFile.cpp(3): Throw in function F() with message \"x\" and code 4",
         "line one\nFile.cpp(3): Throw in function F() with message \"x\" and code 4"},
    };
    for (const auto& c : cases) {
        // The input is streamed so that a failure shows which case broke.
        EXPECT_EQ(ReadableEffectMessage(c.message), c.readable) << c.message;
    }
}

} // namespace
} // namespace host::cli
