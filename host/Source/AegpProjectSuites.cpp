// The project-model suites: the effect's own objects, projects, items, footage, compositions,
// layers, lights and cameras.

#include "AegpThunks.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace host {
namespace {

using Record = AegpThunks::Record;

Layer* AsLayer(AEGP_LayerH layer)
{
    return reinterpret_cast<Layer*>(layer);
}

Comp* AsComp(AEGP_CompH comp)
{
    return reinterpret_cast<Comp*>(comp);
}

Item* AsItem(AEGP_ItemH item)
{
    return reinterpret_cast<Item*>(item);
}

template <typename Handle, typename Object>
Handle HandleOf(Object* object)
{
    return reinterpret_cast<Handle>(object);
}

// ---- AEGP PF Interface Suite --------------------------------------------------------------------

A_Err GetEffectLayer(PF_ProgPtr, AEGP_LayerH* layer)
{
    // Every entry point asks Fault first, with its suite-qualified call name, and returns any
    // nonzero result unchanged before any output is written.
    if (const A_Err failure = AegpThunks::Fault("AEGP PF Interface Suite.AEGP_GetEffectLayer")) {
        return failure;
    }
    Layer* effectLayer = AegpThunks::GetProject().EffectLayer();
    // With no effect layer in the project, the call reports a damaged structure instead of handing
    // out a null layer handle.
    if (!effectLayer) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    *layer = HandleOf<AEGP_LayerH>(effectLayer);
    return 0;
}

A_Err GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr, AEGP_EffectRefH* effect)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP PF Interface Suite.AEGP_GetNewEffectForEffect")) {
        return failure;
    }
    *effect = static_cast<AEGP_EffectRefH>(AegpThunks::Make("effect").mHandle);
    return 0;
}

A_Err ConvertEffectToCompTime(PF_ProgPtr, A_long whatTime, A_u_long timeScale, A_Time* compTime)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP PF Interface Suite.AEGP_ConvertEffectToCompTime")) {
        return failure;
    }
    const Layer* layer = AegpThunks::GetProject().EffectLayer();
    // The layer's start in the composition is added in ticks of timeScale. For example, a start of
    // 2.5 s at timeScale 24 adds lround(60) = 60, so effect time 10 becomes {70, 24}. With no
    // effect layer, the offset is zero.
    const double start = layer ? Seconds(layer->mStart) : 0.0;
    *compTime = {whatTime + static_cast<A_long>(std::lround(start * timeScale)), timeScale};
    return 0;
}

// The top camera of the effect's composition that is switched on at the time.
A_Err GetEffectCamera(PF_ProgPtr, const A_Time* compTime, AEGP_LayerH* cameraLayer)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP PF Interface Suite.AEGP_GetEffectCamera")) {
        return failure;
    }
    *cameraLayer = nullptr;
    const Layer* effectLayer = AegpThunks::GetProject().EffectLayer();
    if (!effectLayer) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    const double t = Seconds(*compTime);
    // Layers are scanned from index 0, so the first match in list order wins. A layer counts as
    // live for in <= t < in + duration. A camera with its in point at 1 s and a duration of 2 s
    // covers t = 1 s but not t = 3 s.
    for (Layer* layer : effectLayer->mComp->mLayers) {
        const double in = Seconds(layer->mInPoint);
        if (layer->mObjectType == AEGP_ObjectType_CAMERA && (layer->mFlags & AEGP_LayerFlag_VIDEO_ACTIVE) != 0 &&
            in <= t && t < in + Seconds(layer->mDuration)) {
            *cameraLayer = HandleOf<AEGP_LayerH>(layer);
            break;
        }
    }
    return 0;
}

// The functions are listed in the order of the suite struct's fields. Each one is wrapped by
// kGuarded.
const AEGP_PFInterfaceSuite kPFInterfaceSuite{kGuarded<&GetEffectLayer>, kGuarded<&GetNewEffectForEffect>, kGuarded<&ConvertEffectToCompTime>,
                                              kGuarded<&GetEffectCamera>};

