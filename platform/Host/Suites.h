/*
 * Declares the host's services as C tables of function pointers whose field order is the contract.
 * Each table is read by position, so reordering, inserting or removing a field shifts every call
 * after it. The plug-in reaches a table through SPBasicSuite by giving a name and version from the
 * SuiteId list at the end, then reads the returned pointer as the matching struct. Project objects
 * are opaque handles typed by distinct declared-only structs, and names and paths come back as
 * UTF-16 in AEGP_MemHandle blocks of the memory suite. Drawing runs from a context's
 * DRAWBOT_DrawRef to a supplier that makes pens, brushes, fonts, paths and images, then through
 * the path suite that shapes paths and the surface that draws them.
 */
#pragma once

// The host's function suites: the basic suite that hands them out by name and version, and every
// suite the plug-in calls, each a table of functions in a fixed order. A suite whose name the
// plug-in asks for under several versions has one table layout; each version is a separate suite
// for the host's books.

#include <Host/EffectRecords.h>
#include <Host/HostTypes.h>

extern "C" {

struct SPBasicSuite {
    // name and version together pick the table. On success, suite points to it as const void*, to
    // be read as the struct the SuiteId list pairs with that name; a missing suite gives
    // kSPSuiteNotFoundError.
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    // Takes the same name and version, not the table pointer, so a release is matched to an
    // acquire by that pair.
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
};

// ---- Effect suites ------------------------------------------------------------------------------

struct PF_HandleSuite {
    // size is 64-bit, and the result is a PF_Handle: a pointer to a master pointer, not to the
    // bytes.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    // Returns a pointer to the block's bytes; host_unlock_handle takes the same handle back.
    void* (*host_lock_handle)(PF_Handle handle);
    void (*host_unlock_handle)(PF_Handle handle);
    void (*host_dispose_handle)(PF_Handle handle);
    // Reports the block size in bytes as a 64-bit count, the same width as the size given to
    // host_new_handle.
    A_u_longlong (*host_get_handle_size)(PF_Handle handle);
};

// Not a host suite: the host stand-in serves it so that tests can answer what a Windows build asks
// the desktop (message boxes). A real host has none, and the plug-in then takes the default answer.
struct KO_PlatformSuite {
    // answer receives the button that closed the box (1 OK, 2 Cancel).
    A_Err (*MessageBox)(const A_char* text, const A_char* caption, A_u_long type, A_long* answer);
};

struct PF_WorldSuite {
    // format receives a PF_PixelFormat_* value, for example PF_PixelFormat_ARGB32 or
    // PF_PixelFormat_ARGB128.
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
};

struct PF_AppSuite {
    // Colours come as PF_App_Color, three 16-bit channels from 0 to 65535, not the 8-bit PF_Pixel.
    PF_Err (*PF_AppGetBgColor)(PF_App_Color* color);
    PF_Err (*PF_AppGetColor)(A_long color_type, PF_App_Color* color);
    // sample and result are float pixels, alpha first like PF_Pixel.
    PF_Err (*PF_AppColorPickerDialog)(const A_char* title, const PF_PixelFloat* sample, PF_Boolean use_ws,
                                      PF_PixelFloat* result);
};

// Declared and never defined, so a DRAWBOT_DrawRef can only be passed on, never looked into.
struct DRAWBOT_DrawRefOpaque;
using DRAWBOT_DrawRef = DRAWBOT_DrawRefOpaque*;

struct PF_EffectCustomUISuite {
    // The context is the handle PF_EventExtra carries, and the reference written here is what
    // DRAWBOT_DrawSuite takes.
    PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* drawing);
};

struct PF_TransitionSuite {
    PF_Err (*RegisterTransitionInputParam)(PF_ProgPtr effect_ref, PF_ParamIndex index);
};

struct PF_ParamUtilsSuite {
    // def is const, so the host only reads the new state of parameter index from it.
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
};

