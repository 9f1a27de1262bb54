#include <GlimmerholdCli/EffectSession.h>

#include <GlimmerholdCli/CliError.h>

#include <fmt/format.h>

#include <utility>

namespace host::cli {

namespace {

Module LoadModule(const std::filesystem::path& file)
{
    try {
        return Module::Load(file);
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
    Send(PF_Cmd_GLOBAL_SETUP, "Global set-up");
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
    if (mSequence) {
        mSequence = false;
        mHost->Send(PF_Cmd_SEQUENCE_SETDOWN);
    }
    if (mGlobal) {
        mGlobal = false;
        mHost->Send(PF_Cmd_GLOBAL_SETDOWN);
    }
    mHost->DiscardSequenceData();
}

void EffectSession::PlaceOnLayer(const std::string& name, A_long width, A_long height)
{
    Project& project = mAegp->GetProject();
    project.PlaceEffect(project.AddLayer(project.AddComp("Composition", width, height), name));
}

void EffectSession::SetUpSequence()
{
    Send(PF_Cmd_SEQUENCE_SETUP, "Sequence set-up");
    mSequence = true;
}

void EffectSession::Check(PF_Err result, std::string_view name) const
{
    if (result != PF_Err_NONE) {
        ThrowFailure(name, result);
    }
}

void EffectSession::Close()
{
    if (mSequence) {
        mSequence = false;
        Send(PF_Cmd_SEQUENCE_SETDOWN, "Sequence set-down");
    }
    if (mGlobal) {
        mGlobal = false;
        Send(PF_Cmd_GLOBAL_SETDOWN, "Global set-down");
    }
}

void EffectSession::Send(PF_Cmd cmd, std::string_view name)
{
    Check(mHost->Send(cmd), name);
}

void EffectSession::ThrowFailure(std::string_view name, PF_Err result) const
{
    const std::string message = mHost->LastMessage();
    if (message.empty()) {
        throw HostError(fmt::format("{} failed with error {}", name, result));
    }
    throw HostError(fmt::format("{} failed: {}", name, message));
}

} // namespace host::cli