// ---- AEGP Effect Suite --------------------------------------------------------------------------

A_Err DisposeEffect(AEGP_EffectRefH effect)
{
    // The fault is looked up but not acted on first. The record is released even when a fault is
    // reported, and the fault result is returned afterwards.
    const A_Err failure = AegpThunks::Fault("AEGP Effect Suite.AEGP_DisposeEffect");
    AegpThunks::Release(effect, "effect", "Dispose", "AEGP Effect Suite 2.AEGP_DisposeEffect");
    return failure;
}

const AEGP_EffectSuite kEffectSuite{kGuarded<&DisposeEffect>};

// ---- AEGP Proj Suite ----------------------------------------------------------------------------

A_Err GetProjectByIndex(A_long index, AEGP_ProjectH* project)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Proj Suite.AEGP_GetProjectByIndex")) {
        return failure;
    }
    // Only one project exists, at index 0. Any other index, negative ones included, is rejected.
    if (index != 0) {
        return PF_Err_INVALID_INDEX;
    }
    *project = HandleOf<AEGP_ProjectH>(&AegpThunks::GetProject());
    return 0;
}

A_Err GetProjectRootFolder(AEGP_ProjectH project, AEGP_ItemH* rootFolder)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Proj Suite.AEGP_GetProjectRootFolder")) {
        return failure;
    }
    *rootFolder = HandleOf<AEGP_ItemH>(&reinterpret_cast<Project*>(project)->Root());
    return 0;
}

const AEGP_ProjSuite kProjSuite{kGuarded<&GetProjectByIndex>, kGuarded<&GetProjectRootFolder>};

// ---- AEGP Item Suite ----------------------------------------------------------------------------

A_Err GetFirstProjItem(AEGP_ProjectH project, AEGP_ItemH* item)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetFirstProjItem")) {
        return failure;
    }
    // An empty item list yields a null handle with success rather than an error.
    const auto& items = reinterpret_cast<Project*>(project)->Items();
    *item = items.empty() ? nullptr : HandleOf<AEGP_ItemH>(items.front());
    return 0;
}

A_Err GetNextProjItem(AEGP_ProjectH project, AEGP_ItemH item, AEGP_ItemH* next)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetNextProjItem")) {
        return failure;
    }
    const auto& items = reinterpret_cast<Project*>(project)->Items();
    // The successor is found by searching for the current item. An item missing from the list is a
    // bad parameter, and the last item yields a null handle with success. Walking the whole list
    // this way searches it once per step.
    const auto found = std::find(items.begin(), items.end(), AsItem(item));
    if (found == items.end()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *next = std::next(found) == items.end() ? nullptr : HandleOf<AEGP_ItemH>(*std::next(found));
    return 0;
}

A_Err GetItemType(AEGP_ItemH item, AEGP_ItemType* type)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetItemType")) {
        return failure;
    }
    *type = AsItem(item)->mType;
    return 0;
}

A_Err GetItemName(AEGP_PluginID, AEGP_ItemH item, AEGP_MemHandle* name)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetItemName")) {
        return failure;
    }
    // The name is stored as UTF-8 and converted to UTF-16 for the returned memory handle.
    // utf8cpp's checked utf8to16 throws on malformed input.
    const std::string& text = AsItem(item)->mName;
    std::u16string utf16;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(utf16));
    *name = AegpThunks::NewUtf16Memory(utf16);
    return 0;
}

A_Err GetItemParentFolder(AEGP_ItemH item, AEGP_ItemH* parent)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetItemParentFolder")) {
        return failure;
    }
    *parent = HandleOf<AEGP_ItemH>(AsItem(item)->mParent);
    return 0;
}

A_Err GetItemDimensions(AEGP_ItemH item, A_long* width, A_long* height)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_GetItemDimensions")) {
        return failure;
    }
    *width = AsItem(item)->mWidth;
    *height = AsItem(item)->mHeight;
    return 0;
}