using PF_PathID = A_u_long;
// PF_PathOutline and PF_PathSegPrep are only declared; the path suites hand out and take back
// pointers to them.
struct PF_PathOutline;
using PF_PathOutlinePtr = PF_PathOutline*;
struct PF_PathSegPrep;
using PF_PathSegPrepPtr = PF_PathSegPrep*;

struct PF_PathVertex {
    PF_FpLong x;
    PF_FpLong y;
    PF_FpLong tan_in_x;
    PF_FpLong tan_in_y;
    PF_FpLong tan_out_x;
    PF_FpLong tan_out_y;
};

struct PF_PathQuerySuite {
    // Paths are found in two steps: PF_NumPaths gives the count, then PF_PathInfo maps an index to
    // the PF_PathID that the checkout calls take.
    PF_Err (*PF_NumPaths)(PF_ProgPtr effect_ref, A_long* num_paths);
    PF_Err (*PF_PathInfo)(PF_ProgPtr effect_ref, A_long index, PF_PathID* path_id);
    // The outline is taken at a time in the what_time, time_step, time_scale form, and
    // PF_CheckinPath gives it back with a changed flag.
    PF_Err (*PF_CheckoutPath)(PF_ProgPtr effect_ref, PF_PathID path_id, A_long what_time, A_long time_step,
                              A_u_long time_scale, PF_PathOutlinePtr* path);
    PF_Err (*PF_CheckinPath)(PF_ProgPtr effect_ref, PF_PathID path_id, PF_Boolean changed, PF_PathOutlinePtr path);
};

struct PF_PathDataSuite {
    PF_Err (*PF_PathIsOpen)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, PF_Boolean* open);
    PF_Err (*PF_PathNumSegments)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, A_long* num_segments);
    PF_Err (*PF_PathVertexInfo)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, A_long which_point,
                                PF_PathVertex* vertex);
    // prep, made here, is passed by address to PF_PathGetSegLength, PF_PathEvalSegLength and
    // PF_PathCleanupSegLength.
    PF_Err (*PF_PathPrepareSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, A_long which_seg,
                                      A_long frequency, PF_PathSegPrepPtr* prep);
    PF_Err (*PF_PathGetSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, A_long which_seg,
                                  PF_PathSegPrepPtr* prep, PF_FpLong* length);
    // The argument order differs from its neighbours: prep comes before which_seg here.
    PF_Err (*PF_PathEvalSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, PF_PathSegPrepPtr* prep,
                                   A_long which_seg, PF_FpLong length, PF_FpLong* x, PF_FpLong* y);
    PF_Err (*PF_PathCleanupSegLength)(PF_ProgPtr effect_ref, PF_PathOutlinePtr path, A_long which_seg,
                                      PF_PathSegPrepPtr* prep);
};

// ---- Project model (AEGP) -----------------------------------------------------------------------

using AEGP_PluginID = A_long;
using AEGP_GlobalRefcon = void*;
using AEGP_IdleRefcon = void*;
using AEGP_LayerIDVal = A_u_long;
using AEGP_LayerFlags = A_long;
using AEGP_DynStreamFlags = A_long;
using AEGP_LTimeMode = A_long;
using AEGP_ItemType = A_long;
using AEGP_ObjectType = A_long;
using AEGP_LightType = A_long;
using AEGP_CameraType = A_long;
using AEGP_LayerStream = A_long;
using AEGP_InterpretationStyle = A_long;

