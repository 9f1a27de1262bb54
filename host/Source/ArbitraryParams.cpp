/*
 * Keeps the host's side of the effect's arbitrary-data parameters. For each one it holds the
 * plug-in's refcon, its default, a current value and keyframes keyed by seconds, and every
 * operation on those handles goes to the plug-in as a PF_Cmd_ARBITRARY_CALLBACK through Send.
 * ParamStore reaches this object through the hooks the constructor installs: Added registers a
 * parameter, Lend hands out a fresh copy for a time, Take adopts a lent handle as the new value,
 * and GiveBack disposes of one. Lent handles stay in mLent with their refcon until they are taken
 * or given back. Audit reports those still out, plus every problem collected on the way.
 */
#include <GlimmerholdHost/ArbitraryParams.h>

#include <GlimmerholdHost/EffectHost.h>

#include <fmt/format.h>

#include <cstring>
#include <iterator>

namespace host {
namespace {

constexpr const char* kAuditName = "arbitrary data";

// A zero scale maps every time to 0 seconds, so such a time never divides by zero and lands on the
// earliest keyframe.
double Seconds(A_long time, A_u_long scale)
{
    return scale == 0 ? 0.0 : double(time) / double(scale);
}

// Every other field of the request is zeroed, so each callback starts from a clean union and only
// the selector is set.
PF_ArbParamsExtra Request(A_long which)
{
    PF_ArbParamsExtra extra{};
    extra.which_function = which;
    return extra;
}

} // namespace

ArbitraryParams::ArbitraryParams(EffectHost& host)
    : mHost(host)
{
    // The hooks capture this, so the destructor must clear them before the object goes away or
    // ParamStore would call into freed memory.
    ParamStore::ArbitraryHooks hooks;
    hooks.mAdded = [this](PF_ParamIndex index, const PF_ParamDef& def) { Added(index, def); };
    hooks.mLend = [this](PF_ParamIndex index, A_long time, A_u_long scale) { return Lend(index, time, scale); };
    hooks.mTake = [this](PF_ParamIndex index, PF_Handle handle) { Take(index, handle); };
    hooks.mGiveBack = [this](PF_Handle handle) { GiveBack(handle); };
    mHost.Params().SetArbitraryHooks(std::move(hooks));
    mHost.AddAudit(kAuditName, [this] { return Audit(); });
    // Parameters defined before this object existed are registered here. Position 0 of the
    // definitions is parameter index 1, so position 2 becomes index 3.
    const std::vector<PF_ParamDef>& added = mHost.Params().Definitions();
    for (std::size_t index = 0; index < added.size(); ++index) {
        if (added[index].param_type == PF_Param_ARBITRARY_DATA) {
            Added(static_cast<PF_ParamIndex>(index + 1), added[index]);
        }
    }
}

ArbitraryParams::~ArbitraryParams()
{
    mHost.Params().SetArbitraryHooks({});
    mHost.AddAudit(kAuditName, {});
}

void ArbitraryParams::Problem(std::string text)
{
    mProblems.push_back(std::move(text));
}

PF_Err ArbitraryParams::Send(PF_ArbParamsExtra& extra, const char* name)
{
    // Each request's name is recorded before sending, so the record keeps the order the plug-in
    // saw, failed calls included.
    mRequests.emplace_back(name);
    return mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &extra);
}

PF_Err ArbitraryParams::New(void* refcon, PF_Handle& handle)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_NEW_FUNC);
    // The plug-in writes into made, and the caller's handle is assigned only on success, so a
    // failed NEW leaves it as it was. Copy, Interpolate, Unflatten and Scan follow the same rule.
    PF_Handle made = nullptr;
    extra.u.new_func_params = {refcon, &made};
    const PF_Err result = Send(extra, "NEW");
    if (result == PF_Err_NONE) {
        handle = made;
    }
    return result;
}

PF_Err ArbitraryParams::Dispose(void* refcon, PF_Handle handle)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_DISPOSE_FUNC);
    extra.u.dispose_func_params = {refcon, handle};
    return Send(extra, "DISPOSE");
}

PF_Err ArbitraryParams::Copy(void* refcon, PF_Handle source, PF_Handle& copy)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_COPY_FUNC);
    PF_Handle made = nullptr;
    extra.u.copy_func_params = {refcon, source, &made};
    const PF_Err result = Send(extra, "COPY");
    if (result == PF_Err_NONE) {
        copy = made;
    }
    return result;
}

PF_Err ArbitraryParams::Interpolate(void* refcon, double t, PF_Handle left, PF_Handle right, PF_Handle& mixed)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_INTERP_FUNC);
    PF_Handle made = nullptr;
    extra.u.interp_func_params = {refcon, left, right, t, &made};
    const PF_Err result = Send(extra, "INTERP");
    if (result == PF_Err_NONE) {
        mixed = made;
    }
    return result;
}

