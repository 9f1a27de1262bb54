/*
 * Runs one effect module the way a host would: it registers the module, hands it C suites and
 * callbacks, sends it commands and records what the module gets wrong as problems for a later
 * audit. The C entry points in HostThunks reach the single live EffectHost through a global
 * pointer that the constructor sets and the destructor clears. Each of them takes the host's
 * recursive mutex, so a callback made from inside locked code can lock again. Send builds each
 * command's input from stored defaults plus the current global and sequence data, calls the
 * module, then takes back the returned data and checks that acquired suites are balanced.
 */
#include <GlimmerholdHost/EffectHost.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace host {
namespace {

// This is the one host that the C thunks serve. The constructor sets it only when it is null, so a
// second host throws instead of replacing the first.
std::atomic<EffectHost*> gActive{nullptr};

// Suites acquired and not yet released on this thread: a command checks only its own thread's, as
// other threads may be inside commands of their own.
thread_local int tSuitesHeld = 0;

// This is the key for the outstanding-suite ledger and for messages; for example, name "PF Handle
// Suite" and version 2 give "PF Handle Suite v2".
std::string SuiteKey(std::string_view name, int32_t version)
{
    return fmt::format("{} v{}", name, version);
}

} // namespace

// The C functions the host hands to the module. Each finds the active host and keeps its books.
struct HostThunks {
    using Lock = std::lock_guard<std::recursive_mutex>;

    // The result is cleared first, so every failure path hands back null. An injected failure is
    // checked before the lookup, so it wins even for a registered suite. A suite marked removed
    // answers not-found as if it were never added. A suite marked emptied is still counted as
    // acquired and must be released, but the module gets null for it.
    static SPErr AcquireSuite(const char* name, int32_t version, const void** suite)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        *suite = nullptr;
        if (const SPErr failure = host.mFaults.Call("SPBasicSuite.AcquireSuite")) {
            return failure;
        }
        const auto found = host.mSuites.find({name, version});
        if (found == host.mSuites.end() || host.mFaults.IsRemoved(name, version)) {
            return kSPSuiteNotFoundError;
        }
        host.mSuitesOut.Out(SuiteKey(name, version));
        ++tSuitesHeld;
        *suite = host.mFaults.IsEmptied(name, version) ? nullptr : found->second;
        return 0;
    }

    // The fault call is counted before the ledger check, so call numbers advance whether or not
    // the release is valid. Releasing a suite that is not out is recorded as a problem and leaves
    // this thread's count unchanged.
    static SPErr ReleaseSuite(const char* name, int32_t version)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        // A refused release still gives the suite back: the answer is all that fails.
        const SPErr failure = host.mFaults.Call("SPBasicSuite.ReleaseSuite");
        if (!host.mSuitesOut.In(SuiteKey(name, version))) {
            host.Problem(fmt::format("Release of {}, which is not acquired", SuiteKey(name, version)));
            return kSPSuiteNotFoundError;
        }
        --tSuitesHeld;
        return failure;
    }

    // An injected failure returns null without creating a block, so the table's serials and made
    // sizes are untouched.
    static PF_Handle NewHandle(A_u_longlong size)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (host.mFaults.Call("PF Handle Suite.host_new_handle")) {
            return nullptr;
        }
        return host.mHandles.New(size);
    }

    static void* LockHandle(PF_Handle handle)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (host.mFaults.Call("PF Handle Suite.host_lock_handle")) {
            return nullptr;
        }
        return host.mHandles.Lock(handle);
    }

    // Unlock, dispose and size return no error code, so an injected failure here only advances the
    // call count; the handle work is done regardless.
    static void UnlockHandle(PF_Handle handle)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        host.mFaults.Call("PF Handle Suite.host_unlock_handle");
        host.mHandles.Unlock(handle);
    }

    static void DisposeHandle(PF_Handle handle)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        host.mFaults.Call("PF Handle Suite.host_dispose_handle");
        host.mHandles.Dispose(handle);
    }

    static A_u_longlong GetHandleSize(PF_Handle handle)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        host.mFaults.Call("PF Handle Suite.host_get_handle_size");
        return host.mHandles.Size(handle);
    }

    // The parameter callbacks make no fault call of their own here. They go straight to the
    // parameter store, which the constructor gave the same fault set.
    static PF_Err CheckoutParam(PF_ProgPtr, PF_ParamIndex index, A_long time, A_long timeStep, A_u_long timeScale,
                                PF_ParamDef* param)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        return host.mParams.Checkout(index, time, timeStep, timeScale, param);
    }

    static PF_Err CheckinParam(PF_ProgPtr, PF_ParamDef* param)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        return host.mParams.Checkin(param);
    }

    static PF_Err AddParam(PF_ProgPtr, PF_ParamIndex, PF_ParamDef* def)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        return host.mParams.Add(*def);
    }

    static PF_Err RegisterUI(PF_ProgPtr, PF_CustomUIInfo* info)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        return host.mParams.RegisterUI(*info);
    }

    static PF_Err UpdateParamUI(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        return host.mParams.UpdateParamUI(index, *def);
    }

    // The report is recorded before the fault call, so a progress call answered with a failure
    // still appears in mProgressReports.
    static PF_Err Progress(PF_ProgPtr, A_long done, A_long total)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        host.mProgressReports.emplace_back(done, total);
        return host.mFaults.Call("inter.progress");
    }

    // The index is recorded only when the call is not failed.
    static PF_Err RegisterTransitionInputParam(PF_ProgPtr, PF_ParamIndex index)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (const PF_Err failure = host.mFaults.Call("PF Transition Suite.RegisterTransitionInputParam")) {
            return failure;
        }
        host.mTransitionInputs.push_back(index);
        return PF_Err_NONE;
    }

    // A null caption or text is stored as an empty string. The value written to answer is always
    // the preset mMessageBoxAnswer, and answer itself must not be null.
    static A_Err MessageBox(const A_char* text, const A_char* caption, A_u_long, A_long* answer)
    {
        EffectHost& host = EffectHost::Active();
        Lock lock(host.mMutex);
        if (const A_Err failure = host.mFaults.Call("Glimmerhold Platform Suite.MessageBox")) {
            return failure;
        }
        host.mMessageBoxes.emplace_back(caption ? caption : "", text ? text : "");
        *answer = host.mMessageBoxAnswer;
        return PF_Err_NONE;
    }
};