// Each handle type points to its own declared-only struct, so passing a layer handle where a comp
// handle belongs fails to compile.
struct _AEGP_EffectRefH;
using AEGP_EffectRefH = _AEGP_EffectRefH*;
struct _AEGP_CompH;
using AEGP_CompH = _AEGP_CompH*;
struct _AEGP_LayerH;
using AEGP_LayerH = _AEGP_LayerH*;
struct _AEGP_ItemH;
using AEGP_ItemH = _AEGP_ItemH*;
struct _AEGP_FootageH;
using AEGP_FootageH = _AEGP_FootageH*;
struct _AEGP_ProjectH;
using AEGP_ProjectH = _AEGP_ProjectH*;
struct _AEGP_StreamRefH;
using AEGP_StreamRefH = _AEGP_StreamRefH*;
struct _AEGP_MemHandle;
using AEGP_MemHandle = _AEGP_MemHandle*;
// Only declared: AEGP_NewFootage takes them by pointer, so their layout never matters here.
struct AEGP_FootageLayerKey;
struct AEGP_FileSequenceImportOptions;

// Three doubles, 24 bytes.
struct AEGP_ThreeDVal {
    A_FpLong x;
    A_FpLong y;
    A_FpLong z;
};

// Alpha comes first, as in PF_Pixel, but as doubles; at 32 bytes it is the largest member of
// AEGP_StreamVal2.
struct AEGP_ColorVal {
    A_FpLong alphaF;
    A_FpLong redF;
    A_FpLong greenF;
    A_FpLong blueF;
};

union AEGP_StreamVal2 {
    AEGP_ThreeDVal three_d;
    AEGP_ColorVal color;
    A_FpLong one_d;
    A_FloatPoint two_d;
    AEGP_LayerIDVal layer_id;
    // reserved fixes the size at 32 bytes, the same as AEGP_ColorVal, so the static_assert below
    // holds whatever the other members are.
    std::byte reserved[32];
};

static_assert(sizeof(AEGP_StreamVal2) == 32);

struct AEGP_StreamValue2 {
    // Ties val to the stream it was read from.
    AEGP_StreamRefH streamH;
    AEGP_StreamVal2 val;
};

using AEGP_IdleHook = A_Err (*)(AEGP_GlobalRefcon plugin_refcon, AEGP_IdleRefcon refcon, A_long* max_sleep);

struct AEGP_UtilitySuite {
    // Writes the AEGP_PluginID that later calls take as plugin_id, among them AEGP_ExecuteScript,
    // AEGP_NewMemHandle, AEGP_GetItemName and the stream getters, so it has to run before them.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
    A_Err (*AEGP_StartUndoGroup)(const A_char* name);
    A_Err (*AEGP_EndUndoGroup)();
    // result and error both come back as memory-suite blocks, and a failing script is answered
    // with A_Err_GENERIC.
    A_Err (*AEGP_ExecuteScript)(AEGP_PluginID plugin_id, const A_char* script, A_Boolean platform_encoding,
                                AEGP_MemHandle* result, AEGP_MemHandle* error);
    A_Err (*AEGP_IsScriptingAvailable)(A_Boolean* available);
};

struct AEGP_RegisterSuite {
    // hook is later called with a global refcon of the kind given to AEGP_RegisterWithAEGP, the
    // refcon given here, and max_sleep to write.
    A_Err (*AEGP_RegisterIdleHook)(AEGP_PluginID plugin_id, AEGP_IdleHook hook, AEGP_IdleRefcon refcon);
};

struct AEGP_MemorySuite {
    // what is a label for the block; size is 64-bit, as in AEGP_GetMemHandleSize.
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* what, A_u_longlong size, A_long flags,
                               AEGP_MemHandle* handle);
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle handle);
    // Writes a pointer to the block's bytes, and AEGP_UnlockMemHandle takes the same handle back.
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle handle, void** pointer);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle handle);
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle handle, A_u_longlong* size);
};

struct AEGP_PFInterfaceSuite {
    // Bridges the effect interface to the project model: the effect_ref from PF_InData yields the
    // layer the effect is on.
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
    // The AEGP_EffectRefH it writes is the type AEGP_DisposeEffect and
    // AEGP_GetNewEffectStreamByIndex take.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
    // Turns an effect time, what_time over time_scale, into an A_Time comp time, the form
    // AEGP_GetEffectCamera and AEGP_GetLayerToWorldXform take.
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, A_long what_time, A_u_long time_scale,
                                          A_Time* comp_time);
    A_Err (*AEGP_GetEffectCamera)(PF_ProgPtr effect_ref, const A_Time* comp_time, AEGP_LayerH* camera_layer);
};

