#pragma once

#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace glimmerhold::test {

// The validation layer on every Vulkan instance the process makes from the first call on, the
// module's own among them: the module makes its instance itself, without a messenger of the tests,
// so the layer writes what it finds to a file. The layer reads its settings once a process, so the
// settings and the file are the process's.
class ModuleValidation {
public:
    static ModuleValidation& Get();

    ModuleValidation(const ModuleValidation&) = delete;
    ModuleValidation& operator=(const ModuleValidation&) = delete;

    // The errors the layer reported since the last call, one message each.
    std::vector<std::string> TakeErrors();
    // The layer has announced itself on an instance, with the settings given here.
    bool Started() const;

private:
    ModuleValidation();

    std::string ReadLog() const;

    ko::test::TempDir mFolder;
    std::filesystem::path mLog = mFolder.Path() / "validation.log";
    std::filesystem::path mSettings = mFolder.Path() / "vk_layer_settings.txt";
    std::size_t mTaken = 0;
    ko::test::ScopedEnv mLayers;
    ko::test::ScopedEnv mSettingsPath;
};

} // namespace glimmerhold::test
