/*
 * Checks that GetUserDataFolder follows the XDG rule. An absolute XDG_CONFIG_HOME is used as it
 * is, while an unset, empty or relative one falls back to HOME plus ".config". Without an absolute
 * HOME it throws an Exception with kErrInternalStructDamaged and a fixed message.
 */
#include "Platform/UserFolder.h"

#include <PluginBase/Exception.h>

#include "Support/ScopedEnv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ko::platform {
namespace {

using ::testing::HasSubstr;

TEST(UserFolderTest, FollowsTheXdgConfigurationFolder)
{
    const struct {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        const char* expected; // null: no folder
    } cases[] = {
        {"/config/home", "/home/user", "/config/home"},
        {std::nullopt, "/home/user", "/home/user/.config"},
        {"", "/home/user", "/home/user/.config"},
        {"relative/config", "/home/user", "/home/user/.config"},
        {std::nullopt, std::nullopt, nullptr},
        {std::nullopt, "relative/home", nullptr},
    };
    for (const auto& c : cases) {
        // Both guards live for one iteration only, so each case sets the two variables afresh.
        test::ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        test::ScopedEnv home("HOME", c.home);
        const std::string label = c.configHome.value_or("(unset)") + ", " + c.home.value_or("(unset)");
        if (c.expected) {
            EXPECT_EQ(GetUserDataFolder(), std::filesystem::path(c.expected)) << label;
        } else {
            try {
                // Reaching ADD_FAILURE means a folder came back where none should.
                GetUserDataFolder();
                ADD_FAILURE() << label;
            } catch (const Exception& e) {
                EXPECT_EQ(e.mCode, kErrInternalStructDamaged);
                EXPECT_THAT(e.what(), HasSubstr("Failed to get the user configuration directory")) << label;
            }
        }
    }
}

} // namespace
} // namespace ko::platform