struct AEGP_EffectSuite {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};

struct AEGP_ProjSuite {
    A_Err (*AEGP_GetProjectByIndex)(A_long index, AEGP_ProjectH* project);
    A_Err (*AEGP_GetProjectRootFolder)(AEGP_ProjectH project, AEGP_ItemH* root_folder);
};

struct AEGP_ItemSuite {
    // Items are walked with AEGP_GetFirstProjItem and then AEGP_GetNextProjItem from each item in
    // turn.
    A_Err (*AEGP_GetFirstProjItem)(AEGP_ProjectH project, AEGP_ItemH* item);
    A_Err (*AEGP_GetNextProjItem)(AEGP_ProjectH project, AEGP_ItemH item, AEGP_ItemH* next);
    A_Err (*AEGP_GetItemType)(AEGP_ItemH item, AEGP_ItemType* type);
    // The name comes back as UTF-16 in a memory-suite block, not as A_char text.
    A_Err (*AEGP_GetItemName)(AEGP_PluginID plugin_id, AEGP_ItemH item, AEGP_MemHandle* name_utf16);
    A_Err (*AEGP_GetItemParentFolder)(AEGP_ItemH item, AEGP_ItemH* parent);
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH item, A_long* width, A_long* height);
    // name is UTF-16, unlike the A_char text AEGP_StartUndoGroup takes.
    A_Err (*AEGP_CreateNewFolder)(const A_UTF16Char* name, AEGP_ItemH parent, AEGP_ItemH* folder);
};

struct AEGP_FootageSuite {
    A_Err (*AEGP_GetMainFootageFromItem)(AEGP_ItemH item, AEGP_FootageH* footage);
    // path is UTF-16, layer and sequence_options point to declared-only structs, and reserved is
    // untyped.
    A_Err (*AEGP_NewFootage)(AEGP_PluginID plugin_id, const A_UTF16Char* path, const AEGP_FootageLayerKey* layer,
                             const AEGP_FileSequenceImportOptions* sequence_options,
                             AEGP_InterpretationStyle interp_style, void* reserved, AEGP_FootageH* footage);
    A_Err (*AEGP_AddFootageToProject)(AEGP_FootageH footage, AEGP_ItemH folder, AEGP_ItemH* item);
    A_Err (*AEGP_DisposeFootage)(AEGP_FootageH footage);
    A_Err (*AEGP_GetFootageNumFiles)(AEGP_FootageH footage, A_long* num_files, A_long* files_per_frame);
    // frame and file_index select one file, counted as AEGP_GetFootageNumFiles reports.
    A_Err (*AEGP_GetFootagePath)(AEGP_FootageH footage, A_long frame, A_long file_index,
                                 AEGP_MemHandle* path_utf16);
};

struct AEGP_CompSuite {
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH comp, AEGP_ItemH* item);
};

