#pragma once

// Every value of the effect host's interface, in one place. Values the plug-in's behaviour relies on
// are the host's; the ones nothing in the plug-in depends on were chosen here once.

#include <Host/HostTypes.h>

#include <cstdint>

namespace host {

// A four-character code as the host's resource compiler and records hold it: the first character
// in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Host application ids (in_data appl_id).
inline constexpr A_long kApplIdAfterEffects = A_long(FourCC("FXTC"));
inline constexpr A_long kApplIdPremierePro = A_long(FourCC("PrMr"));

} // namespace host

// Commands (PF_Cmd).
enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 26,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA = 28,
};

// Results (PF_Err).
enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518,
};

// The host's answer for a failure it gives no more precise code for (a failing script among them).
enum : A_Err {
    A_Err_GENERIC = 1,
};

// The basic suite's answer for a suite it does not have.
inline constexpr SPErr kSPSuiteNotFoundError = 0x53215375;

// out_data out_flags.
enum : uint32_t {
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 0x10,
    PF_OutFlag_USE_OUTPUT_EXTENT = 0x40,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_REFRESH_UI = 0x800,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_FORCE_RERENDER = 0x400000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
};

// out_data out_flags2.
enum : uint32_t {
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 0x800000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
};

// in_data quality.
enum : PF_Quality {
    PF_Quality_LO = 0,
    PF_Quality_HI = 1,
};

// Parameter types (param_type).
enum : PF_ParamType {
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
    PF_Param_POINT_3D = 18,
};

// Parameter flags (flags).
enum : uint32_t {
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_START_COLLAPSED = 0x20,
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
    PF_ParamFlag_SUPERVISE = 0x40,
};

// Parameter user-interface flags (ui_flags).
enum : uint32_t {
    PF_PUI_CONTROL = 0x2,
    PF_PUI_DISABLED = 0x20,
    PF_PUI_DONT_ERASE_CONTROL = 0x80,
    PF_PUI_INVISIBLE = 0x200,
};

// uu.change_flags.
enum : uint32_t {
    PF_ChangeFlag_CHANGED_VALUE = 0x1,
};

// Float slider display_flags.
enum : A_short {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1,
};

// Custom UI events asked for at registration (PF_CustomUIInfo events).
enum : uint32_t {
    PF_CustomEFlag_COMP = 0x1,
    PF_CustomEFlag_LAYER = 0x2,
    PF_CustomEFlag_EFFECT = 0x4,
};

// Events (PF_EventExtra e_type).
enum : A_long {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_KEYDOWN = 8,
    PF_Event_ADJUST_CURSOR = 9,
    PF_Event_MOUSE_EXITED = 11,
};

// Window types (PF_Context w_type).
enum : A_long {
    PF_Window_NONE = -1,
    PF_Window_COMP = 0,
    PF_Window_LAYER = 1,
    PF_Window_EFFECT = 2,
    PF_Window_PREVIEW = 3,
};

// effect_win.area.
enum : A_long {
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2,
};

// evt_out_flags.
enum : uint32_t {
    PF_EO_HANDLED_EVENT = 0x1,
};

// Modifier keys of mouse events.
enum : uint32_t {
    PF_Mod_CMD_CTRL_KEY = 0x100,
    PF_Mod_SHIFT_KEY = 0x200,
    PF_Mod_CAPS_LOCK_KEY = 0x400,
    PF_Mod_OPT_ALT_KEY = 0x800,
};

// Arbitrary-data requests (PF_ArbParamsExtra which_function) and comparison answers.
enum : A_long {
    PF_Arbitrary_NEW_FUNC = 0,
    PF_Arbitrary_DISPOSE_FUNC = 1,
    PF_Arbitrary_COPY_FUNC = 2,
    PF_Arbitrary_FLAT_SIZE_FUNC = 3,
    PF_Arbitrary_FLATTEN_FUNC = 4,
    PF_Arbitrary_UNFLATTEN_FUNC = 5,
    PF_Arbitrary_INTERP_FUNC = 6,
    PF_Arbitrary_COMPARE_FUNC = 7,
    PF_Arbitrary_PRINT_SIZE_FUNC = 8,
    PF_Arbitrary_PRINT_FUNC = 9,
    PF_Arbitrary_SCAN_FUNC = 10,
};

enum : A_long {
    PF_ArbCompare_EQUAL = 0,
    PF_ArbCompare_LESS = 1,
    PF_ArbCompare_MORE = 2,
    PF_ArbCompare_NOT_EQUAL = 3,
};

// Pixel formats of effect worlds: four characters as they lie in memory, read as a little-endian
// 32-bit number.
enum : PF_PixelFormat {
    PF_PixelFormat_ARGB32 = 1650946657,      // "argb"
    PF_PixelFormat_ARGB64 = 909206881,       // "ae16"
    PF_PixelFormat_ARGB128 = 842229089,      // "ae32"
    PF_PixelFormat_BGRA32 = 1634887522,      // "bgra"
    PF_PixelFormat_VUYA32 = 1635349878,      // "vuya"
    PF_PixelFormat_NTSCDV25 = 846100068,     // "dvn2"
    PF_PixelFormat_PALDV25 = 846231140,      // "dvp2"
    PF_PixelFormat_GPU_BGRA128 = 1094992704,
    PF_PixelFormat_RESERVED = 1631863616,
    PF_PixelFormat_INVALID = 1717854562,     // "badf"
};

// AEGP enumerations.
enum : A_long {
    AEGP_LTimeMode_LayerTime = 0,
    AEGP_LTimeMode_CompTime = 1,
};

