#pragma once

#include <GlimmerholdHost/Layers.h>
#include <GlimmerholdHost/Worlds.h>

#include <Host/EffectRecords.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class EffectHost;

// One frame rendered through smart rendering, as the host renders it: SMART_PRE_RENDER for a
// requested rectangle, SMART_RENDER with an output world of the pre-render's result rectangle in
// the layers' depth (rows padded and guarded), then the pre-render data given back through the
// plug-in's deleter. The frame serves the pre-render and render callbacks of the commands it sends,
// on the sending thread, so frames may render at once on several threads; the layers give the
// pixels and the world suite.
//
// It keeps books of every checkout id: a reused id, pixels of an id the pre-render did not check
// out, pixels checked out twice, never checked in or checked in when not out, and a callback of a
// frame outside its own commands are problems.
class SmartRenderFrame {
public:
    SmartRenderFrame(EffectHost& host, Layers& layers);
    // Gives the pre-render data back if the frame still holds it.
    ~SmartRenderFrame();
    SmartRenderFrame(const SmartRenderFrame&) = delete;
    SmartRenderFrame& operator=(const SmartRenderFrame&) = delete;

    PF_Err PreRender(const PF_LRect& request);
    // Needs a pre-render that succeeded.
    PF_Err Render();
    // Gives the pre-render data back, as the host does once the frame is done.
    void End();

    const PF_PreRenderOutput& GetPreRenderOutput() const { return mPreRenderOutput; }
    // The output world of the render; null before Render.
    World* Output() const { return mOutput; }

    // Every checkout_layer of the pre-render, in call order.
    std::vector<Layers::LayerCheckout> LayerCheckouts() const;
    int PixelCheckoutCount() const;
    int PixelCheckinCount() const;
    int OutputCheckoutCount() const;

    // Misuses, pixels still out and overwritten guard bytes of the output; empty when the books
    // balance.
    std::vector<std::string> Audit() const;

private:
    friend struct FrameThunks;

    PF_Err Send(PF_Cmd cmd, void* extra);
    void Problem(std::string text);

    EffectHost* mHost;
    Layers* mLayers;
    mutable std::mutex mMutex;
    PF_PreRenderInput mPreRenderInput{};
    PF_PreRenderOutput mPreRenderOutput{};
    PF_PreRenderExtra mPreRenderExtra{};
    PF_SmartRenderInput mSmartRenderInput{};
    PF_SmartRenderExtra mSmartRenderExtra{};
    World* mOutput = nullptr;
    std::vector<Layers::LayerCheckout> mLayerCheckouts;
    std::map<A_long, World*> mPixelsOut;
    int mPixelCheckouts = 0;
    int mPixelCheckins = 0;
    int mOutputCheckouts = 0;
    std::vector<std::string> mProblems;
};

} // namespace host