struct AEGP_LayerSuite {
    A_Err (*AEGP_GetCompNumLayers)(AEGP_CompH comp, A_long* num_layers);
    // index selects within the count AEGP_GetCompNumLayers gives.
    A_Err (*AEGP_GetCompLayerByIndex)(AEGP_CompH comp, A_long index, AEGP_LayerH* layer);
    // Layer ids are the A_u_long kind that AEGP_StreamVal2 stores in layer_id, and this call turns
    // one back into a layer.
    A_Err (*AEGP_GetLayerFromLayerID)(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer);
    A_Err (*AEGP_IsAddLayerValid)(AEGP_ItemH item, AEGP_CompH comp, A_Boolean* valid);
    A_Err (*AEGP_AddLayer)(AEGP_ItemH item, AEGP_CompH comp, AEGP_LayerH* layer);
    A_Err (*AEGP_GetLayerID)(AEGP_LayerH layer, AEGP_LayerIDVal* id);
    A_Err (*AEGP_GetLayerIndex)(AEGP_LayerH layer, A_long* index);
    A_Err (*AEGP_ReorderLayer)(AEGP_LayerH layer, A_long index);
    A_Err (*AEGP_GetLayerFlags)(AEGP_LayerH layer, AEGP_LayerFlags* flags);
    A_Err (*AEGP_SetLayerFlag)(AEGP_LayerH layer, AEGP_LayerFlags flag, A_Boolean value);
    A_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layer, AEGP_ObjectType* type);
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
    A_Err (*AEGP_GetLayerSourceItem)(AEGP_LayerH layer, AEGP_ItemH* item);
    // mode is AEGP_LTimeMode_LayerTime (0) or AEGP_LTimeMode_CompTime (1), as for
    // AEGP_GetLayerInPoint.
    A_Err (*AEGP_GetLayerDuration)(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* duration);
    A_Err (*AEGP_GetLayerInPoint)(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* in_point);
    // Fills a 4x4 matrix of doubles for the layer at an A_Time comp time.
    A_Err (*AEGP_GetLayerToWorldXform)(AEGP_LayerH layer, const A_Time* comp_time, A_Matrix4* transform);
};

struct AEGP_StreamSuite {
    // Gives the stream of parameter index on an effect; AEGP_DisposeStream takes it back.
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect, PF_ParamIndex index,
                                            AEGP_StreamRefH* stream);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    A_Err (*AEGP_GetStreamName)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, A_Boolean force_english,
                                AEGP_MemHandle* name_utf16);
    // Fills an AEGP_StreamValue2 that AEGP_DisposeStreamValue takes back.
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_LTimeMode mode,
                                    const A_Time* time, A_Boolean pre_expression, AEGP_StreamValue2* value);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* value);
    A_Err (*AEGP_SetStreamValue)(AEGP_PluginID plugin_id, AEGP_StreamRefH stream, AEGP_StreamValue2* value);
    // Unlike AEGP_GetNewStreamValue, it needs no stream handle. It reads a fixed AEGP_LayerStream
    // such as AEGP_LayerStream_ZOOM (11) and writes a bare AEGP_StreamVal2 plus its type.
    A_Err (*AEGP_GetLayerStreamValue)(AEGP_LayerH layer, AEGP_LayerStream stream, AEGP_LTimeMode mode,
                                      const A_Time* time, A_Boolean pre_expression, AEGP_StreamVal2* value,
                                      A_long* type);
};

struct AEGP_DynamicStreamSuite {
    A_Err (*AEGP_SetStreamName)(AEGP_StreamRefH stream, const A_UTF16Char* name);
    A_Err (*AEGP_GetDynamicStreamFlags)(AEGP_StreamRefH stream, AEGP_DynStreamFlags* flags);
    // undoable and set are separate booleans, taken after the flag they apply to.
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable,
                                       A_Boolean set);
};

struct AEGP_LightSuite {
    A_Err (*AEGP_GetLightType)(AEGP_LayerH layer, AEGP_LightType* type);
};

struct AEGP_CameraSuite {
    A_Err (*AEGP_GetCameraType)(AEGP_LayerH layer, AEGP_CameraType* type);
};

// ---- Drawbot ------------------------------------------------------------------------------------

