// The plug-in state blob read back from bytes (a render-state dump holds one), through every reader
// and the dump's JSON form with the effect's packs.
#include "../Support/DescriptionManager.h"
#include "../Support/FuzzCheck.h"

#include "ParametersDescription.h"

#include <PluginBase/PluginState.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <vector>

namespace {

// Runs one reader and swallows its std::exception, so a reader that refuses the blob does not stop
// the readers after it.
template <typename Read>
void Try(Read read)
{
    try {
        read();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const fuzz::LoadedManager effect(GetParametersDescription(), ko::HostApplication::AfterEffects);
    std::optional<ko::PluginState> state;
    try {
        state.emplace(std::vector<unsigned char>(data, data + size));
    } catch (const std::exception&) {
        // A refusal is accepted only for input shorter than the header; a blob at least as long as
        // the header must construct.
        fuzz::Check(size < ko::PluginState::kHeaderSize, "a blob as long as the header was refused");
        return 0;
    }
    // These four are called outside Try, so an exception from any of them is not caught.
    state->GetGlobalTransform();
    state->IsMSAA();
    state->GetTransitionCompletion();
    state->GetCamera();
    // Parts are picked by numeric value, 2 through 6, each read separately.
    for (int part = 2; part <= 6; ++part) {
        Try([&] { state->GetPart(static_cast<ko::PluginState::Part>(part)); });
    }
    Try([&] { state->GetLights(); });
    Try([&] { state->GetPreDraw().dump(); });
    Try([&] { state->GetDraw().dump(); });
    Try([&] { state->UnpackParameters(); });
    // The JSON form uses the effect's packer, loaded once and shared by every run.
    Try([&] { state->ToJson(effect.mManager.GetPacker()).dump(); });
    return 0;
}