A_Err CreateNewFolder(const A_UTF16Char* name, AEGP_ItemH parent, AEGP_ItemH* folder)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Item Suite.AEGP_CreateNewFolder")) {
        return failure;
    }
    std::u16string utf16;
    // The name must be zero-terminated. Units are copied up to the first zero and then converted
    // to UTF-8 for storage, so a name that starts with zero gives an empty string.
    for (const A_UTF16Char* unit = name; *unit != 0; ++unit) {
        utf16 += static_cast<char16_t>(*unit);
    }
    std::string text;
    utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(text));
    *folder = HandleOf<AEGP_ItemH>(&AegpThunks::GetProject().AddFolder(text, AsItem(parent)));
    return 0;
}

// This one table serves both item suite versions registered at the end of the file.
const AEGP_ItemSuite kItemSuite{kGuarded<&GetFirstProjItem>, kGuarded<&GetNextProjItem>, kGuarded<&GetItemType>,     kGuarded<&GetItemName>,
                                kGuarded<&GetItemParentFolder>, kGuarded<&GetItemDimensions>, kGuarded<&CreateNewFolder>};

// ---- AEGP Footage Suite -------------------------------------------------------------------------

// Footage an item holds, lent to the plug-in: one record per footage, which the books do not wait
// for.
A_Err GetMainFootageFromItem(AEGP_ItemH item, AEGP_FootageH* footage)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_GetMainFootageFromItem")) {
        return failure;
    }
    Footage* lent = AsItem(item)->mFootage;
    // An item that holds no footage is a bad parameter, and nothing is recorded.
    if (!lent) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A live record that already lends this footage is reused, so repeated calls for one item
    // return the same handle instead of adding records.
    Record* record =
        AegpThunks::FindLive("lent footage", [lent](const Record& known) { return known.mFootage == lent; });
    if (!record) {
        // Only a new lent record stores the footage pointer. Reused ones already point at it.
        record = &AegpThunks::Make("lent footage", false);
        record->mFootage = lent;
    }
    *footage = static_cast<AEGP_FootageH>(record->mHandle);
    return 0;
}

A_Err NewFootage(AEGP_PluginID, const A_UTF16Char* path, const AEGP_FootageLayerKey*,
                 const AEGP_FileSequenceImportOptions*, AEGP_InterpretationStyle, void*, AEGP_FootageH* footage)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_NewFootage")) {
        return failure;
    }
    std::u16string text;
    // The path must be zero-terminated. It is kept as UTF-16, unlike folder names.
    for (const A_UTF16Char* unit = path; *unit != 0; ++unit) {
        text += static_cast<char16_t>(*unit);
    }
    // The footage is created in the project from the path and bound to a new record of kind
    // "footage". That record's handle is what the plug-in later adds or disposes.
    Record& record = AegpThunks::Make("footage");
    record.mFootage = &AegpThunks::GetProject().NewFootage(text);
    *footage = static_cast<AEGP_FootageH>(record.mHandle);
    return 0;
}

A_Err AddFootageToProject(AEGP_FootageH footage, AEGP_ItemH folder, AEGP_ItemH* item)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_AddFootageToProject")) {
        return failure;
    }
    // The lookup names the kind "footage", the one NewFootage makes. A handle that fails it is a
    // bad parameter.
    const Record* record = AegpThunks::Find(footage, "footage", "Add to the project");
    if (!record) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The footage pointer is read before Release, so nothing is read from the record once it is
    // released.
    Footage* added = record->mFootage;
    AegpThunks::Release(footage, "footage", "Add to the project", "AEGP Footage Suite 11.AEGP_AddFootageToProject");
    *item = HandleOf<AEGP_ItemH>(&AegpThunks::GetProject().AddFootage(*added, *AsItem(folder)));
    return 0;
}

A_Err DisposeFootage(AEGP_FootageH footage)
{
    const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_DisposeFootage");
    // As with DisposeEffect, the record is released even when a fault is reported.
    AegpThunks::Release(footage, "footage", "Dispose", "AEGP Footage Suite 11.AEGP_DisposeFootage");
    return failure;
}