struct DRAWBOT_ObjectOpaque;
using DRAWBOT_ObjectRef = DRAWBOT_ObjectOpaque*;
using DRAWBOT_SupplierRef = DRAWBOT_ObjectRef;
using DRAWBOT_SurfaceRef = DRAWBOT_ObjectRef;
using DRAWBOT_BrushRef = DRAWBOT_ObjectRef;
using DRAWBOT_PenRef = DRAWBOT_ObjectRef;
using DRAWBOT_PathRef = DRAWBOT_ObjectRef;
using DRAWBOT_ImageRef = DRAWBOT_ObjectRef;
using DRAWBOT_FontRef = DRAWBOT_ObjectRef;
using DRAWBOT_PixelLayout = A_long;
using DRAWBOT_FillType = A_long;
using DRAWBOT_TextAlignment = A_long;
using DRAWBOT_TextTruncation = A_long;
using DRAWBOT_UTF16Char = A_UTF16Char;

// Floats in red, green, blue, alpha order, with alpha last where PF_Pixel puts it first.
struct DRAWBOT_ColorRGBA {
    float red;
    float green;
    float blue;
    float alpha;
};

struct DRAWBOT_PointF32 {
    float x;
    float y;
};

// Width and height, not right and bottom: left 10 with width 20 spans 10 to 30.
struct DRAWBOT_RectF32 {
    float left;
    float top;
    float width;
    float height;
};

struct DRAWBOT_DrawSuite {
    // Both come from one DRAWBOT_DrawRef: the supplier suite makes objects from the first, and the
    // surface suite draws on the second.
    SPErr (*GetSupplier)(DRAWBOT_DrawRef drawing, DRAWBOT_SupplierRef* supplier);
    SPErr (*GetSurface)(DRAWBOT_DrawRef drawing, DRAWBOT_SurfaceRef* surface);
};

struct DRAWBOT_SupplierSuite {
    SPErr (*NewPen)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* pen);
    SPErr (*NewBrush)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush);
    SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef supplier, float* size);
    SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* font);
    // row_bytes is the stride between rows of data, and layout is a kDRAWBOT_PixelLayout_* value,
    // for example 7 for premultiplied 32-bit BGRA.
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef supplier, int width, int height, int row_bytes,
                                DRAWBOT_PixelLayout layout, const void* data, DRAWBOT_ImageRef* image);
    SPErr (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
    // These four queries answer whether the BGRA and ARGB layouts are supported or preferred, the
    // choice NewImageFromBuffer's layout needs.
    SPErr (*SupportsPixelLayoutBGRA)(DRAWBOT_SupplierRef supplier, A_Boolean* supports);
    SPErr (*PrefersPixelLayoutBGRA)(DRAWBOT_SupplierRef supplier, A_Boolean* prefers);
    SPErr (*SupportsPixelLayoutARGB)(DRAWBOT_SupplierRef supplier, A_Boolean* supports);
    SPErr (*PrefersPixelLayoutARGB)(DRAWBOT_SupplierRef supplier, A_Boolean* prefers);
    // Every DRAWBOT_*Ref here is an alias of DRAWBOT_ObjectRef, so this one function takes pens,
    // brushes, paths, images and fonts alike.
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

struct DRAWBOT_SurfaceSuite {
    SPErr (*StrokePath)(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path);
    // fill_type is kDRAWBOT_FillType_EvenOdd (0) or kDRAWBOT_FillType_Winding (1), the default.
    SPErr (*FillPath)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                      DRAWBOT_FillType fill_type);
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin,
                       float alpha);
    // text is UTF-16, and alignment and truncation take kDRAWBOT_TextAlignment_* and
    // kDRAWBOT_TextTruncation_* values alongside width.
    SPErr (*DrawString)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                        const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin,
                        DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation truncation, float width);
};

struct DRAWBOT_PathSuite {
    // Coordinates are floats; AddRect takes the left, top, width, height DRAWBOT_RectF32.
    SPErr (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
    SPErr (*LineTo)(DRAWBOT_PathRef path, float x, float y);
    SPErr (*AddRect)(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect);
    SPErr (*Close)(DRAWBOT_PathRef path);
};

} // extern "C"

