#include <PluginBase/AE/EffectMainAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <fmt/format.h>

#include <exception>

namespace ko {
namespace {

// Runs the dispatcher; every exception leaving it is logged with the stack of its throw first.
void DispatchLogged(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef* output,
                    void* extra)
{
    try {
        RecordThrowTraces([&] { DispatchCommand(cmd, inData, outData, params, output, extra); });
    } catch (...) {
        LogCurrentException(true);
        throw;
    }
}

// The host's answer to the exception being handled; its message goes to the host while the call's
// context is still open.
PF_Err AnswerCurrentException()
{
    try {
        throw;
    } catch (const Exception& e) {
        if (e.mCode != PF_Interrupt_CANCEL) {
            ReportErrorToHost(e.what());
        }
        return e.mCode;
    } catch (const std::exception& e) {
        ReportErrorToHost(fmt::format("Unexpected exception with message \"{}\"", e.what()));
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (int code) {
        ReportErrorToHost(fmt::format("Unexpected exception with code {}", GetErrorCodeName(code)));
        return code;
    } catch (...) {
        ReportErrorToHost("Unexpected exception");
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

} // namespace

PF_Err EffectMainAE(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamList params, PF_LayerDef* output,
                    void* extra)
{
    try {
        ThreadContext context(cmd, inData, outData, params, extra);
        try {
            DispatchLogged(cmd, inData, outData, params, output, extra);
            return PF_Err_NONE;
        } catch (...) {
            return AnswerCurrentException();
        }
    } catch (...) {
        // Only the frame itself failed to be made (no memory): nothing can reach the host's message.
        return PF_Err_OUT_OF_MEMORY;
    }
}

} // namespace ko
