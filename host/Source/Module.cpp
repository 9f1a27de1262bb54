#include <GlimmerholdHost/Module.h>

#include <GlimmerholdHost/Registration.h>

#include <fmt/format.h>

#include <stdexcept>

#include <dlfcn.h>

namespace host {

Module Module::Load(const std::filesystem::path& file)
{
    std::vector<uint8_t> pipl = ReadPiPLSection(file);
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