namespace {

// These tables live in static storage. Their addresses go into each command's input and into the
// suite map, so they stay valid for every module call.
const SPBasicSuite kBasicSuite{&HostThunks::AcquireSuite, &HostThunks::ReleaseSuite};

const PF_HandleSuite kHandleSuite{&HostThunks::NewHandle, &HostThunks::LockHandle, &HostThunks::UnlockHandle,
                                  &HostThunks::DisposeHandle, &HostThunks::GetHandleSize};

const KO_PlatformSuite kPlatformSuite{&HostThunks::MessageBox};

const PF_ParamUtilsSuite kParamUtilsSuite{&HostThunks::UpdateParamUI};

const PF_TransitionSuite kTransitionSuite{&HostThunks::RegisterTransitionInputParam};

const PF_InteractCallbacks kInteractCallbacks{&HostThunks::CheckoutParam, &HostThunks::CheckinParam,
                                              &HostThunks::AddParam, &HostThunks::RegisterUI,
                                              &HostThunks::Progress};

} // namespace

// The handle table and the parameter store both report through Problem, so their findings land in
// one list. The global slot is claimed before anything else is set up; if another host holds it,
// the constructor throws and nothing is registered. Defaults and suites are in place before
// Register runs.
EffectHost::EffectHost(Module module, HostOptions options)
    : mModule(std::move(module))
    , mOptions(options)
    , mHandles([this](std::string text) { Problem(std::move(text)); })
    , mParams(mFaults, [this](std::string text) { Problem(std::move(text)); })
{
    EffectHost* expected = nullptr;
    if (!gActive.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one effect host can run at a time");
    }
    // Send copies these defaults into each command's input, so changing mInData affects only
    // commands sent afterwards.
    mInData.version = {13, 29};
    mInData.quality = PF_Quality_HI;
    mInData.time_step = 1;
    mInData.time_scale = 24;
    mInData.total_time = 240;
    mInData.width = 128;
    mInData.height = 128;
    mInData.downsample_x = {1, 1};
    mInData.downsample_y = {1, 1};
    AddSuite(kPFHandleSuite2, &kHandleSuite);
    AddSuite(kAEGPUtilitySuite7, &UtilitySuiteTable());
    AddSuite(kAEGPRegisterSuite6, &RegisterSuiteTable());
    AddSuite(kKOPlatformSuite1, &kPlatformSuite);
    AddSuite(kPFParamUtilsSuite3, &kParamUtilsSuite);
    AddSuite(kPFTransitionSuite1, &kTransitionSuite);
    Register();
}