// The footage behind a live footage record, owned or lent.
Footage* FindFootage(AEGP_FootageH footage, const char* operation)
{
    // Unlike AddFootageToProject, the lookup here names no kind, and it serves both the getters
    // that follow.
    const Record* record = AegpThunks::Find(footage, "", operation);
    return record ? record->mFootage : nullptr;
}

A_Err GetFootageNumFiles(AEGP_FootageH footage, A_long* numFiles, A_long* filesPerFrame)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_GetFootageNumFiles")) {
        return failure;
    }
    const Footage* found = FindFootage(footage, "Count files");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *numFiles = found->mNumFiles;
    *filesPerFrame = 1;
    return 0;
}

A_Err GetFootagePath(AEGP_FootageH footage, A_long frame, A_long, AEGP_MemHandle* path)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Footage Suite.AEGP_GetFootagePath")) {
        return failure;
    }
    const Footage* found = FindFootage(footage, "Get the path");
    if (!found) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Footage without a frame list has at most a single path, whatever frame is asked for. An
    // empty path yields a null handle with success.
    if (found->mFrames.empty()) {
        *path = found->mPath.empty() ? nullptr : AegpThunks::NewUtf16Memory(found->mPath);
        return 0;
    }
    // With a frame list, the frame picks its path. For three frames, 0 to 2 are accepted, and 3 or
    // -1 return an invalid index.
    if (frame < 0 || static_cast<std::size_t>(frame) >= found->mFrames.size()) {
        return PF_Err_INVALID_INDEX;
    }
    *path = AegpThunks::NewUtf16Memory(found->mFrames[static_cast<std::size_t>(frame)]);
    return 0;
}

const AEGP_FootageSuite kFootageSuite{kGuarded<&GetMainFootageFromItem>, kGuarded<&NewFootage>,         kGuarded<&AddFootageToProject>,
                                      kGuarded<&DisposeFootage>,         kGuarded<&GetFootageNumFiles>, kGuarded<&GetFootagePath>};

// ---- AEGP Comp Suite ----------------------------------------------------------------------------

A_Err GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* item)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Comp Suite.AEGP_GetItemFromComp")) {
        return failure;
    }
    *item = HandleOf<AEGP_ItemH>(AsComp(comp)->mItem);
    return 0;
}

const AEGP_CompSuite kCompSuite{kGuarded<&GetItemFromComp>};

// ---- AEGP Layer Suite ---------------------------------------------------------------------------

A_Err GetCompNumLayers(AEGP_CompH comp, A_long* numLayers)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetCompNumLayers")) {
        return failure;
    }
    *numLayers = static_cast<A_long>(AsComp(comp)->mLayers.size());
    return 0;
}

A_Err GetCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetCompLayerByIndex")) {
        return failure;
    }
    const auto& layers = AsComp(comp)->mLayers;
    // Index 0 is the first entry of mLayers, the same order GetLayerIndex reports and ReorderLayer
    // changes.
    if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) {
        return PF_Err_INVALID_INDEX;
    }
    *layer = HandleOf<AEGP_LayerH>(layers[static_cast<std::size_t>(index)]);
    return 0;
}

A_Err GetLayerFromLayerID(AEGP_CompH comp, AEGP_LayerIDVal id, AEGP_LayerH* layer)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerFromLayerID")) {
        return failure;
    }
    // The search by ID goes through the project and is limited to the given composition. No match
    // is reported as an invalid index.
    Layer* found = AegpThunks::GetProject().FindLayer(*AsComp(comp), id);
    if (!found) {
        return PF_Err_INVALID_INDEX;
    }
    *layer = HandleOf<AEGP_LayerH>(found);
    return 0;
}

