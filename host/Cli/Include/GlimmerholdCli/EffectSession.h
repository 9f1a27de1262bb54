#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::cli {

// One effect instance in the host stand-in, through the commands a host sends for one layer: the
// module loaded, GLOBAL_SETUP and PARAMS_SETUP on construction, SEQUENCE_SETUP when asked, and the
// set-downs of what was set up at the end. The host's project has the instance's layer in a
// composition, which the effect asks about as it renders. Every failure of a command throws
// HostError with the host's message, in the words ReadableEffectMessage leaves of it.
class EffectSession {
public:
    explicit EffectSession(const std::filesystem::path& module);
    // The same over a module already loaded or linked into the program.
    explicit EffectSession(Module module);
    // Sets down what Close did not.
    ~EffectSession();
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

    EffectHost& Host() { return *mHost; }
    AegpHost& Aegp() { return *mAegp; }
    // Puts the effect on a layer of that name in a composition of the layer's size.
    void PlaceOnLayer(const std::string& name, A_long width, A_long height);
    // The composition of the effect's layer takes a new size, as when the user changes it between
    // two frames. Needs PlaceOnLayer first.
    void ResizeComposition(A_long width, A_long height);
    // The parameters the effect defined at PARAMS_SETUP.
    const ParameterTable& Parameters() const { return *mParameters; }

    void SetUpSequence();
    // Sends UPDATE_PARAMS_UI: the effect hides, shows, disables and enables parameters for the values
    // as they now stand, as it does for a host's panel. Needs PlaceOnLayer and SetUpSequence first.
    void UpdateParamsUI();
    // How the panel shows each parameter as the latest UI update left it.
    PanelStates Panel();
    // Throws HostError for the result of a command that failed, named in the message.
    void Check(PF_Err result, std::string_view name) const;
    // SEQUENCE_SETDOWN when the sequence is set up, then GLOBAL_SETDOWN, then the host's books.
    // Answers what went wrong instead of throwing: each set-down that failed, with the host's
    // message, and each finding of the host's books ("Host: ..."): a handle, suite, check-out or host
    // object left behind, or a misuse. Empty when all is well.
    std::vector<std::string> Close();

private:
    // GLOBAL_SETUP; its failure on the per-user folder says how to choose another.
    void SetUpGlobally();
    void Send(PF_Cmd cmd, std::string_view name);
    // The set-downs of what is set up, their failures ignored: the program is failing already.
    void SetDownQuietly();
    // The set-down cmd of what flag says is set up; a failure is added to problems and answers false.
    bool SetDown(bool& flag, PF_Cmd cmd, std::string_view name, std::vector<std::string>& problems);
    std::string Failure(std::string_view name, PF_Err result) const;

    std::unique_ptr<EffectHost> mHost;
    std::unique_ptr<AegpHost> mAegp;
    std::optional<ParameterTable> mParameters;
    Comp* mComp = nullptr;
    bool mGlobal = false;
    bool mSequence = false;
};

} // namespace host::cli
