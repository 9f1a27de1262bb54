#pragma once

#include <Host/EffectRecords.h>

#include <filesystem>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace host {

// A module file that cannot be used at all: it is missing, is not a regular file (a folder, a pipe,
// a device) or cannot be read. The message names the file and the reason.
class ModuleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A plug-in module's entry points: from a file loaded with dlopen, or given directly for a plug-in
// linked into the same program.
class Module {
public:
    // Reads the module's property list from the file, then loads that same file: a name without a
    // slash is the file of that name in the working folder, never one the library path finds. Throws
    // ModuleFileError, before anything is opened, when the file cannot be used at all, and
    // std::runtime_error naming the file when it has no property list, cannot be loaded or lacks
    // EffectMain.
    static Module Load(const std::filesystem::path& file);
    static Module FromEntryPoints(PF_CmdEntryFunc effectMain, PF_PluginDataEntryFunc pluginDataEntry = nullptr);

    PF_CmdEntryFunc GetEffectMain() const { return mEffectMain; }
    // Null when the module has none.
    PF_PluginDataEntryFunc GetPluginDataEntry() const { return mPluginDataEntry; }
    // The loaded file; empty for entry points given directly.
    const std::filesystem::path& GetFile() const { return mFile; }
    // The property list read from the file; empty for entry points given directly.
    const std::vector<uint8_t>& GetPiPL() const { return mPiPL; }

private:
    std::shared_ptr<void> mLibrary;
    std::filesystem::path mFile;
    std::vector<uint8_t> mPiPL;
    PF_CmdEntryFunc mEffectMain = nullptr;
    PF_PluginDataEntryFunc mPluginDataEntry = nullptr;
};

} // namespace host