// A composition takes footage, solids and other compositions as layers, never itself.
bool CanAdd(const Item& item, const Comp& comp)
{
    // Only footage, solid and composition items qualify. They must also be marked addable and must
    // not belong to the target composition itself.
    const bool layerType = item.mType == AEGP_ItemType_FOOTAGE || item.mType == AEGP_ItemType_SOLID ||
                           item.mType == AEGP_ItemType_COMP;
    return layerType && item.mAddable && item.mComp != &comp;
}

A_Err IsAddLayerValid(AEGP_ItemH item, AEGP_CompH comp, A_Boolean* valid)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_IsAddLayerValid")) {
        return failure;
    }
    *valid = CanAdd(*AsItem(item), *AsComp(comp)) ? 1 : 0;
    return 0;
}

A_Err AddLayer(AEGP_ItemH item, AEGP_CompH comp, AEGP_LayerH* layer)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_AddLayer")) {
        return failure;
    }
    // AddLayer applies the same rule as IsAddLayerValid, but here a refusal is a bad parameter.
    if (!CanAdd(*AsItem(item), *AsComp(comp))) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *layer = HandleOf<AEGP_LayerH>(&AegpThunks::GetProject().AddLayerOnTop(*AsComp(comp), *AsItem(item)));
    return 0;
}

A_Err GetLayerID(AEGP_LayerH layer, AEGP_LayerIDVal* id)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerID")) {
        return failure;
    }
    *id = AsLayer(layer)->mId;
    return 0;
}

A_Err GetLayerIndex(AEGP_LayerH layer, A_long* index)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerIndex")) {
        return failure;
    }
    // The index comes from a search of the parent composition's list. A layer missing from that
    // list would give an index equal to the layer count.
    const auto& layers = AsLayer(layer)->mComp->mLayers;
    *index = static_cast<A_long>(std::find(layers.begin(), layers.end(), AsLayer(layer)) - layers.begin());
    return 0;
}

A_Err ReorderLayer(AEGP_LayerH layer, A_long index)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_ReorderLayer")) {
        return failure;
    }
    auto& layers = AsLayer(layer)->mComp->mLayers;
    if (index < 0 || static_cast<std::size_t>(index) >= layers.size()) {
        return PF_Err_INVALID_INDEX;
    }
    // The layer is erased first and then inserted at index in the shortened list, so it ends at
    // exactly that index. The bounds check against the original size matches the final size. With
    // A B C and A moved to 2: erasing gives B C, and inserting at 2 gives B C A.
    layers.erase(std::find(layers.begin(), layers.end(), AsLayer(layer)));
    layers.insert(layers.begin() + index, AsLayer(layer));
    return 0;
}

A_Err GetLayerFlags(AEGP_LayerH layer, AEGP_LayerFlags* flags)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerFlags")) {
        return failure;
    }
    *flags = AsLayer(layer)->mFlags;
    return 0;
}

A_Err SetLayerFlag(AEGP_LayerH layer, AEGP_LayerFlags flag, A_Boolean value)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_SetLayerFlag")) {
        return failure;
    }
    AEGP_LayerFlags& flags = AsLayer(layer)->mFlags;
    // Only the bits in flag are set or cleared. The other flags are kept.
    flags = value ? (flags | flag) : (flags & ~flag);
    return 0;
}

A_Err GetLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerObjectType")) {
        return failure;
    }
    *type = AsLayer(layer)->mObjectType;
    return 0;
}

A_Err GetLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerParentComp")) {
        return failure;
    }
    *comp = HandleOf<AEGP_CompH>(AsLayer(layer)->mComp);
    return 0;
}

A_Err GetLayerSourceItem(AEGP_LayerH layer, AEGP_ItemH* item)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerSourceItem")) {
        return failure;
    }
    *item = HandleOf<AEGP_ItemH>(AsLayer(layer)->mSource);
    return 0;
}

// Layer times from composition times: the layer's time 0 is its start in the composition.
A_Time InMode(const Layer& layer, A_Time time, AEGP_LTimeMode mode, bool isPoint)
{
    // Only points in time shift, and only in layer time mode. Durations are the same in both
    // modes. Example: a start of 1.5 s and an in point of {90, 30} give 90 - lround(45) = {45,
    // 30}.
    if (mode == AEGP_LTimeMode_LayerTime && isPoint) {
        const double start = Seconds(layer.mStart);
        time.value -= static_cast<A_long>(std::lround(start * time.scale));
    }
    return time;
}

