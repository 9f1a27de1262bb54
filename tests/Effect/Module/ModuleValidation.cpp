#include "Effect/Module/ModuleValidation.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace glimmerhold::test {
namespace {

constexpr const char* kLayer = "VK_LAYER_KHRONOS_validation";

// Every message of the layer begins a line with its identifier and, in parentheses, its severity and
// kind ("(ERROR / " and the kind); the lines after it, up to the next message, carry its objects.
constexpr const char* kErrorMark = "(ERROR / ";
constexpr const char* kStartMessage = "Khronos Validation Layer Active";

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

ModuleValidation::ModuleValidation()
    : mLayers("VK_INSTANCE_LAYERS", kLayer)
    , mSettingsPath("VK_LAYER_SETTINGS_PATH", WriteSettings(mSettings, mLog).string())
{
}

std::vector<std::string> ModuleValidation::TakeErrors()
{
    const std::string log = ReadLog();
    std::istringstream lines(log.substr(mTaken));
    mTaken = log.size();
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(kErrorMark) != std::string::npos) {
            errors.push_back(line);
        }
    }
    return errors;
}

bool ModuleValidation::Started() const
{
    return ReadLog().find(kStartMessage) != std::string::npos;
}

std::string ModuleValidation::ReadLog() const
{
    std::ifstream file(mLog, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace glimmerhold::test
