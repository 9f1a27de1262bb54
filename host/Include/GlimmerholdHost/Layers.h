#pragma once

#include <GlimmerholdHost/Ledger.h>
#include <GlimmerholdHost/Worlds.h>

#include <Host/EffectRecords.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

class EffectHost;

// The layers behind the effect's layer parameters and the worlds the host hands out for them: to
// PF_CHECKOUT_PARAM, to the smart pre-render's checkout_layer and to the smart render's
// checkout_layer_pixels, in the depth set here, rows padded and guarded. Serves the world suite and
// keeps books of every check-out: a pixel check-out of an id the pre-render did not check out, a
// second check-out or check-in of the same pixels, and pixels never checked in are problems.
//
// One exists at a time, beside the host it serves.
class Layers {
public:
    explicit Layers(EffectHost& host);
    ~Layers();
    Layers(const Layers&) = delete;
    Layers& operator=(const Layers&) = delete;

    // The layer of a layer parameter (host index) at every time, or at one time (value in the
    // host's time units) in preference to the former. A parameter without a layer gives worlds
    // without pixels.
    void SetLayer(PF_ParamIndex index, Image image);
    void SetLayerAt(PF_ParamIndex index, A_long time, Image image);
    // A layer parameter without a layer chosen.
    void SetNoLayer(PF_ParamIndex index);
    void SetDepth(WorldDepth depth) { mDepth = depth; }

    // A world the world suite knows, kept while this object lives (output worlds of RENDER, worlds
    // of other pixel formats).
    World& Keep(std::unique_ptr<World> world);
    // The bounds of the layer of a parameter at a time in layer space; all zero without a layer.
    PF_LRect LayerBounds(PF_ParamIndex index, A_long time) const;
    // A world of the layer's pixels inside request (all of them when null), in the depth set here,
    // kept while this object lives.
    World& LayerWorld(PF_ParamIndex index, A_long time, const PF_LRect* request);
    WorldDepth GetDepth() const { return mDepth; }

    // The records of a SMART_PRE_RENDER asking for request; valid until the next call.
    PF_PreRenderExtra* PreRenderExtra(const PF_LRect& request);
    // The records of the SMART_RENDER that follows it, with the pre-render data and an output
    // world of the pre-render's result rectangle; valid until EndSmartRender.
    PF_SmartRenderExtra* SmartRenderExtra();
    // Frees the pre-render data through the plug-in's deleter and forgets the pre-render's
    // check-outs, as the host does once a frame is done.
    void EndSmartRender();

    // The output world of the current smart render; null before SmartRenderExtra.
    World* Output() { return mOutput.get(); }

    struct LayerCheckout {
        A_long mId;
        PF_ParamIndex mIndex;
        A_long mTime;
        PF_LRect mRect;
    };
    // Every checkout_layer of the current pre-render, in call order.
    std::vector<LayerCheckout> LayerCheckouts() const;
    // Pixel check-outs made so far in the current smart render, and output check-outs.
    int PixelCheckoutCount() const;
    int OutputCheckoutCount() const;
    // PF_CHECKOUT_PARAM calls of layer parameters made so far, and those checked in again.
    int ParamCheckoutCount() const;
    int ParamCheckinCount() const;
    // The times of the layer parameters checked in so far, in check-in order.
    std::vector<A_long> ParamCheckinTimes() const;

    // Misuses and everything still checked out; empty when the books balance.
    std::vector<std::string> Audit() const;

private:
    friend struct LayerThunks;

    static Layers& Active();
    const Image* FindLayer(PF_ParamIndex index, A_long time) const;
    World& MakeLayerWorld(PF_ParamIndex index, A_long time, const PF_LRect* request);
    void Problem(std::string text);

    EffectHost* mHost;
    mutable std::recursive_mutex mMutex;
    WorldDepth mDepth = WorldDepth::Bits8;
    std::map<PF_ParamIndex, Image> mLayers;
    std::map<std::pair<PF_ParamIndex, A_long>, Image> mLayersAtTime;
    std::set<PF_ParamIndex> mLayerParams; // every index served, with or without a layer
    std::deque<std::unique_ptr<World>> mWorlds;
    std::map<const PF_EffectWorld*, PF_PixelFormat> mFormats;

    PF_PreRenderInput mPreRenderInput{};
    PF_PreRenderOutput mPreRenderOutput{};
    PF_PreRenderExtra mPreRenderExtra{};
    PF_SmartRenderInput mSmartRenderInput{};
    PF_SmartRenderExtra mSmartRenderExtra{};
    std::unique_ptr<World> mOutput;

    std::vector<LayerCheckout> mLayerCheckouts;
    std::map<A_long, World*> mPixelsOut;
    int mPixelCheckouts = 0;
    int mOutputCheckouts = 0;
    struct ParamOut {
        World* mWorld;
        A_long mTime;
    };
    std::map<const PF_ParamDef*, ParamOut> mParamsOut;
    int mParamCheckouts = 0;
    std::vector<A_long> mParamCheckinTimes;
    std::vector<std::string> mProblems;
};

} // namespace host