enum : A_long {
    AEGP_ItemType_NONE = 0,
    AEGP_ItemType_FOLDER = 1,
    AEGP_ItemType_COMP = 2,
    AEGP_ItemType_SOLID = 3,
    AEGP_ItemType_FOOTAGE = 4,
};

enum : A_long {
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
};

enum : A_long {
    AEGP_LightType_NONE = -1,
    AEGP_LightType_PARALLEL = 0,
    AEGP_LightType_SPOT = 1,
    AEGP_LightType_POINT = 2,
    AEGP_LightType_AMBIENT = 3,
};

enum : A_long {
    AEGP_CameraType_NONE = -1,
    AEGP_CameraType_PERSPECTIVE = 0,
    AEGP_CameraType_ORTHOGRAPHIC = 1,
};

enum : A_long {
    AEGP_LayerFlag_VIDEO_ACTIVE = 0x1,
};

enum : A_long {
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 0x1,
    AEGP_DynStreamFlag_HIDDEN = 0x2,
};

enum : A_long {
    AEGP_InterpretationStyle_NO_DIALOG_GUESS = 0,
    AEGP_InterpretationStyle_DIALOG_OK = 1,
    AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS = 2,
};

// Layer streams read by the camera and light code.
enum : A_long {
    AEGP_LayerStream_POSITION_OF_INTEREST = 0,
    AEGP_LayerStream_ROTATION_Z = 3,
    AEGP_LayerStream_ROTATION_X = 8,
    AEGP_LayerStream_ROTATION_Y = 9,
    AEGP_LayerStream_ZOOM = 11,
    AEGP_LayerStream_DEPTH_OF_FIELD = 12,
    AEGP_LayerStream_FOCUS_DISTANCE = 13,
    AEGP_LayerStream_APERTURE = 14,
    AEGP_LayerStream_BLUR_LEVEL = 15,
    AEGP_LayerStream_INTENSITY = 16,
    AEGP_LayerStream_COLOR = 17,
    AEGP_LayerStream_CONE_ANGLE = 18,
    AEGP_LayerStream_CONE_FEATHER = 19,
    AEGP_LayerStream_LIGHT_FALLOFF_TYPE = 40,
    AEGP_LayerStream_LIGHT_FALLOFF_RADIUS = 41,
    AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE = 42,
};

// Drawbot values.
enum : A_long {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR = 1,
    kDRAWBOT_PixelLayout_32RGB = 2,
    kDRAWBOT_PixelLayout_32BGR = 3,
    kDRAWBOT_PixelLayout_32ARGB_Straight = 4,
    kDRAWBOT_PixelLayout_32ARGB_Premul = 5,
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6,
    kDRAWBOT_PixelLayout_32BGRA_Premul = 7,
};

enum : A_long {
    kDRAWBOT_FillType_EvenOdd = 0,
    kDRAWBOT_FillType_Winding = 1,
    kDRAWBOT_FillType_Default = kDRAWBOT_FillType_Winding,
};

enum : A_long {
    kDRAWBOT_TextAlignment_Left = 0,
    kDRAWBOT_TextAlignment_Center = 1,
    kDRAWBOT_TextAlignment_Right = 2,
    kDRAWBOT_TextAlignment_Default = kDRAWBOT_TextAlignment_Left,
};

enum : A_long {
    kDRAWBOT_TextTruncation_None = 0,
    kDRAWBOT_TextTruncation_End = 1,
    kDRAWBOT_TextTruncation_EndEllipsis = 2,
    kDRAWBOT_TextTruncation_PathEllipsis = 3,
};

namespace host {

// The plug-in property list: kinds and keys as four-character codes.
inline constexpr uint32_t kPiPLVendor = FourCC("8BIM");
inline constexpr uint32_t kPiPLKindEffect = FourCC("eFKT");
inline constexpr uint32_t kPiPLKeyKind = FourCC("kind");
inline constexpr uint32_t kPiPLKeyName = FourCC("name");
inline constexpr uint32_t kPiPLKeyCategory = FourCC("catg");
inline constexpr uint32_t kPiPLKeyEntryPointX64 = FourCC("8664");
inline constexpr uint32_t kPiPLKeyPiPLVersion = FourCC("ePVR");
inline constexpr uint32_t kPiPLKeyEffectApiVersion = FourCC("eSVR");
inline constexpr uint32_t kPiPLKeyEffectVersion = FourCC("eVER");
inline constexpr uint32_t kPiPLKeyEffectInfoFlags = FourCC("eINF");
inline constexpr uint32_t kPiPLKeyOutFlags = FourCC("eGLO");
inline constexpr uint32_t kPiPLKeyOutFlags2 = FourCC("eGL2");
inline constexpr uint32_t kPiPLKeyMatchName = FourCC("eMNA");
inline constexpr uint32_t kPiPLKeyReservedInfo = FourCC("aeFL");

// Effect API version the plug-in is written for, and the PiPL format version.
inline constexpr A_long kEffectApiVersionMajor = 13;
inline constexpr A_long kEffectApiVersionMinor = 29;
inline constexpr A_short kPiPLVersionMajor = 2;
inline constexpr A_short kPiPLVersionMinor = 0;

// The ELF section of a module that holds its plug-in property list (the counterpart of the
// Windows resource "PIPL" 16000).
inline constexpr const char* kPiPLSectionName = ".pipl";

// Largest return message, without the terminating zero.
inline constexpr int kMaxReturnMessage = 255;
// Largest parameter name, without the terminating zero.
inline constexpr int kMaxParamName = 31;

} // namespace host