A_Err GetLayerDuration(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* duration)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerDuration")) {
        return failure;
    }
    *duration = InMode(*AsLayer(layer), AsLayer(layer)->mDuration, mode, false);
    return 0;
}

A_Err GetLayerInPoint(AEGP_LayerH layer, AEGP_LTimeMode mode, A_Time* inPoint)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerInPoint")) {
        return failure;
    }
    *inPoint = InMode(*AsLayer(layer), AsLayer(layer)->mInPoint, mode, true);
    return 0;
}

A_Err GetLayerToWorldXform(AEGP_LayerH layer, const A_Time*, A_Matrix4* transform)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Layer Suite.AEGP_GetLayerToWorldXform")) {
        return failure;
    }
    *transform = AsLayer(layer)->mToWorld;
    return 0;
}

const AEGP_LayerSuite kLayerSuite{
    kGuarded<&GetCompNumLayers>, kGuarded<&GetCompLayerByIndex>, kGuarded<&GetLayerFromLayerID>, kGuarded<&IsAddLayerValid>,    kGuarded<&AddLayer>,
    kGuarded<&GetLayerID>,       kGuarded<&GetLayerIndex>,       kGuarded<&ReorderLayer>,        kGuarded<&GetLayerFlags>,      kGuarded<&SetLayerFlag>,
    kGuarded<&GetLayerObjectType>, kGuarded<&GetLayerParentComp>, kGuarded<&GetLayerSourceItem>, kGuarded<&GetLayerDuration>,   kGuarded<&GetLayerInPoint>,
    kGuarded<&GetLayerToWorldXform>};

// ---- AEGP Light Suite and AEGP Camera Suite -----------------------------------------------------

A_Err GetLightType(AEGP_LayerH layer, AEGP_LightType* type)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Light Suite.AEGP_GetLightType")) {
        return failure;
    }
    // Only light layers have a light type. Any other layer is a bad parameter.
    if (AsLayer(layer)->mObjectType != AEGP_ObjectType_LIGHT) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *type = AsLayer(layer)->mLightType;
    return 0;
}

A_Err GetCameraType(AEGP_LayerH layer, AEGP_CameraType* type)
{
    if (const A_Err failure = AegpThunks::Fault("AEGP Camera Suite.AEGP_GetCameraType")) {
        return failure;
    }
    // Only camera layers have a camera type, the same test GetEffectCamera applies.
    if (AsLayer(layer)->mObjectType != AEGP_ObjectType_CAMERA) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *type = AsLayer(layer)->mCameraType;
    return 0;
}

const AEGP_LightSuite kLightSuite{kGuarded<&GetLightType>};
const AEGP_CameraSuite kCameraSuite{kGuarded<&GetCameraType>};

} // namespace

// Each suite table is registered under its suite name and version. Both item suite versions, 10
// and 14, share one table.
void AddProjectSuites(EffectHost& host)
{
    host.AddSuite(kAEGPPFInterfaceSuite1, &kPFInterfaceSuite);
    host.AddSuite(kAEGPEffectSuite2, &kEffectSuite);
    host.AddSuite(kAEGPProjSuite9, &kProjSuite);
    host.AddSuite(kAEGPItemSuite10, &kItemSuite);
    host.AddSuite(kAEGPItemSuite14, &kItemSuite);
    host.AddSuite(kAEGPFootageSuite11, &kFootageSuite);
    host.AddSuite(kAEGPCompSuite9, &kCompSuite);
    host.AddSuite(kAEGPLayerSuite14, &kLayerSuite);
    host.AddSuite(kAEGPLightSuite2, &kLightSuite);
    host.AddSuite(kAEGPCameraSuite2, &kCameraSuite);
}

} // namespace host
