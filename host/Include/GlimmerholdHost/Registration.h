#pragma once

#include <Host/EffectRecords.h>
#include <Host/Suites.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

class Module;

// A plug-in property list as the host reads it: properties by key, in file order.
class PiPL {
public:
    struct Property {
        uint32_t mKey = 0;
        uint32_t mLength = 0;       // what the length field says
        std::vector<uint8_t> mData; // the data up to the next property, padding included
    };

    // Throws std::runtime_error for a list that is not in the host's layout.
    static PiPL Parse(std::span<const uint8_t> bytes);

    const std::vector<Property>& Properties() const { return mProperties; }
    // Throws std::runtime_error when the list has no such property.
    const Property& Get(uint32_t key) const;
    // A length-prefixed text property.
    std::string Text(uint32_t key) const;
    // A 32-bit word property.
    uint32_t Word(uint32_t key) const;

private:
    std::vector<Property> mProperties;
};

// The bytes of a module file's property list section, read from the file without loading it.
// Throws std::runtime_error naming the file when it is no 64-bit ELF file or has no such section.
std::vector<uint8_t> ReadPiPLSection(const std::filesystem::path& file);

// What the module told the host through PluginDataEntryFunction.
struct Registration {
    std::string mName;
    std::string mMatchName;
    std::string mCategory;
    std::string mEntryPoint;
    A_long mKind = 0;
    A_long mApiVersionMajor = 0;
    A_long mApiVersionMinor = 0;
    A_long mReservedInfo = 0;
    int mCallbacks = 0; // how often the module called back
};

// Calls the module's PluginDataEntryFunction with a recording callback; nothing for a module
// without one.
std::optional<Registration> RegisterModule(const Module& module);

// Where a registration and the property list disagree, one line each.
std::vector<std::string> CompareWithPiPL(const PiPL& pipl, const Registration& registration);
// Where what GLOBAL_SETUP answered and the property list disagree, one line each.
std::vector<std::string> CompareWithPiPL(const PiPL& pipl, const PF_OutData& globalSetup);

// The plug-ins registered with AEGP and their idle hooks.
class AEGPRegistry {
public:
    struct IdleHook {
        AEGP_PluginID mPlugin;
        AEGP_IdleHook mHook;
        AEGP_IdleRefcon mRefcon;
    };

    AEGP_PluginID Register(const std::string& name);
    // False for a plug-in id never handed out.
    bool AddIdleHook(AEGP_PluginID plugin, AEGP_IdleHook hook, AEGP_IdleRefcon refcon);

    const std::map<AEGP_PluginID, std::string>& Plugins() const { return mPlugins; }
    const std::vector<IdleHook>& IdleHooks() const { return mIdleHooks; }

private:
    std::map<AEGP_PluginID, std::string> mPlugins;
    std::vector<IdleHook> mIdleHooks;
};

// The suite tables through which the plug-in registers with AEGP.
const AEGP_UtilitySuite& UtilitySuiteTable();
const AEGP_RegisterSuite& RegisterSuiteTable();

} // namespace host
