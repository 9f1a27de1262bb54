#pragma once

#include <Host/EffectRecords.h>
#include <Host/HostValues.h>
#include <Host/Suites.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace host {

struct Comp;
struct Footage;

// A project item: a folder, a composition, a solid or footage. Names are UTF-8.
struct Item {
    AEGP_ItemType mType = AEGP_ItemType_NONE;
    std::string mName;
    Item* mParent = nullptr;
    A_long mWidth = 0;
    A_long mHeight = 0;
    Comp* mComp = nullptr;       // a composition's own
    Footage* mFootage = nullptr; // footage and solids
    // False for an item that no composition takes as a layer.
    bool mAddable = true;
};

// Footage; a path of none is footage that is not a file (a solid).
struct Footage {
    std::u16string mPath;
    A_long mNumFiles = 1;
    // An image sequence's files in frame order, the first being mPath; empty for one file.
    std::vector<std::u16string> mFrames;
};

// A layer of a composition. Times are composition times; stream values and the transform hold at
// every time.
struct Layer {
    AEGP_LayerIDVal mId = 0;
    std::string mName;
    AEGP_ObjectType mObjectType = AEGP_ObjectType_AV;
    AEGP_LayerFlags mFlags = AEGP_LayerFlag_VIDEO_ACTIVE;
    A_Time mInPoint{0, 1};
    A_Time mDuration{10, 1};
    // Composition time of the layer's time 0.
    A_Time mStart{0, 1};
    // Row-vector convention: the translation is the last row.
    A_Matrix4 mToWorld{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    std::map<AEGP_LayerStream, AEGP_StreamVal2> mStreams;
    AEGP_LightType mLightType = AEGP_LightType_NONE;
    AEGP_CameraType mCameraType = AEGP_CameraType_NONE;
    Item* mSource = nullptr;
    Comp* mComp = nullptr;

    Layer& SetOneD(AEGP_LayerStream stream, double value);
    Layer& SetThreeD(AEGP_LayerStream stream, double x, double y, double z);
    Layer& SetColor(AEGP_LayerStream stream, double red, double green, double blue, double alpha);
    Layer& SetTranslation(double x, double y, double z);
};

struct Comp {
    Item* mItem = nullptr;
    A_Ratio mFrameRate{24, 1};
    // Top first: index 0 is the top layer.
    std::vector<Layer*> mLayers;
};

// One parameter stream of the effect.
struct EffectStream {
    std::string mName;
    AEGP_StreamVal2 mValue{};
    AEGP_DynStreamFlags mFlags = 0;
};

// A mask path of the effect's layer: straight segments between its vertices.
struct MaskPath {
    PF_PathID mId = 0;
    bool mOpen = false;
    std::vector<PF_PathVertex> mVertices;
};

// The project the host stand-in's AEGP suites serve: items in project order under a root folder,
// compositions and their layers, and the one effect instance with its layer, parameter streams and
// mask paths. Everything lives as long as the project, at a fixed address (handles point at it).
class Project {
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    Item& Root() { return *mRoot; }
    Item& AddFolder(const std::string& name, Item* parent = nullptr);
    Comp& AddComp(const std::string& name, A_long width, A_long height, A_Ratio frameRate = {24, 1},
                  Item* parent = nullptr);
    // Footage of the file at path; an empty path makes a solid, footage that is no file, as the host
    // keeps solids.
    Item& AddFootageItem(const std::string& name, const std::u16string& path, A_long width, A_long height,
                         Item* parent = nullptr);
    // Footage of an image sequence, one file per frame.
    Item& AddSequenceItem(const std::string& name, const std::vector<std::u16string>& frames, A_long width,
                          A_long height, Item* parent = nullptr);
    // A new layer below the comp's others.
    Layer& AddLayer(Comp& comp, const std::string& name, AEGP_ObjectType type = AEGP_ObjectType_AV,
                    Item* source = nullptr);
    Layer& AddCamera(Comp& comp, const std::string& name, AEGP_CameraType type = AEGP_CameraType_PERSPECTIVE);
    Layer& AddLight(Comp& comp, const std::string& name, AEGP_LightType type);
    // A new layer of source on top of comp, as the host adds one.
    Layer& AddLayerOnTop(Comp& comp, Item& source);
    Footage& NewFootage(const std::u16string& path);
    // An item of footage that the project now holds, in folder.
    Item& AddFootage(Footage& footage, Item& folder);

    // Items in project order, the root folder not among them.
    const std::vector<Item*>& Items() const { return mItems; }
    Layer* FindLayer(Comp& comp, AEGP_LayerIDVal id);

    // The effect instance.
    void PlaceEffect(Layer& layer) { mEffectLayer = &layer; }
    Layer* EffectLayer() const { return mEffectLayer; }
    std::vector<EffectStream>& EffectStreams() { return mEffectStreams; }
    // The stream of the parameter the host added at index, named as defined and hidden when defined
    // invisible; the streams before it that are missing are made first, the input layer's (0)
    // choosing the effect's layer.
    EffectStream& AddParamStream(PF_ParamIndex index, const PF_ParamDef& def);
    std::vector<MaskPath>& MaskPaths() { return mMaskPaths; }

private:
    Item& NewItem(AEGP_ItemType type, const std::string& name, Item* parent);

    std::deque<Item> mItemStore;
    std::deque<Comp> mComps;
    std::deque<Layer> mLayers;
    std::deque<Footage> mFootage;
    Item* mRoot = nullptr;
    std::vector<Item*> mItems;
    AEGP_LayerIDVal mNextLayerId = 1;
    Layer* mEffectLayer = nullptr;
    std::vector<EffectStream> mEffectStreams;
    std::vector<MaskPath> mMaskPaths;
};

} // namespace host
