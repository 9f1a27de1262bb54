#include <PluginBase/Render/Font.h>

#include <gtest/gtest.h>

namespace ko::render {
namespace {

TEST(FontManagerTest, OwnsOneFreeTypeLibrary)
{
    FontManager manager;
    EXPECT_NE(manager.mLibrary, nullptr);
    manager.Cleanup();
    EXPECT_EQ(manager.mLibrary, nullptr);
    // Released once only: a second clean-up, and the destructor's, do nothing.
    EXPECT_NO_THROW(manager.Cleanup());
}

} // namespace
} // namespace ko::render
