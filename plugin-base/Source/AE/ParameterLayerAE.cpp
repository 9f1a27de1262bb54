/*
 * Reads and writes layer-choice parameters through the AEGP suites. The parameter's effect stream
 * holds a layer id, which is read and written at layer time 0, and an id of 0 means no layer is
 * chosen. GetParameterLayer resolves that id in the effect layer's composition, with slot 0
 * standing for the effect's own layer. The path getters follow the layer to its footage and files,
 * showing problems to the user when asked. SetLayerParameterFromFile points a parameter at a file:
 * it reuses a layer of the composition, then a project item, and only then imports new footage
 * into a named folder, adding a hidden layer below the effect.
 */
#include <PluginBase/AE/ParameterLayerAE.h>

#include <PluginBase/AE/AEGP/Comp.h>
#include <PluginBase/AE/AEGP/Effect.h>
#include <PluginBase/AE/AEGP/Footage.h>
#include <PluginBase/AE/AEGP/Project.h>
#include <PluginBase/AE/AEGP/Stream.h>
#include <PluginBase/AE/AEGP/StreamValue.h>
#include <PluginBase/AE/AEGP/Suites.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/PluginBase.h>

#include <Host/HostValues.h>

namespace ko {
namespace {

// A layer choice is not animated: it is read at the layer's time 0.
constexpr A_Time kLayerChoiceTime{0, 1};
// Message kind passed to ShowMessage for every report in this file.
constexpr int32_t kFootageMessageKind = 2;
constexpr const char* kNotFootageMessage = "Failed to get a path: the layer must be of type footage";
constexpr const char* kNotAFileMessage = "Failed to get a path: the footage is not an imported file";

AEGP_LayerIDVal ReadLayerId(AEGP::Stream& stream)
{
    // Callers treat the id 0 as "no layer chosen".
    return stream.GetNewStreamValue(AEGP_LTimeMode_LayerTime, kLayerChoiceTime, true).GetValue().val.layer_id;
}

void WriteLayerId(AEGP::Stream& stream, AEGP_LayerIDVal id)
{
    AEGP::StreamValue value = stream.GetNewStreamValue(AEGP_LTimeMode_LayerTime, kLayerChoiceTime, false);
    value.GetValue().val.layer_id = id;
    // The new id takes effect only when the changed value is set back on the stream.
    stream.SetStreamValue(value);
}

void Report(bool reportErrors, const char* message)
{
    if (reportErrors) {
        GetPluginBase().ShowMessage(message, kFootageMessageKind);
    }
}

// The layer's source when it is footage.
std::optional<AEGP::Item> FootageSource(AEGP::Layer& layer)
{
    AEGP::Item item = layer.GetLayerSourceItem(0);
    // A layer with no source item, or whose source is not footage, has no footage source.
    if (!item.GetHandle() || item.GetItemType() != AEGP_ItemType_FOOTAGE) {
        return std::nullopt;
    }
    return item;
}

std::filesystem::path FirstFilePath(AEGP::Item& footageItem)
{
    // Takes the path of file 0 of the main footage.
    return footageItem.GetMainFootageFromItem().GetFootagePath(0, 0);
}

// The file behind the layer; empty when its source is no imported file.
std::filesystem::path LayerFilePath(AEGP::Layer& layer)
{
    std::optional<AEGP::Item> item = FootageSource(layer);
    return item ? FirstFilePath(*item) : std::filesystem::path();
}

std::optional<AEGP::Layer> FindLayerOfFile(AEGP::Comp& comp, const std::filesystem::path& path)
{
    const A_long count = comp.GetCompNumLayers();
    // Layers are searched in composition order, and the first whose first file equals path wins.
    for (A_long index = 0; index < count; ++index) {
        AEGP::Layer layer = comp.GetCompLayerByIndex(index);
        if (std::optional<AEGP::Item> item = FootageSource(layer); item && FirstFilePath(*item) == path) {
            return layer;
        }
    }
    return std::nullopt;
}

// The first project item, in the host's order, that matches.
template <typename Match>
std::optional<AEGP::Item> FindProjectItem(AEGP::Project& project, Match match)
{
    std::optional<AEGP::Item> item(project.GetFirstProjItem());
    // The walk ends at the first item with an empty handle, so the optional always holds a value
    // inside the loop.
    while (item->GetHandle()) {
        if (match(*item)) {
            return item;
        }
        item.emplace(project.GetNextProjItem(*item));
    }
    return std::nullopt;
}

std::optional<AEGP::Item> FindItemOfFile(AEGP::Suites& suites, const std::filesystem::path& path)
{
    // Only project index 0 is searched.
    AEGP::Project project = suites.GetProjectByIndex(0);
    return FindProjectItem(project, [&path](AEGP::Item& item) {
        return item.GetItemType() == AEGP_ItemType_FOOTAGE && FirstFilePath(item) == path;
    });
}

// A new layer of item directly below the effect's layer, with its video off: it only feeds the
// parameter and must not show by itself.
AEGP::Layer AddLayerBelowEffect(AEGP::Comp& comp, AEGP::Layer& effectLayer, const AEGP::Item& item)
{
    AEGP::Layer layer = comp.AddLayer(item);
    const A_long effectIndex = effectLayer.GetLayerIndex();
    const A_long index = layer.GetLayerIndex();
    // The effect's index is read after AddLayer, so it already counts the new layer. With the new
    // layer at 0 and the effect at 3, moving the new layer to 3 shifts the effect up to 2, leaving
    // the new layer directly below it.
    if (index < effectIndex) {
        layer.ReorderLayer(effectIndex);
    } else if (index != effectIndex + 1) {
        layer.ReorderLayer(effectIndex + 1);
    }
    layer.SetLayerFlag(AEGP_LayerFlag_VIDEO_ACTIVE, false);
    return layer;
}

// Chooses a new layer of item for the parameter; an item the composition cannot take changes
// nothing.
void ChooseNewLayer(AEGP::Stream& stream, AEGP::Comp& comp, AEGP::Layer& effectLayer, const AEGP::Item& item)
{
    // When the composition cannot take the item, the stream keeps its current layer.
    if (!comp.IsAddLayerValid(item)) {
        return;
    }
    WriteLayerId(stream, AddLayerBelowEffect(comp, effectLayer, item).GetLayerID());
}

} // namespace

std::optional<AEGP::Layer> GetParameterLayer(AEGP::Suites& suites, int32_t hostIndex)
{
    AEGP::Effect effect = suites.GetEffect();
    AEGP::Layer effectLayer = effect.GetEffectLayer();
    // Slot 0 is the effect's own layer, not a chosen one.
    if (hostIndex == 0) {
        return effectLayer;
    }
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(hostIndex);
    const AEGP_LayerIDVal id = ReadLayerId(stream);
    if (id == 0) {
        return std::nullopt;
    }
    return effectLayer.GetLayerParentComp().GetLayerFromLayerID(id);
}

bool HasParameterLayer(int32_t hostIndex)
{
    AEGP::Suites suites;
    return GetParameterLayer(suites, hostIndex).has_value();
}

std::filesystem::path GetLayerFootagePath(int32_t hostIndex, bool reportErrors)
{
    AEGP::Suites suites;
    std::optional<AEGP::Layer> layer = GetParameterLayer(suites, hostIndex);
    // With no layer chosen the result is empty, and nothing is shown to the user.
    if (!layer) {
        return {};
    }
    std::optional<AEGP::Item> item = FootageSource(*layer);
    if (!item) {
        Report(reportErrors, kNotFootageMessage);
        return {};
    }
    std::filesystem::path path = FirstFilePath(*item);
    // A footage item with no file path is reported, and its empty path is still returned.
    if (path.empty()) {
        Report(reportErrors, kNotAFileMessage);
    }
    return path;
}

std::vector<std::filesystem::path> GetLayerFootagePaths(int32_t hostIndex, bool reportErrors)
{
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(hostIndex);
    const AEGP_LayerIDVal id = ReadLayerId(stream);
    if (id == 0) {
        return {};
    }
    AEGP::Layer layer = effect.GetEffectLayer().GetLayerParentComp().GetLayerFromLayerID(id);
    std::optional<AEGP::Item> item = FootageSource(layer);
    if (!item) {
        Report(reportErrors, kNotFootageMessage);
        return {};
    }
    AEGP::Footage footage = item->GetMainFootageFromItem();
    const A_long count = footage.GetFootageNumFiles();
    std::vector<std::filesystem::path> paths;
    // Collects one path per file of the footage, stopping at the first empty one.
    for (A_long frame = 0; frame < count; ++frame) {
        std::filesystem::path path = footage.GetFootagePath(frame, 0);
        if (path.empty()) {
            break;
        }
        paths.push_back(std::move(path));
    }
    // The result is all or nothing. With 3 files where the second has no path, only 1 path is
    // collected, which is not 3, so the call reports and returns an empty list.
    if (count == 0 || paths.size() != static_cast<std::size_t>(count)) {
        Report(reportErrors, kNotAFileMessage);
        return {};
    }
    return paths;
}

void SetLayerParameterFromFile(int32_t hostIndex, const std::filesystem::path& path, const std::string& folderName)
{
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    AEGP::Layer effectLayer = effect.GetEffectLayer();
    AEGP::Comp comp = effectLayer.GetLayerParentComp();
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(hostIndex);
    const AEGP_LayerIDVal id = ReadLayerId(stream);
    if (id != 0) {
        AEGP::Layer current = comp.GetLayerFromLayerID(id);
        // A chosen layer whose source has no file also compares equal to an empty path, so it
        // stays chosen.
        if (LayerFilePath(current) == path) {
            return;
        }
    } else if (path.empty()) {
        return;
    }
    // Reached only with a layer chosen, so an empty path clears the choice.
    if (path.empty()) {
        WriteLayerId(stream, 0);
        return;
    }
    if (std::optional<AEGP::Layer> layer = FindLayerOfFile(comp, path)) {
        WriteLayerId(stream, layer->GetLayerID());
        return;
    }
    if (std::optional<AEGP::Item> item = FindItemOfFile(suites, path)) {
        ChooseNewLayer(stream, comp, effectLayer, *item);
        return;
    }
    // The footage is imported without an interpretation dialog.
    AEGP::Footage footage = suites.NewFootage(path, nullptr, nullptr, AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS);
    AEGP::Item folder = FindOrCreateProjectFolder(suites, folderName);
    ChooseNewLayer(stream, comp, effectLayer, folder.AddFootageToProject(footage));
}

void ClearLayerParameter(int32_t hostIndex)
{
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(hostIndex);
    // The id is written only when a layer is chosen, so an empty choice is left unchanged.
    if (ReadLayerId(stream) != 0) {
        WriteLayerId(stream, 0);
    }
}

// Only a folder matches: importing into another item of the same name would fail.
AEGP::Item FindOrCreateProjectFolder(AEGP::Suites& suites, const std::string& name)
{
    // An empty name uses the project root. Otherwise the first folder with that exact name
    // directly under the root is used, or a new one is created there.
    AEGP::Project project = suites.GetProjectByIndex(0);
    AEGP::Item root = project.GetProjectRootFolder();
    if (name.empty()) {
        return root;
    }
    std::optional<AEGP::Item> folder = FindProjectItem(project, [&](AEGP::Item& item) {
        return item.GetItemType() == AEGP_ItemType_FOLDER &&
               item.GetItemParentFolder().GetHandle() == root.GetHandle() && item.GetItemName() == name;
    });
    return folder ? *folder : root.CreateNewFolder(name);
}

} // namespace ko