PF_Err ArbitraryParams::Compare(void* refcon, PF_Handle a, PF_Handle b, A_long& result)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_COMPARE_FUNC);
    // The caller's result is written only when the plug-in answers without error; the -1 never
    // leaves this method.
    A_long answer = -1;
    extra.u.compare_func_params = {refcon, a, b, &answer};
    const PF_Err error = Send(extra, "COMPARE");
    if (error == PF_Err_NONE) {
        result = answer;
    }
    return error;
}

PF_Err ArbitraryParams::Flatten(void* refcon, PF_Handle handle, std::string& bytes)
{
    // Flattening takes two calls: FLAT_SIZE asks for the byte count, then FLATTEN fills a buffer
    // of exactly that size. bytes is replaced only if both succeed.
    PF_ArbParamsExtra sizeRequest = Request(PF_Arbitrary_FLAT_SIZE_FUNC);
    A_u_long size = 0;
    sizeRequest.u.flat_size_func_params = {refcon, handle, &size};
    if (const PF_Err result = Send(sizeRequest, "FLAT_SIZE")) {
        return result;
    }
    std::string buffer(size, '\0');
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_FLATTEN_FUNC);
    extra.u.flatten_func_params = {refcon, handle, size, buffer.data()};
    const PF_Err result = Send(extra, "FLATTEN");
    if (result == PF_Err_NONE) {
        bytes = std::move(buffer);
    }
    return result;
}

PF_Err ArbitraryParams::Unflatten(void* refcon, const std::string& bytes, PF_Handle& handle)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_UNFLATTEN_FUNC);
    PF_Handle made = nullptr;
    extra.u.unflatten_func_params = {refcon, static_cast<A_u_long>(bytes.size()), bytes.data(), &made};
    const PF_Err result = Send(extra, "UNFLATTEN");
    if (result == PF_Err_NONE) {
        handle = made;
    }
    return result;
}

PF_Err ArbitraryParams::Print(void* refcon, PF_Handle handle, std::string& text)
{
    PF_ArbParamsExtra sizeRequest = Request(PF_Arbitrary_PRINT_SIZE_FUNC);
    A_u_long size = 0;
    sizeRequest.u.print_size_func_params = {refcon, handle, &size};
    if (const PF_Err result = Send(sizeRequest, "PRINT_SIZE")) {
        return result;
    }
    // The buffer is pre-filled with a non-NUL byte, so a plug-in that writes no terminator is
    // caught by strnlen below. For example, size 8 with "abc" and a NUL written gives a length of
    // 3, while eight written bytes with no NUL give a length of 8, which counts as damaged.
    std::string buffer(size, '\x7f');
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_PRINT_FUNC);
    extra.u.print_func_params = {refcon, 0, handle, size, buffer.data()};
    if (const PF_Err result = Send(extra, "PRINT")) {
        return result;
    }
    const std::size_t length = strnlen(buffer.data(), buffer.size());
    if (length == buffer.size()) {
        Problem(fmt::format("A printed value of {} bytes has no terminating NUL", size));
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    text.assign(buffer.data(), length);
    return PF_Err_NONE;
}

PF_Err ArbitraryParams::Scan(void* refcon, const std::string& text, PF_Handle& handle)
{
    PF_ArbParamsExtra extra = Request(PF_Arbitrary_SCAN_FUNC);
    PF_Handle made = nullptr;
    extra.u.scan_func_params = {refcon, text.c_str(), static_cast<A_u_long>(text.size()), &made};
    const PF_Err result = Send(extra, "SCAN");
    if (result == PF_Err_NONE) {
        handle = made;
    }
    return result;
}

ArbitraryParams::Param* ArbitraryParams::Find(PF_ParamIndex index)
{
    const auto found = mParams.find(index);
    return found == mParams.end() ? nullptr : &found->second;
}

const ArbitraryParams::Param* ArbitraryParams::Find(PF_ParamIndex index) const
{
    const auto found = mParams.find(index);
    return found == mParams.end() ? nullptr : &found->second;
}

void ArbitraryParams::Added(PF_ParamIndex index, const PF_ParamDef& def)
{
    // The entry is created on first sight or overwritten if the parameter is added again; the
    // value and keyframes are left alone.
    Param& param = mParams[index];
    param.mRefcon = def.u.arb_d.refconPV;
    param.mDefault = def.u.arb_d.dephault;
}

void* ArbitraryParams::Refcon(PF_ParamIndex index) const
{
    const Param* param = Find(index);
    return param ? param->mRefcon : nullptr;
}

