/*
 * Loads the built module with RTLD_NOW, so any unresolved symbol fails at dlopen, then looks up
 * each of the three version functions by name and expects 1, 0 and 0 from them.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(ModuleTest, VersionExportsAnswerOneZeroZero)
{
    void* module = dlopen(GLIMMERHOLD_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using VersionFunction = int (*)();
    const struct {
        const char* name;
        int value;
    } exports[] = {{"koGetMajorVersion", 1}, {"koGetMinorVersion", 0}, {"koGetBugVersion", 0}};
    for (const auto& expected : exports) {
        auto function = reinterpret_cast<VersionFunction>(dlsym(module, expected.name));
        ASSERT_NE(function, nullptr) << expected.name;
        EXPECT_EQ(function(), expected.value) << expected.name;
    }
    dlclose(module);
}

} // namespace