namespace host {

// A suite as the basic suite hands it out: a name and a version.
struct SuiteId {
    // mName and mVersion are the name and version arguments of AcquireSuite and ReleaseSuite.
    const char* mName;
    int32_t mVersion;
};

// Every suite the plug-in acquires, with the table layout the host serves under it.
inline constexpr SuiteId kPFHandleSuite2{"PF Handle Suite", 2};
inline constexpr SuiteId kPFWorldSuite2{"PF World Suite", 2};
inline constexpr SuiteId kPFAppSuite6{"PF AE App Suite", 6};
inline constexpr SuiteId kPFEffectCustomUISuite1{"PF Effect Custom UI Suite", 1};
inline constexpr SuiteId kPFTransitionSuite1{"PF Transition Suite", 1};
inline constexpr SuiteId kPFParamUtilsSuite3{"PF Param Utils Suite", 3};
inline constexpr SuiteId kPFPathQuerySuite1{"PF Path Query Suite", 1};
inline constexpr SuiteId kPFPathDataSuite1{"PF Path Data Suite", 1};
inline constexpr SuiteId kAEGPUtilitySuite7{"AEGP Utility Suite", 7};
// Three ids share the name "AEGP Utility Suite" under versions 7, 11 and 13, all read through the
// AEGP_UtilitySuite layout.
inline constexpr SuiteId kAEGPUtilitySuite11{"AEGP Utility Suite", 11};
inline constexpr SuiteId kAEGPUtilitySuite13{"AEGP Utility Suite", 13};
inline constexpr SuiteId kAEGPRegisterSuite6{"AEGP Register Suite", 6};
inline constexpr SuiteId kAEGPMemorySuite1{"AEGP Memory Suite", 1};
inline constexpr SuiteId kAEGPPFInterfaceSuite1{"AEGP PF Interface Suite", 1};
inline constexpr SuiteId kAEGPEffectSuite2{"AEGP Effect Suite", 2};
inline constexpr SuiteId kAEGPProjSuite9{"AEGP Proj Suite", 9};
inline constexpr SuiteId kAEGPItemSuite10{"AEGP Item Suite", 10};
// Versions 10 and 14 of the item suite share the AEGP_ItemSuite table.
inline constexpr SuiteId kAEGPItemSuite14{"AEGP Item Suite", 14};
inline constexpr SuiteId kAEGPFootageSuite11{"AEGP Footage Suite", 11};
inline constexpr SuiteId kAEGPCompSuite9{"AEGP Comp Suite", 9};
inline constexpr SuiteId kAEGPLayerSuite14{"AEGP Layer Suite", 14};
// Stream suite versions 7, 9 and 10 share the AEGP_StreamSuite table.
inline constexpr SuiteId kAEGPStreamSuite7{"AEGP Stream Suite", 7};
inline constexpr SuiteId kAEGPStreamSuite9{"AEGP Stream Suite", 9};
inline constexpr SuiteId kAEGPStreamSuite10{"AEGP Stream Suite", 10};
inline constexpr SuiteId kAEGPDynamicStreamSuite5{"AEGP Dynamic Stream Suite", 5};
inline constexpr SuiteId kAEGPLightSuite2{"AEGP Light Suite", 2};
inline constexpr SuiteId kAEGPCameraSuite2{"AEGP Camera Suite", 2};
inline constexpr SuiteId kDrawbotDrawSuite1{"DRAWBOT Draw Suite", 1};
inline constexpr SuiteId kDrawbotSupplierSuite1{"DRAWBOT Supplier Suite", 1};
inline constexpr SuiteId kDrawbotSurfaceSuite2{"DRAWBOT Surface Suite", 2};
inline constexpr SuiteId kDrawbotPathSuite1{"DRAWBOT Path Suite", 1};
// The id under which KO_PlatformSuite is asked for; a basic suite without it answers AcquireSuite
// with kSPSuiteNotFoundError.
inline constexpr SuiteId kKOPlatformSuite1{"Glimmerhold Platform Suite", 1};

} // namespace host
