/*
 * Tests Exception's what() text, the KO_THROW and KO_FAIL macros that fill in the throw site, and
 * the compile-time QualifiedFunctionName trimming. It also checks the error entry with call stack
 * written when an Exception is built. LogCurrentException logs the exception being handled,
 * skipping a ko::Exception, which has already logged itself. Log output is captured through
 * test::LogCapture.
 */
#include <PluginBase/Exception.h>

#include "Support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace ko {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string TextOf(const char* file, int line, const char* function, int code, std::string_view message)
{
    // Returns the text of a fresh Exception so each case compares the whole message.
    return Exception(file, line, function, code, message).what();
}

TEST(ExceptionTest, TextNamesTheThrowSite)
{
    struct Case {
        const char* file;
        int code;
        const char* message;
        const char* expected;
    };
    // The file shows only what follows the last slash or backslash, so "ends/with/" gives an empty
    // name. Known codes print by their PF_ name; 1000 and -7 print as numbers.
    const Case cases[] = {
        {"C:\\src\\Misc\\TextFileLoader.cpp", 512, "Failed to open text file \"a.js\"",
         "TextFileLoader.cpp(42): Throw in function ko::F() with message \"Failed to open text file \"a.js\"\" "
         "and code PF_Err_INTERNAL_STRUCT_DAMAGED"},
        {"/home/src/Render.cpp", 4, "m", "Render.cpp(42): Throw in function ko::F() with message \"m\" and code "
                                         "PF_Err_OUT_OF_MEMORY"},
        {"mixed/dir\\File.h", 0, "", "File.h(42): Throw in function ko::F() with message \"\" and code PF_Err_NONE"},
        {"NoSeparator.cpp", 517, "x", "NoSeparator.cpp(42): Throw in function ko::F() with message \"x\" and code "
                                      "PF_Interrupt_CANCEL"},
        {"ends/with/", 1000, "x", "(42): Throw in function ko::F() with message \"x\" and code 1000"},
        {"a.cpp", -7, "x", "a.cpp(42): Throw in function ko::F() with message \"x\" and code -7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(c.file, 42, "ko::F", c.code, c.message), c.expected) << c.file;
    }
}

TEST(ExceptionTest, KeepsTheCodeThroughCopiesAndSubclass)
{
    const RenderException original("f.cpp", 1, "ko::G", 512, "gpu");
    // Copying into the base keeps the code 512 and the text, and the throw below is caught as
    // Exception.
    const Exception copy = original;
    EXPECT_EQ(copy.mCode, 512);
    EXPECT_STREQ(copy.what(), original.what());
    EXPECT_THROW(throw original, Exception);
}

TEST(ExceptionTest, ThrowMacroNamesTheQualifiedFunction)
{
    struct Thrower {
        // The message is formatted from its {} placeholder ("value {}" with 3 gives "value 3"),
        // and 513 prints as PF_Err_INVALID_INDEX.
        static void Throw(int value) { KO_THROW(513, "value {}", value); }
    };
    try {
        Thrower::Throw(3);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.mCode, 513);
        EXPECT_THAT(e.what(), HasSubstr("ExceptionTests.cpp("));
        EXPECT_THAT(e.what(), HasSubstr("Throw in function "));
        EXPECT_THAT(e.what(), HasSubstr("Thrower::Throw() with message \"value 3\" and code PF_Err_INVALID_INDEX"));
    }
}

void ThrowFromUnnamedNamespace()
{
    // KO_FAIL throws with PF_Err_INTERNAL_STRUCT_DAMAGED.
    KO_FAIL("x");
}

TEST(ExceptionTest, UnnamedNamespacesReadTheSameOnEveryCompiler)
{
    EXPECT_THAT([] { ThrowFromUnnamedNamespace(); },
                ::testing::ThrowsMessage<Exception>(
                    HasSubstr("Throw in function ko::`anonymous-namespace'::ThrowFromUnnamedNamespace() with")));
}

