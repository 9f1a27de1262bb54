// A plug-in module that glimmerhold can render with, written straight against the host's interface:
// it defines the "Occlusion" layer parameter glimmerhold looks for and copies its input layer to the
// output. On the smart render it leaves behind what the environment variable
// GLIMMERHOLD_TEST_LEAVE names: "handle" (a host handle never disposed of), "suite" (a suite never
// released), "pixels" (input pixels never checked in) or "effect" (an AEGP effect never disposed
// of). Anything else, or nothing, leaves nothing behind.

#include <PluginBase/AE/PiPLAE.h>

#include <Host/EffectRecords.h>
#include <Host/HostValues.h>
#include <Host/Suites.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr ko::PiPLDescription kDescription{
    "Leaking Module", "Tests", "KO Leaking Module", ko::MakeVersionWord(1, 0, 0, false), 0,
    PF_OutFlag2_SUPPORTS_SMART_RENDER,
};

KO_DEFINE_PIPL(kDescription);

constexpr A_long kInputCheckout = 1;

std::string_view Leave()
{
    const char* leave = std::getenv("GLIMMERHOLD_TEST_LEAVE");
    return leave ? leave : "";
}

template <typename Suite>
const Suite* Acquire(const PF_InData& in, const host::SuiteId& id)
{
    const void* suite = nullptr;
    if (in.pica_basicP->AcquireSuite(id.mName, id.mVersion, &suite) != 0) {
        return nullptr;
    }
    return static_cast<const Suite*>(suite);
}

void Release(const PF_InData& in, const host::SuiteId& id)
{
    in.pica_basicP->ReleaseSuite(id.mName, id.mVersion);
}

PF_Err AddOcclusion(const PF_InData& in, PF_OutData& out)
{
    PF_ParamDef def{};
    def.param_type = PF_Param_LAYER;
    def.uu.id = 1;
    std::strcpy(def.name, "Occlusion");
    out.num_params = 2;
    return in.inter.add_param(in.effect_ref, -1, &def);
}

PF_Err PreRender(const PF_InData& in, PF_PreRenderExtra& extra)
{
    PF_CheckoutResult input{};
    const PF_Err result = extra.cb->checkout_layer(in.effect_ref, 0, kInputCheckout, &extra.input->output_request,
                                                   in.current_time, in.time_step, in.time_scale, &input);
    extra.output->result_rect = input.result_rect;
    extra.output->max_result_rect = input.max_result_rect;
    return result;
}

void Copy(const PF_EffectWorld& from, PF_EffectWorld& to, A_long pixelBytes)
{
    const A_long width = std::min(from.width, to.width);
    for (A_long y = 0; y < std::min(from.height, to.height); ++y) {
        std::memcpy(static_cast<char*>(to.data) + y * to.rowbytes, static_cast<const char*>(from.data) + y * from.rowbytes,
                    static_cast<std::size_t>(width * pixelBytes));
    }
}

// What GLIMMERHOLD_TEST_LEAVE asks to leave behind besides the pixels.
PF_Err LeaveBehind(const PF_InData& in)
{
    const std::string_view leave = Leave();
    if (leave == "handle") {
        const auto* handles = Acquire<PF_HandleSuite>(in, host::kPFHandleSuite2);
        if (!handles) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        handles->host_new_handle(16);
        Release(in, host::kPFHandleSuite2);
    } else if (leave == "suite") {
        if (!Acquire<PF_HandleSuite>(in, host::kPFHandleSuite2)) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    } else if (leave == "effect") {
        const auto* effects = Acquire<AEGP_PFInterfaceSuite>(in, host::kAEGPPFInterfaceSuite1);
        if (!effects) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        AEGP_EffectRefH effect = nullptr;
        const A_Err result = effects->AEGP_GetNewEffectForEffect(0, in.effect_ref, &effect);
        Release(in, host::kAEGPPFInterfaceSuite1);
        return result;
    }
    return PF_Err_NONE;
}

PF_Err SmartRender(const PF_InData& in, PF_SmartRenderExtra& extra)
{
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_Err result = extra.cb->checkout_layer_pixels(in.effect_ref, kInputCheckout, &input);
    if (result == PF_Err_NONE) {
        result = extra.cb->checkout_output(in.effect_ref, &output);
    }
    if (result == PF_Err_NONE) {
        Copy(*input, *output, 4 * extra.input->bitdepth / 8); // four channels of bitdepth bits
        result = LeaveBehind(in);
    }
    if (input && Leave() != "pixels") {
        extra.cb->checkin_layer_pixels(in.effect_ref, kInputCheckout);
    }
    return result;
}

} // namespace

extern "C" [[gnu::visibility("default")]] PF_Err EffectMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamList,
                                                            PF_LayerDef*, void* extra)
{
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
        out->my_version = kDescription.mVersion;
        out->out_flags = kDescription.mOutFlags;
        out->out_flags2 = kDescription.mOutFlags2;
        return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP:
        return AddOcclusion(*in, *out);
    case PF_Cmd_SMART_PRE_RENDER:
        return PreRender(*in, *static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
        return SmartRender(*in, *static_cast<PF_SmartRenderExtra*>(extra));
    default:
        return PF_Err_NONE;
    }
}
