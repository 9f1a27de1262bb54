#pragma once

#include <GlimmerholdHost/Faults.h>
#include <GlimmerholdHost/HandleTable.h>
#include <GlimmerholdHost/Ledger.h>
#include <GlimmerholdHost/Module.h>
#include <GlimmerholdHost/ParamStore.h>
#include <GlimmerholdHost/Registration.h>

#include <Host/EffectRecords.h>
#include <Host/Suites.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct HostOptions {
    A_long mApplId = kApplIdAfterEffects;
    // Moves every unlocked handle after each command, as a host may between calls.
    bool mRelocate = false;
};

// The host stand-in: drives one plug-in module through its entry points with one effect instance,
// serves the suites and callbacks, and keeps books of everything it hands out, stricter than a real
// host: every handle, lock, suite, check-out and host object, every misuse, and every leak.
//
// One host exists at a time: the suites are plain C functions that find it through a process-wide
// pointer.
class EffectHost {
public:
    explicit EffectHost(Module module, HostOptions options = {});
    ~EffectHost();
    EffectHost(const EffectHost&) = delete;
    EffectHost& operator=(const EffectHost&) = delete;

    // The in_data the next commands start from. The host overwrites what it owns on every call:
    // callbacks, basic suite, effect reference, application id, global and sequence data.
    PF_InData& InData() { return mInData; }

    // Sends one command to EffectMain and answers its result. Commands may nest (a plug-in that
    // calls back into the host which sends another command).
    PF_Err Send(PF_Cmd cmd, void* extra = nullptr, PF_ParamList params = nullptr, PF_LayerDef* output = nullptr);
    // Send with the parameter array at in_data's current time; the values the command marked
    // changed become the parameters' values when it succeeds.
    PF_Err SendWithParams(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);

    // in_data and out_data of the latest command that finished, and its return message.
    const PF_InData& LastInData() const { return mLastInData; }
    const PF_OutData& LastOutData() const { return mLastOutData; }
    std::string LastMessage() const;

    // The global-data handle the host keeps for the module; null outside GLOBAL_SETUP..SETDOWN.
    PF_Handle GetGlobalData() const { return mGlobalData; }

    HandleTable& Handles() { return mHandles; }
    const HandleTable& Handles() const { return mHandles; }
    Faults& GetFaults() { return mFaults; }

    // Serves table under suite; later host work adds its suites here.
    void AddSuite(const SuiteId& suite, const void* table);

    // Holds the whole host state for one call of a suite function served beside the host: one host
    // serves many render threads, and its books and project change under this one lock. Calls may
    // nest on one thread.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> HoldState() const
    {
        return std::unique_lock(mMutex);
    }

    // Adds the findings of a service served beside the host to Audit() under name; an empty
    // function removes them.
    void AddAudit(const std::string& name, std::function<std::vector<std::string>()> audit);

    // The parameters the plug-in registered as a transition's input, in order.
    const std::vector<PF_ParamIndex>& TransitionInputs() const { return mTransitionInputs; }

    // Every (done, total) the plug-in reported through the progress callback, in order.
    const std::vector<std::pair<A_long, A_long>>& ProgressReports() const { return mProgressReports; }

    // Lets a source of layer pixels answer PF_CHECKOUT_PARAM: checkout fills the definition of the
    // parameter at a time and answers whether it serves that parameter; checkin sees every
    // definition given back.
    using ParamCheckoutHooks = ParamStore::CheckoutHooks;
    void SetParamCheckoutHooks(ParamCheckoutHooks hooks);

    // The parameters added at PARAMS_SETUP, in order.
    const std::vector<PF_ParamDef>& GetAddedParams() const { return mParams.Definitions(); }
    // The instance's parameters: definitions, values, check-outs and UI updates.
    ParamStore& Params() { return mParams; }

    // What the module registered before its first command, and its property list; empty for entry
    // points given directly.
    const std::optional<Registration>& GetRegistration() const { return mRegistration; }
    const std::optional<PiPL>& GetPiPL() const { return mPiPL; }
    const AEGPRegistry& Aegp() const { return mAegp; }

    // Calls every registered idle hook once, as the host does when it is idle, and answers their
    // results.
    std::vector<A_Err> PumpIdle();

    // The instance's sequence data as the host keeps it between commands (null when it has none).
    PF_Handle GetSequenceData() const { return mSequenceData; }
    // The flat sequence data saved with the project at the latest SEQUENCE_FLATTEN or
    // GET_FLATTENED_SEQUENCE_DATA.
    const std::vector<uint8_t>& GetSavedSequenceData() const { return mSavedSequenceData; }
    // Opens the instance from saved sequence data, as a host opening a project: the bytes go into a
    // new handle that the next SEQUENCE_RESETUP receives. The handle held before is given up.
    void LoadSequenceData(const std::vector<uint8_t>& bytes);
    // Gives up the sequence data the host still holds, as a host closing the project does after a
    // SEQUENCE_SETDOWN that failed.
    void DiscardSequenceData();

    // Message boxes the plug-in showed (caption, then text) and the button that answers them.
    const std::vector<std::pair<std::string, std::string>>& MessageBoxes() const { return mMessageBoxes; }
    void SetMessageBoxAnswer(A_long answer) { mMessageBoxAnswer = answer; }

    // Every misuse seen so far (double disposal, releases of what was not acquired, suites still
    // held at the end of a command, ...).
    std::vector<std::string> Problems() const;

    // Problems() and everything still out: live or locked handles, acquired suites, checked-out
    // parameters. Empty when the books balance.
    std::vector<std::string> Audit() const;

private:
    friend struct HostThunks;
    friend struct RegistrationThunks;

    static EffectHost& Active();
    void Problem(std::string text);
    PF_ProgPtr EffectRef();
    void Register();
    void TakeGlobalData(PF_Cmd cmd, PF_Err result, const PF_OutData& outData);
    void TakeSequenceData(PF_Cmd cmd, PF_Err result, const PF_OutData& outData);
    void SaveSequenceData(PF_Handle handle);
    void CheckAgainstPiPL(const PF_OutData& outData);

    Module mModule;
    HostOptions mOptions;
    mutable std::recursive_mutex mMutex;
    PF_InData mInData{};
    PF_InData mLastInData{};
    PF_OutData mLastOutData{};
    PF_Handle mGlobalData = nullptr;
    HandleTable mHandles;
    Faults mFaults;
    Ledger mSuitesOut;
    std::vector<std::string> mProblems;
    std::map<std::pair<std::string, int32_t>, const void*> mSuites;
    ParamStore mParams;
    std::optional<PiPL> mPiPL;
    std::optional<Registration> mRegistration;
    AEGPRegistry mAegp;
    PF_Handle mSequenceData = nullptr;
    std::vector<uint8_t> mSavedSequenceData;
    std::vector<std::pair<std::string, std::string>> mMessageBoxes;
    A_long mMessageBoxAnswer = 1;
    std::map<std::string, std::function<std::vector<std::string>()>> mAudits;
    std::vector<std::pair<A_long, A_long>> mProgressReports;
    std::vector<PF_ParamIndex> mTransitionInputs;
    int mDepth = 0;
    int mInstance = 0; // what the effect reference points at
};

} // namespace host
