#pragma once

#include <PluginBase/AE/HostSuitesAE.h>

#include <Host/Suites.h>

#include <filesystem>
#include <string>

namespace ko::AEGP {

class Effect;
class Footage;
class Project;

// The entry to the host's project model for one host call: the plug-in's AEGP id, the call's effect
// reference and a cache of the suites the wrappers acquire. Made inside a host call and destroyed
// before it returns; every wrapper it makes refers to it and must not outlive it.
class Suites {
public:
    // Reads the current call's effect reference and basic suite, and the AEGP id of the call's plug-in
    // object; throws the plain integer 516 when the call carries no basic suite.
    Suites();
    // The same for a caller that knows the plug-in's AEGP id.
    explicit Suites(AEGP_PluginID pluginId);
    Suites(const Suites&) = delete;
    Suites& operator=(const Suites&) = delete;

    HostSuites& GetSuites() { return mSuites; }
    AEGP_PluginID GetPluginId() const { return mPluginId; }
    PF_ProgPtr GetEffectRef() const { return mEffectRef; }

    Effect GetEffect();
    A_Time ConvertEffectToCompTime(A_long whatTime, A_u_long timeScale);
    Project GetProjectByIndex(A_long index);
    // Owned footage of the file at path, disposed of unless added to the project.
    Footage NewFootage(const std::filesystem::path& path, const AEGP_FootageLayerKey* layerInfo,
                       const AEGP_FileSequenceImportOptions* sequenceOptions, AEGP_InterpretationStyle interpStyle);

    // Runs an ExtendScript program and answers the text of its last value. A failing script throws
    // with the host's code, and with the engine's error text when it gives one.
    std::string ExecuteScript(const std::string& script);
    bool IsScriptingAvailable();
    void StartUndoGroup(const std::string& name);
    void EndUndoGroup();

private:
    AEGP_PluginID mPluginId;
    PF_ProgPtr mEffectRef;
    HostSuites mSuites;
};

} // namespace ko::AEGP
