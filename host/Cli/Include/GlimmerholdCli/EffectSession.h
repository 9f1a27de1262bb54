#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <GlimmerholdHost/AegpHost.h>
#include <GlimmerholdHost/EffectHost.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace host::cli {

// One effect instance in the host stand-in, through the commands a host sends for one layer: the
// module loaded, GLOBAL_SETUP and PARAMS_SETUP on construction, SEQUENCE_SETUP when asked, and the
// set-downs of what was set up at the end. The host's project has the instance's layer in a
// composition, which the effect asks about as it renders. Every failure throws HostError with the
// host's message.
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
    // The parameters the effect defined at PARAMS_SETUP.
    const ParameterTable& Parameters() const { return *mParameters; }

    void SetUpSequence();
    // Throws HostError for the result of a command that failed, named in the message.
    void Check(PF_Err result, std::string_view name) const;
    // SEQUENCE_SETDOWN when the sequence is set up, then GLOBAL_SETDOWN.
    void Close();

private:
    void Send(PF_Cmd cmd, std::string_view name);
    // The set-downs of what is set up, their failures ignored: the program is failing already.
    void SetDownQuietly();
    [[noreturn]] void ThrowFailure(std::string_view name, PF_Err result) const;

    std::unique_ptr<EffectHost> mHost;
    std::unique_ptr<AegpHost> mAegp;
    std::optional<ParameterTable> mParameters;
    bool mGlobal = false;
    bool mSequence = false;
};

} // namespace host::cli
