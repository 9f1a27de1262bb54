#pragma once

#include "Effect/Module/ValidationLog.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDir.h"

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

    // The errors the layer reported since the last call, one message each, of every instance's log.
    std::vector<std::string> TakeErrors() { return mLog.TakeErrors(); }
    // The layer has announced itself, with the settings given here, on the instance whose log was
    // taken last.
    bool Started() const { return mLog.Started(); }

private:
    ModuleValidation();

    ko::test::TempDir mFolder;
    std::filesystem::path mLogPath = mFolder.Path() / "validation.log";
    std::filesystem::path mSettings = mFolder.Path() / "vk_layer_settings.txt";
    ValidationLog mLog{mLogPath};
    ko::test::ScopedEnv mLayers;
    ko::test::ScopedEnv mSettingsPath;
};

} // namespace glimmerhold::test
