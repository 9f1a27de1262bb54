/*
 * Builds an in-memory project model: folders, compositions, footage and layers are created through
 * Project and linked by raw pointers into its stores. An item gets the root folder as its parent
 * unless another is given, and comps and their items point at each other. Layers take ids from one
 * running counter and belong to one comp's ordered layer list. Layer setters return the layer so
 * calls can be chained. AddParamStream keeps a list of parameter streams whose slot 0 is the input
 * layer.
 */
#include <GlimmerholdHost/Project.h>

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace host {

Layer& Layer::SetOneD(AEGP_LayerStream stream, double value)
{
    // Starting from a zeroed value leaves the union's unwritten bytes defined; the map entry is
    // replaced whole, so setting a stream again overwrites it.
    AEGP_StreamVal2 streamValue{};
    streamValue.one_d = value;
    mStreams[stream] = streamValue;
    return *this;
}

Layer& Layer::SetThreeD(AEGP_LayerStream stream, double x, double y, double z)
{
    AEGP_StreamVal2 streamValue{};
    streamValue.three_d = {x, y, z};
    mStreams[stream] = streamValue;
    return *this;
}

Layer& Layer::SetColor(AEGP_LayerStream stream, double red, double green, double blue, double alpha)
{
    AEGP_StreamVal2 streamValue{};
    // The color member lists alpha first, so the arguments are reordered: SetColor(s, 1, 0.5, 0,
    // 0.8) stores {0.8, 1, 0.5, 0}.
    streamValue.color = {alpha, red, green, blue};
    mStreams[stream] = streamValue;
    return *this;
}

Layer& Layer::SetTranslation(double x, double y, double z)
{
    // Translation goes in the bottom row, columns 0 to 2; the rest of the matrix keeps its values.
    mToWorld.mat[3][0] = x;
    mToWorld.mat[3][1] = y;
    mToWorld.mat[3][2] = z;
    return *this;
}

Project::Project()
{
    // The root lives in the item store but is not pushed to mItems, so mItems lists only items
    // added later. Items, comps and layers keep pointers into these stores, so the stores must
    // keep their elements in place as they grow.
    mRoot = &mItemStore.emplace_back();
    mRoot->mType = AEGP_ItemType_FOLDER;
    mRoot->mName = "Root";
}

Item& Project::NewItem(AEGP_ItemType type, const std::string& name, Item* parent)
{
    Item& item = mItemStore.emplace_back();
    item.mType = type;
    item.mName = name;
    // A null parent files the item under the root folder.
    item.mParent = parent ? parent : mRoot;
    mItems.push_back(&item);
    return item;
}

Item& Project::AddFolder(const std::string& name, Item* parent)
{
    return NewItem(AEGP_ItemType_FOLDER, name, parent);
}

Comp& Project::AddComp(const std::string& name, A_long width, A_long height, A_Ratio frameRate, Item* parent)
{
    Item& item = NewItem(AEGP_ItemType_COMP, name, parent);
    item.mWidth = width;
    item.mHeight = height;
    Comp& comp = mComps.emplace_back();
    comp.mItem = &item;
    comp.mFrameRate = frameRate;
    item.mComp = &comp;
    return comp;
}

Item& Project::AddFootageItem(const std::string& name, const std::u16string& path, A_long width, A_long height,
                              Item* parent)
{
    Item& item = NewItem(AEGP_ItemType_FOOTAGE, name, parent);
    item.mWidth = width;
    item.mHeight = height;
    item.mFootage = &NewFootage(path);
    // An empty path means no file, so the count is set to zero; otherwise the count that
    // NewFootage leaves stands.
    if (path.empty()) {
        item.mFootage->mNumFiles = 0;
    }
    return item;
}

Item& Project::AddSequenceItem(const std::string& name, const std::vector<std::u16string>& frames, A_long width,
                               A_long height, Item* parent)
{
    // The first frame serves as the footage path; with no frames the path is empty and the count
    // set below is 0.
    Item& item = AddFootageItem(name, frames.empty() ? std::u16string() : frames.front(), width, height, parent);
    item.mFootage->mNumFiles = static_cast<A_long>(frames.size());
    item.mFootage->mFrames = frames;
    return item;
}

Layer& Project::AddLayer(Comp& comp, const std::string& name, AEGP_ObjectType type, Item* source)
{
    Layer& layer = mLayers.emplace_back();
    // Ids come from one counter shared by all comps, so no two layers of a project share one.
    layer.mId = mNextLayerId++;
    layer.mName = name;
    layer.mObjectType = type;
    layer.mSource = source;
    layer.mComp = &comp;
    comp.mLayers.push_back(&layer);
    return layer;
}

Layer& Project::AddCamera(Comp& comp, const std::string& name, AEGP_CameraType type)
{
    Layer& layer = AddLayer(comp, name, AEGP_ObjectType_CAMERA);
    layer.mCameraType = type;
    return layer;
}

Layer& Project::AddLight(Comp& comp, const std::string& name, AEGP_LightType type)
{
    Layer& layer = AddLayer(comp, name, AEGP_ObjectType_LIGHT);
    layer.mLightType = type;
    return layer;
}

Layer& Project::AddLayerOnTop(Comp& comp, Item& source)
{
    Layer& layer = AddLayer(comp, source.mName, AEGP_ObjectType_AV, &source);
    // Rotating by one moves the new layer from the back to the front: [A, B, C] plus D gives [D,
    // A, B, C].
    std::rotate(comp.mLayers.begin(), comp.mLayers.end() - 1, comp.mLayers.end());
    return layer;
}

Footage& Project::NewFootage(const std::u16string& path)
{
    Footage& footage = mFootage.emplace_back();
    footage.mPath = path;
    return footage;
}

Item& Project::AddFootage(Footage& footage, Item& folder)
{
    const std::u16string& path = footage.mPath;
    // The item name is the text after the last forward or back slash, or the whole path if there
    // is none: u"clips\\shot/a.mov" names the item "a.mov". utf16to8 throws on malformed UTF-16.
    const auto slash = path.find_last_of(u"/\\");
    const std::u16string fileName = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
    std::string name;
    utf8::utf16to8(fileName.begin(), fileName.end(), std::back_inserter(name));
    Item& item = NewItem(AEGP_ItemType_FOOTAGE, name, &folder);
    item.mFootage = &footage;
    return item;
}

EffectStream& Project::AddParamStream(PF_ParamIndex index, const PF_ParamDef& def)
{
    // Slot 0 is the input layer, added on the first call; its layer id is 0 when no effect layer
    // is set.
    if (mEffectStreams.empty()) {
        EffectStream& input = mEffectStreams.emplace_back();
        input.mName = "Input Layer";
        input.mValue.layer_id = mEffectLayer ? mEffectLayer->mId : 0;
    }
    // Growing to index + 1 leaves skipped slots default-built: a first call with index 3 gives
    // four slots, with 1 and 2 empty.
    if (mEffectStreams.size() <= static_cast<std::size_t>(index)) {
        mEffectStreams.resize(static_cast<std::size_t>(index) + 1);
    }
    EffectStream& stream = mEffectStreams[static_cast<std::size_t>(index)];
    // The slot is reset before it is filled, so a repeated index replaces the stream, and index 0
    // replaces the input layer entry.
    stream = {};
    // def.name is a fixed buffer that may lack a terminator, so strnlen caps the length at the
    // buffer's size.
    stream.mName.assign(def.name, strnlen(def.name, sizeof(def.name)));
    stream.mFlags = (def.ui_flags & PF_PUI_INVISIBLE) != 0 ? AEGP_DynStreamFlag_HIDDEN : 0;
    return stream;
}

Layer* Project::FindLayer(Comp& comp, AEGP_LayerIDVal id)
{
    const auto found =
        std::find_if(comp.mLayers.begin(), comp.mLayers.end(), [id](const Layer* layer) { return layer->mId == id; });
    // Linear search by id; nullptr when the comp has no such layer.
    return found == comp.mLayers.end() ? nullptr : *found;
}

} // namespace host
