#include <GlimmerholdCli/EffectSession.h>

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/EffectMessage.h>
#include <GlimmerholdCli/UserFolder.h>

#include <fmt/format.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace host::cli {

namespace {

// A module file that cannot be used is input the user gave, as the other files the command line
// names are; a file the loader refuses is the host's failure.
Module LoadModule(const std::filesystem::path& file)
{
    try {
        return Module::Load(file);
    } catch (const ModuleFileError& error) {
        throw InputError(error.what());
    } catch (const std::exception& error) {
        throw HostError(error.what());
    }
}

} // namespace

EffectSession::EffectSession(const std::filesystem::path& module)
    : EffectSession(LoadModule(module))
{
}

EffectSession::EffectSession(Module module)
{
    try {
        mHost = std::make_unique<EffectHost>(std::move(module));
        mAegp = std::make_unique<AegpHost>(*mHost);
    } catch (const std::exception& error) {
        throw HostError(error.what());
    }
    SetUpGlobally();
    mGlobal = true;
    try {
        Send(PF_Cmd_PARAMS_SETUP, "Parameter set-up");
        mParameters.emplace(mHost->Params().Definitions());
    } catch (...) {
        SetDownQuietly();
        throw;
    }
}

EffectSession::~EffectSession()
{
    SetDownQuietly();
}

void EffectSession::SetDownQuietly()
{
    if (std::exchange(mSequence, false)) {
        mHost->Send(PF_Cmd_SEQUENCE_SETDOWN);
    }
    if (std::exchange(mGlobal, false)) {
        mHost->Send(PF_Cmd_GLOBAL_SETDOWN);
    }
    mHost->DiscardSequenceData();
}

void EffectSession::PlaceOnLayer(const std::string& name, A_long width, A_long height)
{
    Project& project = mAegp->GetProject();
    mComp = &project.AddComp("Composition", width, height);
    project.PlaceEffect(project.AddLayer(*mComp, name));
}

void EffectSession::ResizeComposition(A_long width, A_long height)
{
    if (!mComp) {
        throw std::logic_error("The effect is on no layer in a composition");
    }
    mComp->mItem->mWidth = width;
    mComp->mItem->mHeight = height;
}

void EffectSession::SetUpGlobally()
{
    const PF_Err result = mHost->Send(PF_Cmd_GLOBAL_SETUP);
    if (result == PF_Err_NONE) {
        return;
    }
    // The effect's message names the call that failed in its per-user folder; the user is told what
    // to change.
    if (const std::optional<std::string> problem = PerUserFolderProblem()) {
        throw HostError("Global set-up failed: " + *problem);
    }
    Check(result, "Global set-up");
}

void EffectSession::SetUpSequence()
{
    Send(PF_Cmd_SEQUENCE_SETUP, "Sequence set-up");
    mSequence = true;
}

void EffectSession::UpdateParamsUI()
{
    Check(mHost->SendWithParams(PF_Cmd_UPDATE_PARAMS_UI), "Parameter UI update");
}

PanelStates EffectSession::Panel()
{
    // The effect hides a parameter through its stream, as After Effects has it do, and disables it
    // through its definition.
    const std::vector<EffectStream>& streams = mAegp->GetProject().EffectStreams();
    PanelStates panel;
    for (const Parameter& parameter : mParameters->All()) {
        const auto index = static_cast<std::size_t>(parameter.mIndex);
        panel[parameter.mIndex] = {
            .mHidden = index < streams.size() && (streams[index].mFlags & AEGP_DynStreamFlag_HIDDEN) != 0,
            .mDisabled = (mHost->Params().Value(parameter.mIndex).ui_flags & PF_PUI_DISABLED) != 0,
        };
    }
    return panel;
}

void EffectSession::Check(PF_Err result, std::string_view name) const
{
    if (result != PF_Err_NONE) {
        throw HostError(Failure(name, result));
    }
}

std::vector<std::string> EffectSession::Close()
{
    std::vector<std::string> problems;
    if (!SetDown(mSequence, PF_Cmd_SEQUENCE_SETDOWN, "Sequence set-down", problems)) {
        // A host closing the project gives up the sequence data that the failed set-down left with
        // it: the failure is the problem, the data is no leak of its own.
        mHost->DiscardSequenceData();
    }
    SetDown(mGlobal, PF_Cmd_GLOBAL_SETDOWN, "Global set-down", problems);
    for (const std::string& finding : mHost->Audit()) {
        problems.push_back("Host: " + finding);
    }
    return problems;
}

bool EffectSession::SetDown(bool& flag, PF_Cmd cmd, std::string_view name, std::vector<std::string>& problems)
{
    if (!std::exchange(flag, false)) {
        return true;
    }
    const PF_Err result = mHost->Send(cmd);
    if (result != PF_Err_NONE) {
        problems.push_back(Failure(name, result));
        return false;
    }
    return true;
}

void EffectSession::Send(PF_Cmd cmd, std::string_view name)
{
    Check(mHost->Send(cmd), name);
}

std::string EffectSession::Failure(std::string_view name, PF_Err result) const
{
    const std::string message = mHost->LastMessage();
    if (message.empty()) {
        return fmt::format("{} failed with error {}", name, result);
    }
    return fmt::format("{} failed: {}", name, ReadableEffectMessage(message));
}

} // namespace host::cli
