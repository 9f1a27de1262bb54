/*
 * Tests KO_CHECKED_CAST, which turns a DescriptorRange pointer or reference into a derived class
 * and throws an Exception when the object is of another class or the pointer is null. The message
 * names the argument expression, both classes, the enclosing function and the source file.
 * ThrowCastError builds the same text from a site given to it.
 */
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DescriptorHeap.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::render {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Two sibling subclasses, so a cast can be shown to accept one and refuse the other.
class RangeOfOneKind : public DescriptorRange { };
class RangeOfAnotherKind : public DescriptorRange { };

// The casts sit in named functions so the message has a function, Binder::Bind, to quote.
struct Binder {
    static RangeOfOneKind& Bind(DescriptorRange* range)
    {
        return *KO_CHECKED_CAST(RangeOfOneKind, DescriptorRange, range);
    }
    static RangeOfOneKind& BindReference(DescriptorRange& range)
    {
        return KO_CHECKED_CAST(RangeOfOneKind, DescriptorRange, range);
    }
};

TEST(CheckedCastTest, ConvertsTheImplementation)
{
    RangeOfOneKind range;
    EXPECT_EQ(&Binder::Bind(&range), &range);
    EXPECT_EQ(&Binder::BindReference(range), &range);
}

TEST(CheckedCastTest, AnotherImplementationNamesTheArgumentAndBothClasses)
{
    RangeOfAnotherKind range;
    EXPECT_THAT([&] { Binder::Bind(&range); },
                ThrowsMessage<Exception>(HasSubstr(
                    "Throw in function ko::render::{anonymous}::Binder::Bind() with message \"Failed to convert "
                    "\"range\" of type \"DescriptorRange\" to type \"RangeOfOneKind\".\" and code "
                    "PF_Err_INTERNAL_STRUCT_DAMAGED")));
    EXPECT_THAT([&] { Binder::Bind(&range); }, ThrowsMessage<Exception>(HasSubstr("CheckedCastTests.cpp(")));
}

TEST(CheckedCastTest, NullFailsLikeAnotherImplementation)
{
    EXPECT_THAT([] { Binder::Bind(nullptr); },
                ThrowsMessage<Exception>(HasSubstr(
                    "\"Failed to convert \"range\" of type \"DescriptorRange\" to type \"RangeOfOneKind\".\"")));
}

TEST(CheckedCastTest, ThrowCastErrorUsesTheGivenSite)
{
    // Only the file name of the given path, without "dir/", begins the message.
    EXPECT_THAT([] { ThrowCastError("dir/TextureDX12.cpp", 12, "ko::render::F", "src", "Texture", "TextureDX12"); },
                ThrowsMessage<Exception>(
                    "TextureDX12.cpp(12): Throw in function ko::render::F() with message \"Failed to convert \"src\" "
                    "of type \"Texture\" to type \"TextureDX12\".\" and code PF_Err_INTERNAL_STRUCT_DAMAGED"));
}

} // namespace
} // namespace ko::render