// As a host does before it sends the first command: read the property list, let the module register
// and hold the two against each other.
void EffectHost::Register()
{
    // An empty property list is allowed: mPiPL stays empty, and every later comparison against it
    // is skipped.
    if (!mModule.GetPiPL().empty()) {
        mPiPL = PiPL::Parse(mModule.GetPiPL());
    }
    // Differences are reported only when both sides exist. A module without a property list, or
    // without a registration, produces no comparison problems.
    mRegistration = RegisterModule(mModule);
    if (mPiPL && mRegistration) {
        for (std::string& difference : CompareWithPiPL(*mPiPL, *mRegistration)) {
            Problem("Registration differs from the property list: " + difference);
        }
    }
}

EffectHost::~EffectHost()
{
    // The slot is cleared unconditionally, which lets a new host be constructed afterwards.
    gActive.store(nullptr);
}

// The hook list is copied under the lock and the hooks run without it, so the mutex is not held
// while module code runs. Each hook gets a null first argument and a fresh maxSleep of 0, which is
// discarded afterwards. Results come back in hook order.
std::vector<A_Err> EffectHost::PumpIdle()
{
    std::vector<AEGPRegistry::IdleHook> hooks;
    {
        std::lock_guard lock(mMutex);
        hooks = mAegp.IdleHooks();
    }
    std::vector<A_Err> results;
    for (const auto& hook : hooks) {
        A_long maxSleep = 0;
        results.push_back(hook.mHook(nullptr, hook.mRefcon, &maxSleep));
    }
    return results;
}

// Any existing sequence data is replaced by a new handle holding a copy of the bytes. The handle
// is unlocked again before returning, so relocation may later move it. An empty vector still
// yields a live handle whose size is zero.
void EffectHost::LoadSequenceData(const std::vector<uint8_t>& bytes)
{
    std::lock_guard lock(mMutex);
    if (mSequenceData) {
        mHandles.Dispose(mSequenceData);
    }
    mSequenceData = mHandles.New(bytes.size());
    auto* block = static_cast<uint8_t*>(mHandles.Lock(mSequenceData));
    std::copy(bytes.begin(), bytes.end(), block);
    mHandles.Unlock(mSequenceData);
}

void EffectHost::DiscardSequenceData()
{
    std::lock_guard lock(mMutex);
    if (mSequenceData) {
        mHandles.Dispose(mSequenceData);
        mSequenceData = nullptr;
    }
}

// Copies the handle's full recorded size into mSavedSequenceData by locking and then unlocking it.
// A handle that is not live in the table is reported and leaves the saved copy as it was.
void EffectHost::SaveSequenceData(PF_Handle handle)
{
    const std::optional<HandleTable::Info> info = mHandles.Find(handle);
    if (!info) {
        Problem("The flattened sequence data is no live handle");
        return;
    }
    const auto* block = static_cast<const uint8_t*>(mHandles.Lock(handle));
    mSavedSequenceData.assign(block, block + info->mSize);
    mHandles.Unlock(handle);
}