TEST(ExceptionTest, QualifiedFunctionNameDropsReturnTypeAndParameters)
{
    using detail::QualifiedFunctionName;
    // Being constexpr, the trimming drops the return type, parameters, trailing const and a "[with
    // ...]" suffix, keeping operator() and constructor names whole.
    static_assert(QualifiedFunctionName("void ko::TextFileLoader::Load(const std::filesystem::path&) const") ==
                  "ko::TextFileLoader::Load");
    // A return type with spaces and a parameter with its own parentheses still yield "ko::F".
    static_assert(QualifiedFunctionName("std::vector<int, std::allocator<int> > ko::F(int (*)(int))") == "ko::F");
    static_assert(QualifiedFunctionName("T ko::Get(T) [with T = int]") == "ko::Get");
    static_assert(QualifiedFunctionName("void ko::A::operator()(int)") == "ko::A::operator()");
    static_assert(QualifiedFunctionName("ko::A::A(int)") == "ko::A::A");
    SUCCEED();
}

TEST(ExceptionTest, BuildingOneWritesAnErrorEntryWithCallStack)
{
    // The entry is written when the exception is built, even though it is caught and ignored.
    test::LogCapture log;
    try {
        KO_FAIL("caught and ignored");
    } catch (const Exception&) {
    }
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr("[error]"));
    EXPECT_THAT(text, HasSubstr("with message \"caught and ignored\" and code PF_Err_INTERNAL_STRUCT_DAMAGED\n"
                                "Call stack:\n"));
}

TEST(LogCurrentExceptionTest, LogsWhatIsBeingHandled)
{
    test::LogCapture log;

    // Outside any handler there is nothing to log.
    LogCurrentException(false);
    EXPECT_EQ(log.Text(), "") << "outside any handler";

    try {
        throw RenderException("f.cpp", 1, "ko::F", 512, "x");
    } catch (...) {
        log.Clear();
        LogCurrentException(false);
        EXPECT_EQ(log.Text(), "") << "a ko::Exception logged itself already";
    }

    try {
        throw std::runtime_error("standard failure");
    } catch (...) {
        LogCurrentException(false);
    }
    EXPECT_THAT(log.Text(), HasSubstr("[error] standard failure\nCall stack:\n"));

    log.Clear();
    try {
        // A thrown int is logged as a code: 517 prints as PF_Interrupt_CANCEL.
        throw 517;
    } catch (...) {
        LogCurrentException(false);
    }
    EXPECT_THAT(log.Text(), HasSubstr("Unexpected exception with code PF_Interrupt_CANCEL\n"));

    log.Clear();
    static int object;
    try {
        throw &object;
    } catch (...) {
        LogCurrentException(true);
    }
    EXPECT_THAT(log.Text(), HasSubstr("Unexpected exception (unknown type)\n"));
}

// Kept out of line so its frame, and its name, appear in a trace taken at the throw.
[[gnu::noinline]] void ThrowFromDeepInside()
{
    throw std::logic_error("deep");
}

TEST(LogCurrentExceptionTest, ThrowTraceShowsTheThrowPoint)
{
    test::LogCapture log;
    try {
        RecordThrowTraces([] { ThrowFromDeepInside(); });
    } catch (...) {
        // A trace recorded by RecordThrowTraces, logged with true, shows the throw point.
        LogCurrentException(true);
    }
    EXPECT_THAT(log.Text(), HasSubstr("ThrowFromDeepInside"));

    log.Clear();
    try {
        RecordThrowTraces([] { ThrowFromDeepInside(); });
    } catch (...) {
        // With false, the stack is taken in the handler, after ThrowFromDeepInside has unwound.
        LogCurrentException(false);
    }
    EXPECT_THAT(log.Text(), Not(HasSubstr("ThrowFromDeepInside"))) << "a stack captured in the handler";
}

} // namespace
} // namespace ko