PF_Handle ArbitraryParams::Default(PF_ParamIndex index) const
{
    const Param* param = Find(index);
    return param ? param->mDefault : nullptr;
}

PF_Handle ArbitraryParams::Value(PF_ParamIndex index)
{
    Param* param = Find(index);
    if (!param) {
        return nullptr;
    }
    // The value is filled lazily: on first use it becomes a COPY of the default. If that copy
    // fails, the problem is recorded and null is returned, and the next call tries again.
    if (!param->mValue && param->mDefault) {
        if (Copy(param->mRefcon, param->mDefault, param->mValue) != PF_Err_NONE) {
            Problem(fmt::format("The default of parameter {} could not be copied: {}", index, mHost.LastMessage()));
        }
    }
    return param->mValue;
}

PF_Handle ArbitraryParams::Lend(PF_ParamIndex index, A_long time, A_u_long scale)
{
    Param* param = Find(index);
    if (!param) {
        return nullptr;
    }
    PF_Handle lent = nullptr;
    PF_Err result = PF_Err_NONE;
    // With no keyframes the lent handle is a copy of the value. Otherwise upper_bound finds the
    // first keyframe strictly later than the time. If that keyframe is the first, or there is
    // none, the nearest end is copied. Between two keys the plug-in interpolates. For example,
    // with keys at 1 s and 3 s, a time of 2 s gives t = 0.5; exactly 1 s gives t = 0, and 3 s or
    // later copies the 3 s key.
    if (param->mKeyframes.empty()) {
        result = Copy(param->mRefcon, Value(index), lent);
    } else {
        const double seconds = Seconds(time, scale);
        const auto after = param->mKeyframes.upper_bound(seconds);
        if (after == param->mKeyframes.begin()) {
            result = Copy(param->mRefcon, after->second, lent);
        } else if (after == param->mKeyframes.end()) {
            result = Copy(param->mRefcon, std::prev(after)->second, lent);
        } else {
            const auto before = std::prev(after);
            const double t = (seconds - before->first) / (after->first - before->first);
            result = Interpolate(param->mRefcon, t, before->second, after->second, lent);
        }
    }
    if (result != PF_Err_NONE) {
        Problem(fmt::format("The value of parameter {} could not be lent: {}", index, mHost.LastMessage()));
        return nullptr;
    }
    // Every lent handle is remembered with its refcon, so GiveBack can dispose of it and Audit can
    // report one that never comes back.
    mLent[lent] = param->mRefcon;
    return lent;
}

void ArbitraryParams::GiveBack(PF_Handle handle)
{
    const auto found = mLent.find(handle);
    if (found == mLent.end()) {
        Problem(fmt::format("Arbitrary-data handle {} came back without being lent", fmt::ptr(handle)));
        return;
    }
    void* refcon = found->second;
    // The entry is erased before DISPOSE, so the handle counts as returned even if the plug-in
    // fails to dispose of it.
    mLent.erase(found);
    if (Dispose(refcon, handle) != PF_Err_NONE) {
        Problem(fmt::format("A lent handle could not be disposed of: {}", mHost.LastMessage()));
    }
}

void ArbitraryParams::Take(PF_ParamIndex index, PF_Handle handle)
{
    Param* param = Find(index);
    // Erasing from mLent moves ownership of the handle to the parameter. A handle that was never
    // lent is refused and stays the plug-in's.
    if (!param || mLent.erase(handle) == 0) {
        Problem(fmt::format("Parameter {} was changed to a handle the host did not lend", index));
        return;
    }
    // The values are compared only when there are no keyframes. Otherwise same stays NOT_EQUAL, so
    // the taken handle drops every keyframe and becomes the one static value.
    A_long same = PF_ArbCompare_NOT_EQUAL;
    if (param->mKeyframes.empty() && Compare(param->mRefcon, Value(index), handle, same) != PF_Err_NONE) {
        Problem(fmt::format("The new value of parameter {} could not be compared: {}", index, mHost.LastMessage()));
    }
    // An unchanged value keeps the existing handle and disposes of the new one, so the keyframes
    // and the current value stay as they are.
    if (same == PF_ArbCompare_EQUAL) {
        Dispose(param->mRefcon, handle);
        return;
    }
    DropKeyframes(*param);
    Dispose(param->mRefcon, param->mValue);
    param->mValue = handle;
}

void ArbitraryParams::DropKeyframes(Param& param)
{
    // Each keyframe handle is disposed through the plug-in before the map is cleared, so none is
    // left owned by nobody.
    for (const auto& [seconds, handle] : param.mKeyframes) {
        Dispose(param.mRefcon, handle);
    }
    param.mKeyframes.clear();
}

