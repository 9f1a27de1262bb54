#include <GlimmerholdHost/Module.h>

#include <GlimmerholdHost/Registration.h>

#include <PluginBase/Misc/FileKind.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace host {
namespace {

// The file a name stands for as a path: dlopen searches the library path for a name without a slash,
// where the property list is read from the working folder.
std::filesystem::path AsPath(const std::filesystem::path& file)
{
    return file.native().find('/') == std::string::npos ? std::filesystem::path(".") / file : file;
}

// Refuses a file the loader could not use before anything opens it: opening a pipe waits for a
// writer, for ever.
void RequireModuleFile(const std::filesystem::path& file, const std::filesystem::path& path)
{
    const auto refuse = [&](std::string_view reason) {
        return ModuleFileError(fmt::format("Cannot open the plug-in module {}: {}", file.string(), reason));
    };
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) {
        throw refuse(error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw refuse(fmt::format("it is {}", ko::FileKind(status.type())));
    }
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
        throw refuse(std::strerror(errno));
    }
}

} // namespace

Module Module::Load(const std::filesystem::path& file)
{
    const std::filesystem::path path = AsPath(file);
    RequireModuleFile(file, path);
    std::vector<uint8_t> pipl = ReadPiPLSection(path);
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        throw std::runtime_error(fmt::format("Failed to load the plug-in module {}: {}", file.string(), dlerror()));
    }
    Module module;
    module.mLibrary = std::shared_ptr<void>(library, [](void* loaded) { dlclose(loaded); });
    module.mFile = file;
    module.mPiPL = std::move(pipl);
    module.mEffectMain = reinterpret_cast<PF_CmdEntryFunc>(dlsym(library, "EffectMain"));
    module.mPluginDataEntry = reinterpret_cast<PF_PluginDataEntryFunc>(dlsym(library, "PluginDataEntryFunction"));
    if (!module.mEffectMain) {
        throw std::runtime_error(fmt::format("The plug-in module {} does not export EffectMain", file.string()));
    }
    return module;
}

Module Module::FromEntryPoints(PF_CmdEntryFunc effectMain, PF_PluginDataEntryFunc pluginDataEntry)
{
    Module module;
    module.mEffectMain = effectMain;
    module.mPluginDataEntry = pluginDataEntry;
    return module;
}

} // namespace host
