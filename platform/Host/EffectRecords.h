/*
 * Lays out, in C order, the records that cross the entry point on each command. These are
 * PF_InData and PF_OutData, the list of PF_ParamDef pointers, the output world and an untyped
 * extra, which is one of the command extras below. A parameter is a header with a param_type tag
 * followed by a union of per-type definitions, and a static_assert fixes its size. Host services
 * arrive as tables of function pointers, and each takes the effect_ref from in_data. Smart
 * rendering uses two records: PF_PreRenderExtra checks out layers by checkout_id and returns
 * pre_render_data, and PF_SmartRenderExtra carries pre_render_data in its input and fetches pixels
 * by checkout_id.
 */
#pragma once

// The records the host and the effect exchange on every command, and the host's callbacks in them.

#include <Host/HostTypes.h>
#include <Host/HostValues.h>

#include <cstddef>

extern "C" {

// Only declared here. Suites.h defines it and includes this header, so PF_InData can hold a
// pointer to it without an include cycle.
struct SPBasicSuite;
struct PF_ParamDef;
struct PF_CustomUIInfo;

// ---- Parameter definitions ----------------------------------------------------------------------

struct PF_SliderDef {
    A_long value;
    A_long valid_min;
    A_long valid_max;
    A_long slider_min;
    A_long slider_max;
    A_long dephault;
};

struct PF_FloatSliderDef {
    // value is a double while its bounds and default are floats, so the value can carry more
    // precision than the limits stored beside it.
    PF_FpLong value;
    PF_FpShort valid_min;
    PF_FpShort valid_max;
    PF_FpShort slider_min;
    PF_FpShort slider_max;
    PF_FpShort dephault;
    A_short precision;
    A_short display_flags;
    PF_FpShort curve_tolerance;
};

struct PF_AngleDef {
    // All four are PF_Fixed 16.16 numbers; for example, 1.5 is held as 0x18000, which is 98304.
    PF_Fixed value;
    PF_Fixed dephault;
    PF_Fixed valid_min;
    PF_Fixed valid_max;
};

struct PF_CheckBoxDef {
    A_long value;
    // dephault is one byte though value is an A_long, so only a default from 0 to 255 fits.
    A_u_char dephault;
    const A_char* name; // text beside the box
};

struct PF_ColorDef {
    // Both colours are PF_Pixel: alpha first, then red, green and blue, 8 bits each.
    PF_Pixel value;
    PF_Pixel dephault;
};

struct PF_PointDef {
    // Coordinates are 16.16 fixed point, so x 100 is stored as 100 << 16, which is 6553600.
    PF_Fixed x_value;
    PF_Fixed y_value;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
};

struct PF_PopupDef {
    A_long value;
    A_short num_choices;
    A_short dephault;
    const A_char* names; // items separated by "|"
};

struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    // Both are PF_ArbitraryH, that is PF_Handle: a pointer to the host's master pointer, not to
    // the data itself.
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV; // the plug-in's handler of this value type, passed back in every request
};

struct PF_ButtonDef {
    A_long value;
    const A_char* name; // text on the button
};

struct PF_Point3DDef {
    // Unlike PF_PointDef, the 3D point holds doubles, not 16.16 fixed point.
    PF_FpLong x_value;
    PF_FpLong y_value;
    PF_FpLong z_value;
    PF_FpLong x_dephault;
    PF_FpLong y_dephault;
    PF_FpLong z_dephault;
};

union PF_ParamDefUnion {
    // param_type in the enclosing PF_ParamDef tells which member to read; for example, sd goes
    // with PF_Param_SLIDER (1) and fs_d with PF_Param_FLOAT_SLIDER (10).
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_ButtonDef button_d;
    PF_Point3DDef point3d_d;
    // reserved pins the union at 120 bytes. The largest real member, PF_LayerDef, is 72 bytes on a
    // 64-bit build, so new kinds can grow into the slack without changing PF_ParamDef's size.
    std::byte reserved[120];
};