// The sequence data the module hands back becomes the instance's; a flat copy asked for is saved
// with the project and given up by the host.
void EffectHost::TakeSequenceData(PF_Cmd cmd, PF_Err result, const PF_OutData& outData)
{
    // A failed command leaves the host's sequence data untouched, whatever the module wrote into
    // outData.
    if (result != PF_Err_NONE) {
        return;
    }
    switch (cmd) {
    case PF_Cmd_SEQUENCE_SETUP:
    case PF_Cmd_SEQUENCE_RESETUP:
    case PF_Cmd_SEQUENCE_SETDOWN:
        mSequenceData = outData.sequence_data;
        break;
    // Flattening replaces the live data with the flat form, which is also saved as the project's
    // copy.
    case PF_Cmd_SEQUENCE_FLATTEN:
        mSequenceData = outData.sequence_data;
        if (mSequenceData) {
            SaveSequenceData(mSequenceData);
        }
        break;
    // Here the module is expected to return a separate handle, which is saved and then disposed by
    // the host. Returning the live handle itself is a problem, unless both handles are null, in
    // which case nothing is saved or reported.
    case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA:
        if (outData.sequence_data == mSequenceData) {
            if (mSequenceData) {
                Problem("GET_FLATTENED_SEQUENCE_DATA answered the live sequence data instead of a copy");
            }
        } else {
            SaveSequenceData(outData.sequence_data);
            mHandles.Dispose(outData.sequence_data);
        }
        break;
    }
}

void EffectHost::CheckAgainstPiPL(const PF_OutData& outData)
{
    if (!mPiPL) {
        return;
    }
    for (std::string& difference : CompareWithPiPL(*mPiPL, outData)) {
        Problem("GLOBAL_SETUP differs from the property list: " + difference);
    }
}

// Throws when no host is live instead of returning a null reference.
EffectHost& EffectHost::Active()
{
    EffectHost* host = gActive.load();
    if (!host) {
        throw std::logic_error("A host function was called with no effect host running");
    }
    return *host;
}

// A later call with the same name and version replaces the table. Layers uses this to add the
// world suite.
void EffectHost::AddSuite(const SuiteId& suite, const void* table)
{
    std::lock_guard lock(mMutex);
    mSuites[{suite.mName, suite.mVersion}] = table;
}

// An empty function removes the named audit, so a caller unregisters by passing nothing.
void EffectHost::AddAudit(const std::string& name, std::function<std::vector<std::string>()> audit)
{
    std::lock_guard lock(mMutex);
    if (audit) {
        mAudits[name] = std::move(audit);
    } else {
        mAudits.erase(name);
    }
}

void EffectHost::SetParamCheckoutHooks(ParamCheckoutHooks hooks)
{
    std::lock_guard lock(mMutex);
    mParams.SetCheckoutHooks(std::move(hooks));
}

// The mutex is recursive, so this can be called from code that already holds it, such as the
// thunks, Send and the reporters given to the handle table and parameter store.
void EffectHost::Problem(std::string text)
{
    std::lock_guard lock(mMutex);
    mProblems.push_back(std::move(text));
}

// The module receives the address of mInstance as its opaque reference. The thunks ignore that
// argument and find the host through the global pointer instead.
PF_ProgPtr EffectHost::EffectRef()
{
    return reinterpret_cast<PF_ProgPtr>(&mInstance);
}

