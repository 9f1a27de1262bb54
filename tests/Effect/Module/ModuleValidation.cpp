/*
 * Sets up Vulkan validation once per process. The first Get writes a layer settings file into a
 * temporary folder, then sets environment variables that enable the validation layer and point it
 * at that file.
 */
#include "Effect/Module/ModuleValidation.h"

#include <fstream>

namespace glimmerhold::test {
namespace {

constexpr const char* kLayer = "VK_LAYER_KHRONOS_validation";

std::filesystem::path WriteSettings(const std::filesystem::path& settings, const std::filesystem::path& log)
{
    // Information as well as errors, for the message that announces the layer.
    std::ofstream(settings) << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                            << "khronos_validation.report_flags = error,info\n"
                            << "khronos_validation.log_filename = " << log.string() << "\n";
    return settings;
}

} // namespace

ModuleValidation& ModuleValidation::Get()
{
    static ModuleValidation validation;
    return validation;
}

// Members initialise in declaration order, so the folder and both paths exist before the settings
// file is written here.
ModuleValidation::ModuleValidation()
    : mLayers("VK_INSTANCE_LAYERS", kLayer)
    , mSettingsPath("VK_LAYER_SETTINGS_PATH", WriteSettings(mSettings, mLogPath).string())
{
}

} // namespace glimmerhold::test