// One parameter: its definition at PARAMS_SETUP, its value in every later call.
struct PF_ParamDef {
    union {
        A_long id;           // unique id of the parameter, given at definition
        A_long change_flags; // PF_ChangeFlag_* when the plug-in changes the value
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    // Holds kMaxParamName (31) characters plus the terminating zero, 32 bytes in all.
    A_char name[host::kMaxParamName + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};

// The header before u is 56 bytes (4+4+2+2+4+32+4+4) and u is 120, giving 176. Changing any field
// type or kMaxParamName fails this check at compile time.
static_assert(sizeof(PF_ParamDef) == 176);

using PF_ParamList = PF_ParamDef**;

struct PF_CustomUIInfo {
    A_long events; // PF_CustomEFlag_*
    A_short comp_ui_width;
    A_short comp_ui_height;
    A_long comp_ui_alignment;
    A_short layer_ui_width;
    A_short layer_ui_height;
    A_long layer_ui_alignment;
    A_short preview_ui_width;
    A_short preview_ui_height;
    A_long preview_ui_alignment;
};

// ---- in_data and out_data ------------------------------------------------------------------------

struct PF_InteractCallbacks {
    // Time comes as what_time with time_step and time_scale, the same triple checkout_layer takes.
    // The value is written into param, and checkin_param takes a PF_ParamDef back.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* info);
    // done and total are a pair of counts, for example row 120 of 480.
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long done, A_long total);
};

struct PF_SpecVersion {
    A_short major;
    A_short minor;
};

struct PF_InData {
    // Every callback in inter takes effect_ref, found further down in this same record, as its
    // first argument.
    PF_InteractCallbacks inter;
    PF_SpecVersion version;
    A_long appl_id;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_u_long time_scale;
    A_long width;
    A_long height;
    // Each downsample factor is an A_Ratio, num over den; for example, num 1 and den 2 is one
    // half.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    // PF_OutData has fields of the same name and type, global_data and sequence_data.
    PF_Handle global_data;
    PF_Handle sequence_data;
    SPBasicSuite* pica_basicP;
};

struct PF_OutData {
    A_u_long my_version;
    // These hold PF_OutFlag_* and PF_OutFlag2_* bits from HostValues.h; for example,
    // PF_OutFlag_DEEP_COLOR_AWARE is 0x2000000.
    PF_OutFlags out_flags;
    PF_OutFlags2 out_flags2;
    A_long num_params;
    PF_Handle global_data;
    PF_Handle sequence_data;
    // return_msg is 256 bytes: kMaxReturnMessage (255) characters and the terminating zero.
    A_char return_msg[host::kMaxReturnMessage + 1];
};

// ---- Command extras -----------------------------------------------------------------------------

struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
};

// The host's user-interface context of one window.
struct PF_Context {
    A_long w_type;       // PF_Window_*
    A_long reserved;
    void* plugin_state[4]; // kept for the plug-in for the life of the context
};

using PF_ContextH = PF_Context**;

struct PF_EventCallbacks {
    // refcon is the first argument of both converters below, alongside the context the event came
    // from.
    void* refcon;
    // Converts a layer point (16.16) to the window's frame coordinates in place.
    PF_Err (*source_to_frame)(void* refcon, PF_ContextH context, PF_FixedPoint* point);
    // Takes the point by pointer, the same form as source_to_frame.
    PF_Err (*frame_to_source)(void* refcon, PF_ContextH context, PF_FixedPoint* point);
};

struct PF_DoClickEventInfo {
    A_u_long when;
    PF_Point screen_point;
    A_long num_clicks;
    A_long modifiers; // PF_Mod_*
    A_long continue_refcon[4];
    PF_Boolean send_drag;
    PF_Boolean last_time;
};

struct PF_AdjustCursorEventInfo {
    PF_Point screen_point;
    A_long modifiers;
    A_long set_cursor;
};

union PF_EventUnion {
    PF_DoClickEventInfo do_click;
    PF_AdjustCursorEventInfo adjust_cursor;
};

struct PF_EffectWindowInfo {
    PF_ParamIndex index;
    A_long area; // PF_EA_*
    PF_Rect current_frame;
    PF_Rect param_title_frame;
    A_long horiz_offset;
};

struct PF_EventExtra {
    PF_ContextH contextH;
    A_long e_type; // PF_Event_*
    // Read do_click or adjust_cursor according to e_type (PF_Event_DO_CLICK 2,
    // PF_Event_ADJUST_CURSOR 9).
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    // Holds PF_EO_* bits; the only one defined is PF_EO_HANDLED_EVENT, 0x1.
    A_long evt_out_flags; // PF_EO_*
};

struct PF_ArbNewFuncParams {
    void* refconPV;
    // An out-parameter: the new value's handle is written through arbPH.
    PF_ArbitraryH* arbPH;
};

struct PF_ArbDisposeFuncParams {
    void* refconPV;
    PF_ArbitraryH arbH;
};

struct PF_ArbCopyFuncParams {
    void* refconPV;
    PF_ArbitraryH src_arbH;
    PF_ArbitraryH* dst_arbPH;
};

struct PF_ArbFlatSizeFuncParams {
    void* refconPV;
    PF_ArbitraryH arbH;
    A_u_long* flat_data_sizePLu;
};

