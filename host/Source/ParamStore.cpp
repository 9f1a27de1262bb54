/*
 * Holds a plug-in's parameter definitions, their current values and per-index keyframes timed in
 * seconds. ValueAt blends the keyframes around a time. Checkout serves such a value and records
 * the pointer in a Ledger that Checkin settles and Audit reports on. MakeArray builds a snapshot
 * for one call, lending arbitrary data through callbacks, and TakeChanges writes back what the
 * plug-in flagged as changed.
 */
#include <GlimmerholdHost/ParamStore.h>

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace host {
namespace {

// The key is the address checked out into, so a check-in must pass that same pointer, and two
// checkouts into one pointer need two check-ins.
std::string CheckoutKey(const PF_ParamDef* def)
{
    return fmt::format("parameter checked out into {}", fmt::ptr(def));
}

// A zero scale yields 0 seconds, so keyframes set with a zero scale all land at time 0 and
// overwrite one another.
double Seconds(A_long time, A_u_long scale)
{
    return scale == 0 ? 0.0 : double(time) / double(scale);
}

double Lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

// Rounds half away from zero: from 0 to 3 at t 0.5 gives 1.5, stored as 2.
A_long LerpRounded(A_long from, A_long to, double t)
{
    return static_cast<A_long>(std::lround(Lerp(from, to, t)));
}

A_u_char LerpChannel(A_u_char from, A_u_char to, double t)
{
    return static_cast<A_u_char>(std::lround(Lerp(from, to, t)));
}

// The value t of the way from one keyframe to the next; what is no number holds from.
PF_ParamDefUnion Interpolate(PF_ParamType type, const PF_ParamDefUnion& from, const PF_ParamDefUnion& to, double t)
{
    PF_ParamDefUnion value = from;
    switch (type) {
    case PF_Param_SLIDER:
        value.sd.value = LerpRounded(from.sd.value, to.sd.value, t);
        break;
    case PF_Param_FLOAT_SLIDER:
        value.fs_d.value = Lerp(from.fs_d.value, to.fs_d.value, t);
        break;
    // The raw value is blended with no wrap around a turn, so halfway from 350 to 10 degrees gives
    // 180, not 0.
    case PF_Param_ANGLE:
        value.ad.value = LerpRounded(from.ad.value, to.ad.value, t);
        break;
    case PF_Param_POINT:
        value.td.x_value = LerpRounded(from.td.x_value, to.td.x_value, t);
        value.td.y_value = LerpRounded(from.td.y_value, to.td.y_value, t);
        break;
    case PF_Param_POINT_3D:
        value.point3d_d.x_value = Lerp(from.point3d_d.x_value, to.point3d_d.x_value, t);
        value.point3d_d.y_value = Lerp(from.point3d_d.y_value, to.point3d_d.y_value, t);
        value.point3d_d.z_value = Lerp(from.point3d_d.z_value, to.point3d_d.z_value, t);
        break;
    case PF_Param_COLOR:
        value.cd.value.alpha = LerpChannel(from.cd.value.alpha, to.cd.value.alpha, t);
        value.cd.value.red = LerpChannel(from.cd.value.red, to.cd.value.red, t);
        value.cd.value.green = LerpChannel(from.cd.value.green, to.cd.value.green, t);
        value.cd.value.blue = LerpChannel(from.cd.value.blue, to.cd.value.blue, t);
        break;
    default:
        break;
    }
    return value;
}

} // namespace

// mPointers point into mDefs, which is filled before they are taken. A handle is recorded for
// give-back only when a give-back function exists and the handle is not null.
ParamStore::ParamArray::ParamArray(std::vector<PF_ParamDef> defs, std::function<void(PF_Handle)> giveBack)
    : mDefs(std::move(defs))
    , mGiveBack(std::move(giveBack))
{
    for (PF_ParamDef& def : mDefs) {
        mPointers.push_back(&def);
        if (mGiveBack && def.param_type == PF_Param_ARBITRARY_DATA && def.u.arb_d.value) {
            mLent.push_back(def.u.arb_d.value);
        }
    }
}

// Every handle still lent goes back here; those passed to Keep were handed over and are skipped.
ParamStore::ParamArray::~ParamArray()
{
    for (const PF_Handle handle : mLent) {
        mGiveBack(handle);
    }
}

void ParamStore::ParamArray::Keep(PF_Handle handle)
{
    std::erase(mLent, handle);
}

// Value index 0 is this blank input layer with no definition, so mValues stays one longer than
// mDefinitions.
ParamStore::ParamStore(Faults& faults, ProblemSink problem)
    : mFaults(faults)
    , mProblem(std::move(problem))
{
    PF_ParamDef input{};
    input.param_type = PF_Param_LAYER;
    mValues.push_back(input);
}

bool ParamStore::IsIndex(PF_ParamIndex index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mValues.size();
}

bool ParamStore::IsLent(PF_ParamIndex index) const
{
    return mArbitrary.mLend && IsIndex(index) &&
           mValues[static_cast<std::size_t>(index)].param_type == PF_Param_ARBITRARY_DATA;
}

PF_Err ParamStore::Add(const PF_ParamDef& def)
{
    if (const PF_Err failure = mFaults.Call("inter.add_param")) {
        return failure;
    }
    // A name that fills its whole array with no terminator is refused, and nothing is stored.
    if (!std::memchr(def.name, '\0', sizeof(def.name))) {
        mProblem(fmt::format("Parameter {} was added with an unterminated name", mDefinitions.size()));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    mDefinitions.push_back(def);
    mValues.push_back(def);
    // Both callbacks receive the new value index: after the first add mValues holds 2 entries and
    // mDefinitions 1, so mAdded gets 2 - 1 = 1 and mAddHook gets 1.
    if (def.param_type == PF_Param_ARBITRARY_DATA && mArbitrary.mAdded) {
        mArbitrary.mAdded(static_cast<PF_ParamIndex>(mValues.size() - 1), def);
    }
    if (mAddHook) {
        mAddHook(static_cast<PF_ParamIndex>(mDefinitions.size()), def);
    }
    return PF_Err_NONE;
}

PF_Err ParamStore::Checkout(PF_ParamIndex index, A_long time, A_long, A_u_long timeScale, PF_ParamDef* param)
{
    if (const PF_Err failure = mFaults.Call("inter.checkout_param")) {
        return failure;
    }
    const bool stored = IsIndex(index);
    if (stored) {
        *param = ValueAt(index, time, timeScale);
        if (IsLent(index)) {
            param->u.arb_d.value = mArbitrary.mLend(index, time, timeScale);
        }
    }
    // The hook is asked even for a stored index and may change the value. It may also serve an
    // index the store lacks, in which case param keeps what the plug-in passed in.
    const bool served = mHooks.mCheckout && mHooks.mCheckout(index, {time, timeScale}, *param);
    if (!stored && !served) {
        return PF_Err_INVALID_INDEX;
    }
    // Recorded only on success, so a failed checkout needs no check-in.
    mCheckouts.Out(CheckoutKey(param));
    return PF_Err_NONE;
}

// A refused check-in still takes the parameter back, as every release of this host does: the answer
// is all that fails, and the plug-in has nothing left to give.
PF_Err ParamStore::Checkin(PF_ParamDef* param)
{
    // The injected fault is held until the check-in is settled; a pointer with no checkout
    // outstanding gets BAD_CALLBACK_PARAM instead, and nothing is given back.
    const PF_Err failure = mFaults.Call("inter.checkin_param");
    if (!mCheckouts.In(CheckoutKey(param))) {
        mProblem(fmt::format("Check-in of a parameter that is not checked out ({})", fmt::ptr(param)));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (mHooks.mCheckin) {
        mHooks.mCheckin(*param);
    }
    // Decided by the definition's type rather than IsLent, so any non-null arbitrary handle goes
    // to the give-back function, including one the hook supplied.
    if (param->param_type == PF_Param_ARBITRARY_DATA && mArbitrary.mGiveBack && param->u.arb_d.value) {
        mArbitrary.mGiveBack(param->u.arb_d.value);
    }
    return failure;
}

PF_Err ParamStore::RegisterUI(const PF_CustomUIInfo& info)
{
    if (const PF_Err failure = mFaults.Call("inter.register_ui")) {
        return failure;
    }
    mRegistrations.push_back(info);
    return PF_Err_NONE;
}

// Only ui_flags, flags and the name reach the stored value; its type is fixed and its value union
// is untouched. The whole definition is logged, and the hook sees the merged value.
PF_Err ParamStore::UpdateParamUI(PF_ParamIndex index, const PF_ParamDef& def)
{
    if (const PF_Err failure = mFaults.Call("PF Param Utils Suite.PF_UpdateParamUI")) {
        return failure;
    }
    if (!IsIndex(index)) {
        return PF_Err_INVALID_INDEX;
    }
    PF_ParamDef& value = mValues[static_cast<std::size_t>(index)];
    if (def.param_type != value.param_type) {
        mProblem(fmt::format("A UI update of parameter {} changes its type from {} to {}", index, value.param_type,
                             def.param_type));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (!std::memchr(def.name, '\0', sizeof(def.name))) {
        mProblem(fmt::format("A UI update of parameter {} has an unterminated name", index));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    value.ui_flags = def.ui_flags;
    value.flags = def.flags;
    std::memcpy(value.name, def.name, sizeof(value.name));
    mUIUpdates.push_back({index, def});
    if (mUIUpdateHook) {
        mUIUpdateHook(index, value);
    }
    return PF_Err_NONE;
}

PF_ParamDef& ParamStore::Value(PF_ParamIndex index)
{
    return mValues.at(static_cast<std::size_t>(index));
}

void ParamStore::SetKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const PF_ParamDefUnion& value)
{
    // Keys are seconds, so frame 30 at scale 30 and frame 1 at scale 1 are one keyframe, and the
    // later call replaces it.
    mKeyframes[index][Seconds(time, scale)] = value;
}

PF_ParamDef ParamStore::ValueAt(PF_ParamIndex index, A_long time, A_u_long scale) const
{
    PF_ParamDef def = mValues.at(static_cast<std::size_t>(index));
    const auto keys = mKeyframes.find(index);
    if (keys == mKeyframes.end() || keys->second.empty()) {
        return def;
    }
    const std::map<double, PF_ParamDefUnion>& frames = keys->second;
    const double seconds = Seconds(time, scale);
    // Before every keyframe the first holds, and after the last the last holds. Between keyframes
    // at 1 s (slider 0) and 3 s (slider 10), at 2 s t = (2 - 1) / (3 - 1) = 0.5 and the slider
    // reads 5; exactly at 1 s t is 0.
    const auto after = frames.upper_bound(seconds);
    if (after == frames.begin()) {
        def.u = after->second;
    } else if (after == frames.end()) {
        def.u = std::prev(after)->second;
    } else {
        const auto before = std::prev(after);
        const double t = (seconds - before->first) / (after->first - before->first);
        def.u = Interpolate(def.param_type, before->second, after->second, t);
    }
    return def;
}

ParamStore::ParamArray ParamStore::MakeArray(A_long time, A_u_long scale) const
{
    std::vector<PF_ParamDef> defs;
    for (std::size_t index = 0; index < mValues.size(); ++index) {
        PF_ParamDef& def = defs.emplace_back(ValueAt(static_cast<PF_ParamIndex>(index), time, scale));
        // Cleared so that TakeChanges sees only the flags the plug-in sets during the call.
        def.uu.change_flags = 0;
        if (IsLent(static_cast<PF_ParamIndex>(index))) {
            def.u.arb_d.value = mArbitrary.mLend(static_cast<PF_ParamIndex>(index), time, scale);
        }
    }
    return ParamArray(std::move(defs), mArbitrary.mGiveBack);
}

void ParamStore::TakeChanges(ParamArray& array)
{
    // Walks only the indices both hold. A changed lent handle is withheld from the array's
    // give-back and passed to mTake; any other changed value replaces the stored one, and its
    // keyframes are dropped so it holds at every time.
    for (std::size_t index = 0; index < array.Size() && index < mValues.size(); ++index) {
        PF_ParamDef& changed = array[index];
        if (!(changed.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE)) {
            continue;
        }
        if (IsLent(static_cast<PF_ParamIndex>(index))) {
            array.Keep(changed.u.arb_d.value);
            mArbitrary.mTake(static_cast<PF_ParamIndex>(index), changed.u.arb_d.value);
        } else {
            mValues[index].u = changed.u;
            mKeyframes.erase(static_cast<PF_ParamIndex>(index));
        }
    }
}

// One finding per outstanding checkout; a pointer checked out twice yields two.
std::vector<std::string> ParamStore::Audit() const
{
    std::vector<std::string> findings;
    for (const std::string& checkout : mCheckouts.Outstanding()) {
        findings.push_back(checkout + " was never checked in");
    }
    return findings;
}

} // namespace host