// Setup and bookkeeping run under the lock, but the module call itself runs unlocked. mDepth
// counts nested Sends, and unlocked handles are relocated only when the outermost Send returns.
// Pointers held across a nested command therefore move only after all of them end.
PF_Err EffectHost::Send(PF_Cmd cmd, void* extra, PF_ParamList params, PF_LayerDef* output)
{
    // This is a copy made for each call, so anything the module writes into inData survives only
    // as mLastInData and never reaches the next command.
    PF_InData inData = mInData;
    PF_OutData outData{};
    int suitesBefore = 0;
    {
        std::lock_guard lock(mMutex);
        inData.inter = kInteractCallbacks;
        inData.pica_basicP = const_cast<SPBasicSuite*>(&kBasicSuite);
        inData.effect_ref = EffectRef();
        inData.appl_id = mOptions.mApplId;
        inData.global_data = mGlobalData;
        inData.sequence_data = mSequenceData;
        outData.global_data = mGlobalData;
        outData.sequence_data = mSequenceData;
        // This snapshot of the current thread's count is what the check after the module call
        // compares against.
        suitesBefore = tSuitesHeld;
        ++mDepth;
    }
    const PF_Err result = mModule.GetEffectMain()(cmd, &inData, &outData, params, output, extra);

    std::lock_guard lock(mMutex);
    --mDepth;
    if (tSuitesHeld > suitesBefore) {
        Problem(fmt::format("Command {} ended with suites still acquired: {}", cmd,
                            fmt::join(mSuitesOut.Outstanding(), ", ")));
    }
    // The return message must contain a terminator within its fixed size. memchr finds none only
    // when the module filled every byte with something else.
    if (!std::memchr(outData.return_msg, '\0', sizeof(outData.return_msg))) {
        Problem(fmt::format("Command {} left an unterminated return message", cmd));
    }
    // Returned data is passed on even when the command failed; each Take function decides what a
    // failure means for its own data.
    TakeGlobalData(cmd, result, outData);
    TakeSequenceData(cmd, result, outData);
    if (cmd == PF_Cmd_GLOBAL_SETUP && result == PF_Err_NONE) {
        CheckAgainstPiPL(outData);
    }
    mLastInData = inData;
    mLastOutData = outData;
    if (mDepth == 0 && mOptions.mRelocate) {
        mHandles.RelocateUnlocked();
    }
    return result;
}

// The parameter array is built at the current time. Changes the module made to it are kept only if
// the command succeeded.
PF_Err EffectHost::SendWithParams(PF_Cmd cmd, void* extra, PF_LayerDef* output)
{
    ParamStore::ParamArray params = mParams.MakeArray(mInData.current_time, mInData.time_scale);
    const PF_Err result = Send(cmd, extra, params.List(), output);
    if (result == PF_Err_NONE) {
        std::lock_guard lock(mMutex);
        mParams.TakeChanges(params);
    }
    return result;
}

// A successful GLOBAL_SETUP adopts whatever the module returned, and a failed one must return
// none. GLOBAL_SETDOWN drops the pointer whatever the result, so later commands get null global
// data.
void EffectHost::TakeGlobalData(PF_Cmd cmd, PF_Err result, const PF_OutData& outData)
{
    if (cmd == PF_Cmd_GLOBAL_SETUP) {
        if (result == PF_Err_NONE) {
            mGlobalData = outData.global_data;
        } else if (outData.global_data) {
            Problem("A failed GLOBAL_SETUP left global data behind");
        }
    } else if (cmd == PF_Cmd_GLOBAL_SETDOWN) {
        mGlobalData = nullptr;
    }
}

std::string EffectHost::LastMessage() const
{
    std::lock_guard lock(mMutex);
    // strnlen bounds the read by the buffer size, so a message without a terminator is cut at the
    // end of the buffer rather than read past it.
    return std::string(mLastOutData.return_msg, strnlen(mLastOutData.return_msg, sizeof(mLastOutData.return_msg)));
}

std::vector<std::string> EffectHost::Problems() const
{
    std::lock_guard lock(mMutex);
    return mProblems;
}

// Findings come in a fixed order: recorded problems, then handle leaks, unreleased suites,
// parameter checkouts, and last the output of each added audit, prefixed with its name.
std::vector<std::string> EffectHost::Audit() const
{
    std::lock_guard lock(mMutex);
    std::vector<std::string> findings = mProblems;
    for (std::string& leak : mHandles.Audit()) {
        findings.push_back(std::move(leak));
    }
    for (const std::string& suite : mSuitesOut.Outstanding()) {
        findings.push_back(suite + " is still acquired");
    }
    for (std::string& checkout : mParams.Audit()) {
        findings.push_back(std::move(checkout));
    }
    for (const auto& [name, audit] : mAudits) {
        for (std::string& finding : audit()) {
            findings.push_back(name + ": " + std::move(finding));
        }
    }
    return findings;
}

} // namespace host