struct PF_ArbFlattenFuncParams {
    void* refconPV;
    PF_ArbitraryH arbH;
    // buf_sizeLu bytes are available at flat_dataPV.
    A_u_long buf_sizeLu;
    void* flat_dataPV;
};

struct PF_ArbUnflattenFuncParams {
    void* refconPV;
    A_u_long buf_sizeLu;
    const void* flat_dataPV;
    PF_ArbitraryH* arbPH;
};

struct PF_ArbInterpFuncParams {
    void* refconPV;
    PF_ArbitraryH left_arbH;
    PF_ArbitraryH right_arbH;
    PF_FpLong tF;
    PF_ArbitraryH* interpPH;
};

struct PF_ArbCompareFuncParams {
    void* refconPV;
    PF_ArbitraryH a_arbH;
    PF_ArbitraryH b_arbH;
    // The answer is one of PF_ArbCompare_EQUAL 0, LESS 1, MORE 2 or NOT_EQUAL 3.
    A_long* compareP; // PF_ArbCompare_*
};

struct PF_ArbPrintSizeFuncParams {
    void* refconPV;
    PF_ArbitraryH arbH;
    A_u_long* print_sizePLu;
};

struct PF_ArbPrintFuncParams {
    void* refconPV;
    A_long print_flags;
    PF_ArbitraryH arbH;
    A_u_long print_sizeLu;
    A_char* print_bufferPC;
};

struct PF_ArbScanFuncParams {
    void* refconPV;
    const A_char* bufPC;
    A_u_long bytes_to_scanLu;
    PF_ArbitraryH* arbPH;
};

struct PF_ArbParamsExtra {
    // The union members follow the PF_Arbitrary_* order, NEW_FUNC 0 to SCAN_FUNC 10, so
    // which_function names the one member to read; for example, 4 (FLATTEN) pairs with
    // flatten_func_params.
    A_long which_function; // PF_Arbitrary_*
    PF_ParamIndex id;
    union {
        PF_ArbNewFuncParams new_func_params;
        PF_ArbDisposeFuncParams dispose_func_params;
        PF_ArbCopyFuncParams copy_func_params;
        PF_ArbFlatSizeFuncParams flat_size_func_params;
        PF_ArbFlattenFuncParams flatten_func_params;
        PF_ArbUnflattenFuncParams unflatten_func_params;
        PF_ArbInterpFuncParams interp_func_params;
        PF_ArbCompareFuncParams compare_func_params;
        PF_ArbPrintSizeFuncParams print_size_func_params;
        PF_ArbPrintFuncParams print_func_params;
        PF_ArbScanFuncParams scan_func_params;
    } u;
};

// ---- Smart rendering ----------------------------------------------------------------------------

struct PF_RenderRequest {
    PF_LRect rect;
    A_long field;
    // The bits add up: 15 asks for all four channels, 14 for colour without alpha.
    A_long channel_mask; // 1 alpha, 2 red, 4 green, 8 blue
    PF_Boolean preserve_rgb_of_zero_alpha;
    // Pads the one-byte boolean so the record ends on a 4-byte boundary.
    A_u_char unused[3];
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    A_long ref_width;
    A_long ref_height;
};

struct PF_PreRenderCallbacks {
    // checkout_id is an A_long, and the smart-render callbacks take an A_long of the same name to
    // fetch and return pixels.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* request, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* result);
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
};

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    A_long flags;
    // pre_render_data is an untyped pointer that PF_SmartRenderInput also carries, and
    // delete_pre_render_data_func takes that same pointer.
    void* pre_render_data;
    void (*delete_pre_render_data_func)(void* pre_render_data);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderCallbacks {
    // pixels receives a PF_EffectWorld pointer, while checkin_layer_pixels takes only the
    // checkout_id.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data;
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};

// ---- Entry points -------------------------------------------------------------------------------

// The module's command entry point, exported as "EffectMain".
using PF_CmdEntryFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                                   PF_LayerDef* output, void* extra);

// The host's registration callback handed to PluginDataEntryFunction.
using PF_PluginDataPtr = void*;
using PF_PluginDataCB = PF_Err (*)(PF_PluginDataPtr data, const A_u_char* name, const A_u_char* match_name,
                                   const A_u_char* category, const A_u_char* entry_point_name, A_long kind,
                                   A_long api_version_major, A_long api_version_minor, A_long reserved_info);

// The module's registration entry point, exported as "PluginDataEntryFunction".
using PF_PluginDataEntryFunc = PF_Err (*)(PF_PluginDataPtr data, PF_PluginDataCB callback, SPBasicSuite* basic,
                                          const A_char* host_name, const A_char* host_version);

} // extern "C"
