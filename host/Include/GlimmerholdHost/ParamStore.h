#pragma once

#include <GlimmerholdHost/Faults.h>
#include <GlimmerholdHost/Ledger.h>

#include <Host/EffectRecords.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host {

// The effect instance's parameters as the host keeps them: the definitions added at PARAMS_SETUP,
// each parameter's value (one value, or keyframes between which numbers move linearly), check-outs
// at any time with their balance, the custom UI registration and the UI updates the plug-in sends.
class ParamStore {
public:
    using ProblemSink = std::function<void(std::string)>;
    using AddHook = std::function<void(PF_ParamIndex index, const PF_ParamDef& def)>;
    using UIUpdateHook = std::function<void(PF_ParamIndex index, const PF_ParamDef& def)>;

    // One UI update the plug-in sent, as sent.
    struct UIUpdate {
        PF_ParamIndex mIndex = 0;
        PF_ParamDef mDef{};
    };

    // The parameter array of one command: every parameter's value at one time, in host order.
    class ParamArray {
    public:
        ParamArray(std::vector<PF_ParamDef> defs);
        ParamArray(const ParamArray&) = delete;
        ParamArray& operator=(const ParamArray&) = delete;

        PF_ParamList List() { return mPointers.data(); }
        PF_ParamDef& operator[](std::size_t index) { return mDefs[index]; }
        std::size_t Size() const { return mDefs.size(); }

    private:
        std::vector<PF_ParamDef> mDefs;
        std::vector<PF_ParamDef*> mPointers;
    };

    // Lets a source of layer pixels answer check-outs: checkout fills the definition of the
    // parameter at a time and answers whether it serves that parameter; checkin sees every
    // definition given back.
    struct CheckoutHooks {
        std::function<bool(PF_ParamIndex index, const A_Time& time, PF_ParamDef& def)> mCheckout;
        std::function<void(const PF_ParamDef& def)> mCheckin;
    };

    ParamStore(Faults& faults, ProblemSink problem);
    void SetCheckoutHooks(CheckoutHooks hooks) { mHooks = std::move(hooks); }

    // The interact callbacks and the param utils suite's function.
    PF_Err Add(const PF_ParamDef& def);
    PF_Err Checkout(PF_ParamIndex index, A_long time, A_long timeStep, A_u_long timeScale, PF_ParamDef* param);
    PF_Err Checkin(PF_ParamDef* param);
    PF_Err RegisterUI(const PF_CustomUIInfo& info);
    PF_Err UpdateParamUI(PF_ParamIndex index, const PF_ParamDef& def);

    // The definitions as added, with the pointers in them (names of items, texts) as given. The
    // first is parameter 1: parameter 0 is the effect's input layer, which the host defines.
    const std::vector<PF_ParamDef>& Definitions() const { return mDefinitions; }
    // Called after each parameter the host added; the project model gives it a stream with it.
    void SetAddHook(AddHook hook) { mAddHook = std::move(hook); }
    const std::vector<PF_CustomUIInfo>& UIRegistrations() const { return mRegistrations; }
    const std::vector<UIUpdate>& UIUpdates() const { return mUIUpdates; }
    // Called after each UI update the host took; the project model follows name changes with it.
    void SetUIUpdateHook(UIUpdateHook hook) { mUIUpdateHook = std::move(hook); }

    // Parameters by host index, the input layer 0 included.

    // The parameter's value when it has no keyframes, with its definition's UI state as the
    // latest update left it. Starts as the definition.
    PF_ParamDef& Value(PF_ParamIndex index);
    // A keyframe at time (in units of scale) holding value's union.
    void SetKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const PF_ParamDefUnion& value);
    // The value at time: the one value, or the keyframes' value there (held before the first and
    // after the last; numbers between two keyframes move linearly, the rest hold the earlier).
    PF_ParamDef ValueAt(PF_ParamIndex index, A_long time, A_u_long scale) const;

    ParamArray MakeArray(A_long time, A_u_long scale) const;
    // Takes the values that the plug-in marked changed in array as the parameters' new values.
    void TakeChanges(ParamArray& array);

    // Check-outs not checked in.
    int CheckedOut() const { return mCheckouts.Total(); }
    std::vector<std::string> Audit() const;

private:
    bool IsIndex(PF_ParamIndex index) const;

    Faults& mFaults;
    ProblemSink mProblem;
    std::vector<PF_ParamDef> mDefinitions;
    std::vector<PF_ParamDef> mValues;
    std::map<PF_ParamIndex, std::map<double, PF_ParamDefUnion>> mKeyframes;
    std::vector<PF_CustomUIInfo> mRegistrations;
    std::vector<UIUpdate> mUIUpdates;
    AddHook mAddHook;
    UIUpdateHook mUIUpdateHook;
    CheckoutHooks mHooks;
    Ledger mCheckouts;
};

} // namespace host
