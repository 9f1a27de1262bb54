// The arbitrary-data handlers of the custom types as the host reaches them: UNFLATTEN of a project's
// flat bytes and SCAN of pasted text, through the host stand-in's handle suite, which moves every
// unlocked handle and keeps books of each. The first byte picks the type and the request. A value
// that is read prints text that scans back to the same text, and no handle is left behind.
#include "../Support/FuzzCheck.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <GlimmerholdHost/ArbitraryParams.h>
#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Module.h>

#include <array>
#include <exception>
#include <string>

namespace {

// A module that answers ARBITRARY_CALLBACK with the framework's handlers and nothing else; the
// errors map to the host's codes as the framework's entry point maps them.
PF_Err ArbitraryOnly(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef*,
                     void* extra)
{
    if (cmd != PF_Cmd_ARBITRARY_CALLBACK) {
        return PF_Err_NONE;
    }
    try {
        const ko::ThreadContext context(cmd, inData, outData, params, extra);
        ko::HandleArbitraryDataCallbackAE(*static_cast<PF_ArbParamsExtra*>(extra));
        return PF_Err_NONE;
    } catch (const ko::Exception& error) {
        return error.mCode;
    } catch (const std::exception&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

template <typename T>
void* RefconOf()
{
    return const_cast<ko::ArbHandlerBaseAE*>(static_cast<const ko::ArbHandlerBaseAE*>(&ko::ArbHandlerAE<T>::Get()));
}

struct Host {
    host::EffectHost mHost{host::Module::FromEntryPoints(&ArbitraryOnly), {.mRelocate = true}};
    host::ArbitraryParams mArbitrary{mHost};
};

void Dispose(Host& host, void* refcon, PF_Handle handle)
{
    fuzz::Check(host.mArbitrary.Dispose(refcon, handle) == PF_Err_NONE, "a value cannot be disposed of");
}

// The printed text of a value scans back to a value that prints the same.
void CheckPrintScansBack(Host& host, void* refcon, PF_Handle handle)
{
    std::string printed;
    fuzz::Check(host.mArbitrary.Print(refcon, handle, printed) == PF_Err_NONE, "a value read cannot be printed");
    PF_Handle scanned = nullptr;
    fuzz::Check(host.mArbitrary.Scan(refcon, printed, scanned) == PF_Err_NONE, "a printed value does not scan");
    std::string again;
    fuzz::Check(host.mArbitrary.Print(refcon, scanned, again) == PF_Err_NONE && again == printed,
                "a printed value scans back to another value");
    Dispose(host, refcon, scanned);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::array<void*, 5> refcons{RefconOf<ko::Ramp>(), RefconOf<ko::Gradient>(),
                                              RefconOf<ko::GradientColorSpace>(), RefconOf<ko::VectorPath2DData>(),
                                              RefconOf<ko::TextData>()};
    const auto [selector, rest] = fuzz::Select(data, size);
    void* refcon = refcons[selector % refcons.size()];
    const bool scan = (selector / refcons.size()) % 2 == 1;
    Host host;
    PF_Handle handle = nullptr;
    const std::string bytes(rest);
    const PF_Err result =
        scan ? host.mArbitrary.Scan(refcon, bytes, handle) : host.mArbitrary.Unflatten(refcon, bytes, handle);
    if (result == PF_Err_NONE) {
        CheckPrintScansBack(host, refcon, handle);
        Dispose(host, refcon, handle);
    } else {
        fuzz::Check(result == PF_Err_INTERNAL_STRUCT_DAMAGED || result == PF_Err_OUT_OF_MEMORY,
                    "a refused value answers an unexpected error");
    }
    host.mArbitrary.Close();
    const auto problems = host.mHost.Audit();
    if (!problems.empty()) {
        fuzz::Fail("the host's books do not balance: " + problems.front());
    }
    const auto arbitraryProblems = host.mArbitrary.Audit();
    if (!arbitraryProblems.empty()) {
        fuzz::Fail("the host's books do not balance: " + arbitraryProblems.front());
    }
    return 0;
}
