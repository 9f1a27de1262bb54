#pragma once

#include <Host/EffectRecords.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

class EffectHost;

// The host's side of arbitrary-data parameters. Their values are handles only the plug-in can read,
// so every operation is a request to it (ARBITRARY_CALLBACK) with the refcon of the parameter's
// definition: the host keeps the definition's default, the value and its keyframes, lends each
// command and check-out a copy (or, between two keyframes, the interpolation), compares what a
// command changed with what it holds, and saves and opens projects through the flat form.
//
// It serves the effect host's parameter store from construction to destruction. Every handle the
// plug-in made is disposed of through the plug-in again by Close(), which must come before
// GLOBAL_SETDOWN.
class ArbitraryParams {
public:
    explicit ArbitraryParams(EffectHost& host);
    ~ArbitraryParams();
    ArbitraryParams(const ArbitraryParams&) = delete;
    ArbitraryParams& operator=(const ArbitraryParams&) = delete;

    // One request each; the result is the command's. Out values are written only on success.
    PF_Err New(void* refcon, PF_Handle& handle);
    PF_Err Dispose(void* refcon, PF_Handle handle);
    PF_Err Copy(void* refcon, PF_Handle source, PF_Handle& copy);
    PF_Err Interpolate(void* refcon, double t, PF_Handle left, PF_Handle right, PF_Handle& mixed);
    PF_Err Compare(void* refcon, PF_Handle a, PF_Handle b, A_long& result);
    // FLAT_SIZE, then FLATTEN into a buffer of that size.
    PF_Err Flatten(void* refcon, PF_Handle handle, std::string& bytes);
    PF_Err Unflatten(void* refcon, const std::string& bytes, PF_Handle& handle);
    // PRINT_SIZE, then PRINT; text is what precedes the NUL.
    PF_Err Print(void* refcon, PF_Handle handle, std::string& text);
    PF_Err Scan(void* refcon, const std::string& text, PF_Handle& handle);

    // The parameter's refcon, default and value (made from the default on first use); null for a
    // parameter that is not arbitrary data.
    void* Refcon(PF_ParamIndex index) const;
    PF_Handle Default(PF_ParamIndex index) const;
    PF_Handle Value(PF_ParamIndex index);
    // The parameter's value or keyframe as the plug-in prints it.
    std::string PrintValue(PF_ParamIndex index);
    // Replaces the value by the scan of text, dropping the keyframes.
    PF_Err ScanValue(PF_ParamIndex index, const std::string& text);
    // A keyframe at time (in units of scale) holding the scan of text.
    PF_Err ScanKeyframe(PF_ParamIndex index, A_long time, A_u_long scale, const std::string& text);

    // The project as saved: per parameter, the flat value and the flat keyframes.
    struct SavedParam {
        std::string mValue;
        std::map<double, std::string> mKeyframes;
    };
    using SavedProject = std::map<PF_ParamIndex, SavedParam>;
    PF_Err Save(SavedProject& project);
    // Replaces every saved parameter's value and keyframes by the unflattened ones.
    PF_Err Open(const SavedProject& project);

    // Disposes of every handle held through the plug-in.
    void Close();

    // Every request sent, in order: "NEW", "COPY", ...
    const std::vector<std::string>& Requests() const { return mRequests; }
    // Handles lent and not yet back, and requests that failed where the host could not refuse.
    std::vector<std::string> Audit() const;

private:
    struct Param {
        void* mRefcon = nullptr;
        PF_Handle mDefault = nullptr;
        PF_Handle mValue = nullptr;
        std::map<double, PF_Handle> mKeyframes;
    };

    PF_Err Send(PF_ArbParamsExtra& extra, const char* name);
    Param* Find(PF_ParamIndex index);
    const Param* Find(PF_ParamIndex index) const;
    void Added(PF_ParamIndex index, const PF_ParamDef& def);
    PF_Handle Lend(PF_ParamIndex index, A_long time, A_u_long scale);
    void Take(PF_ParamIndex index, PF_Handle handle);
    void GiveBack(PF_Handle handle);
    void DropKeyframes(Param& param);
    void Problem(std::string text);

    EffectHost& mHost;
    std::map<PF_ParamIndex, Param> mParams;
    // Lent handles and the refcon to give each back with.
    std::map<PF_Handle, void*> mLent;
    std::vector<std::string> mRequests;
    std::vector<std::string> mProblems;
};

} // namespace host