std::string ArbitraryParams::PrintValue(PF_ParamIndex index)
{
    std::string text;
    // When printing fails, Print leaves text untouched, so the result is an empty string and the
    // problem is recorded.
    if (Print(Refcon(index), Value(index), text) != PF_Err_NONE) {
        Problem(fmt::format("The value of parameter {} could not be printed: {}", index, mHost.LastMessage()));
    }
    return text;
}

PF_Err ArbitraryParams::ScanValue(PF_ParamIndex index, const std::string& text)
{
    Param* param = Find(index);
    PF_Handle scanned = nullptr;
    if (const PF_Err result = Scan(Refcon(index), text, scanned); result != PF_Err_NONE || !param) {
        return result;
    }
    // A scanned value replaces both the current value and all keyframes, as a taken value does.
    DropKeyframes(*param);
    Dispose(param->mRefcon, param->mValue);
    param->mValue = scanned;
    return PF_Err_NONE;
}

PF_Err ArbitraryParams::ScanKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const std::string& text)
{
    Param* param = Find(index);
    PF_Handle scanned = nullptr;
    if (const PF_Err result = Scan(Refcon(index), text, scanned); result != PF_Err_NONE || !param) {
        return result;
    }
    // A keyframe at the same number of seconds is replaced; the slot's old handle is disposed of
    // first, and a new slot starts as null.
    PF_Handle& slot = param->mKeyframes[Seconds(time, scale)];
    Dispose(param->mRefcon, slot);
    slot = scanned;
    return PF_Err_NONE;
}

PF_Err ArbitraryParams::Save(SavedProject& project)
{
    // Everything is flattened into a local map and moved into project only at the end, so a
    // failure partway leaves the caller's project as it was. Value may COPY the default in on the
    // way.
    SavedProject saved;
    for (auto& [index, param] : mParams) {
        SavedParam& flat = saved[index];
        if (const PF_Err result = Flatten(param.mRefcon, Value(index), flat.mValue)) {
            return result;
        }
        for (const auto& [seconds, handle] : param.mKeyframes) {
            if (const PF_Err result = Flatten(param.mRefcon, handle, flat.mKeyframes[seconds])) {
                return result;
            }
        }
    }
    project = std::move(saved);
    return PF_Err_NONE;
}

PF_Err ArbitraryParams::Open(const SavedProject& project)
{
    // Opening runs in two phases. First every saved parameter the host knows is unflattened into
    // opened, stopping at the first failure; saved indices with no registered parameter are
    // skipped.
    std::map<PF_ParamIndex, Param> opened;
    PF_Err result = PF_Err_NONE;
    for (const auto& [index, flat] : project) {
        const Param* param = Find(index);
        if (!param) {
            continue;
        }
        Param& made = opened[index];
        made.mRefcon = param->mRefcon;
        result = Unflatten(made.mRefcon, flat.mValue, made.mValue);
        for (auto key = flat.mKeyframes.begin(); result == PF_Err_NONE && key != flat.mKeyframes.end(); ++key) {
            result = Unflatten(made.mRefcon, key->second, made.mKeyframes[key->first]);
        }
        if (result != PF_Err_NONE) {
            break;
        }
    }
    // Then either all results are adopted, with the old value and keyframes disposed of, or, after
    // any failure, everything built is disposed of and the current state is left untouched.
    for (auto& [index, made] : opened) {
        Param& param = mParams[index];
        if (result != PF_Err_NONE) {
            DropKeyframes(made);
            Dispose(made.mRefcon, made.mValue);
            continue;
        }
        DropKeyframes(param);
        Dispose(param.mRefcon, param.mValue);
        param.mValue = made.mValue;
        param.mKeyframes = std::move(made.mKeyframes);
    }
    return result;
}

void ArbitraryParams::Close()
{
    // Outstanding lends are disposed of first and forgotten, so a later Audit reports none of
    // them.
    for (const auto& [handle, refcon] : mLent) {
        Dispose(refcon, handle);
    }
    mLent.clear();
    // Parameter entries and their refcons stay registered; only their handles are disposed of and
    // nulled.
    for (auto& [index, param] : mParams) {
        DropKeyframes(param);
        Dispose(param.mRefcon, param.mValue);
        Dispose(param.mRefcon, param.mDefault);
        param.mValue = nullptr;
        param.mDefault = nullptr;
    }
}

std::vector<std::string> ArbitraryParams::Audit() const
{
    // The findings are the recorded problems followed by one line for each handle still lent.
    std::vector<std::string> findings = mProblems;
    for (const auto& [handle, refcon] : mLent) {
        findings.push_back(fmt::format("Arbitrary-data handle {} was lent and never given back", fmt::ptr(handle)));
    }
    return findings;
}

} // namespace host
