/*
 * Serves the memory, utility (undo groups and scripts) and app suites, and keeps the books for
 * every host object an AEGP suite hands out. Each object is a Record in mLive under a rising
 * serial; its handle is a fake address computed from the serial, and Find maps a handle back,
 * telling apart foreign handles, handles already given back and handles of the wrong kind. Make
 * opens a record and, for objects that must be returned, an outstanding entry; Release closes both
 * and keeps a short history of release calls. Audit reports recorded problems, outstanding
 * objects, locked memory and open undo groups. Only one AegpHost may exist at a time, found
 * through Active.
 */
#include <GlimmerholdHost/AegpHost.h>

#include "AegpThunks.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace host {
namespace {

// The single running host; the constructor claims it with a compare-exchange and the destructor
// clears it.
std::atomic<AegpHost*> gActive{nullptr};

// The book-keeping name of an object, for example "memory handle #3".
std::string Key(const std::string& kind, uint64_t serial)
{
    return fmt::format("{} #{}", kind, serial);
}

// Handles are serials spread over an address range nothing is mapped at; the plug-in only passes
// them back.
constexpr uintptr_t kHandleBase = 0x0000'5e00'0000'0000;
constexpr uintptr_t kHandleStride = 16;

// Serial 2 becomes kHandleBase + 32.
void* HandleOfSerial(uint64_t serial)
{
    return reinterpret_cast<void*>(kHandleBase + serial * kHandleStride);
}

std::optional<uint64_t> SerialOfHandle(const void* handle)
{
    const auto value = reinterpret_cast<uintptr_t>(handle);
    // Values at or below the base, or not on a 16-byte step from it, are not handles, so
    // kHandleBase + 33 gives no serial.
    if (value <= kHandleBase || (value - kHandleBase) % kHandleStride != 0) {
        return std::nullopt;
    }
    return (value - kHandleBase) / kHandleStride;
}

} // namespace

// The memory, utility and application suites' C functions.
struct UtilityThunks {
    // AEGP Memory Suite.

    static A_Err NewMemHandle(AEGP_PluginID, const A_char*, A_u_longlong size, A_long, AEGP_MemHandle* handle)
    {
        // An injected fault fails the call before any handle is made.
        if (const A_Err failure = AegpThunks::Fault("AEGP Memory Suite.AEGP_NewMemHandle")) {
            return failure;
        }
        *handle = AegpThunks::Books().NewMemory(std::string(size, '\0'));
        return 0;
    }

    static A_Err FreeMemHandle(AEGP_MemHandle handle)
    {
        // The fault is only taken here; the handle is still freed and the fault returned
        // afterwards.
        const A_Err failure = AegpThunks::Fault("AEGP Memory Suite.AEGP_FreeMemHandle");
        AegpThunks::Record* record = AegpThunks::Find(handle, "memory handle", "Free");
        // Freeing a locked handle is recorded as a problem, but the handle is freed anyway.
        if (record && record->mLocks != 0) {
            AegpThunks::Problem(fmt::format("Free of memory handle #{} while it is locked", record->mSerial));
        }
        AegpThunks::Release(handle, "memory handle", "Free", "AEGP Memory Suite 1.AEGP_FreeMemHandle");
        return failure;
    }

    static A_Err LockMemHandle(AEGP_MemHandle handle, void** pointer)
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Memory Suite.AEGP_LockMemHandle")) {
            return failure;
        }
        AegpThunks::Record* record = AegpThunks::Find(handle, "memory handle", "Lock");
        if (!record) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Locks nest: each Lock needs its own Unlock before Audit counts the handle as unlocked.
        ++record->mLocks;
        *pointer = record->mBytes.data();
        return 0;
    }

    static A_Err UnlockMemHandle(AEGP_MemHandle handle)
    {
        const A_Err failure = AegpThunks::Fault("AEGP Memory Suite.AEGP_UnlockMemHandle");
        AegpThunks::Record* record = AegpThunks::Find(handle, "memory handle", "Unlock");
        // An Unlock without a Lock is recorded and leaves the count at zero instead of wrapping
        // it.
        if (record && record->mLocks == 0) {
            AegpThunks::Problem(fmt::format("Unlock of memory handle #{}, which is not locked", record->mSerial));
        } else if (record) {
            --record->mLocks;
        }
        return failure;
    }

    static A_Err GetMemHandleSize(AEGP_MemHandle handle, A_u_longlong* size)
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Memory Suite.AEGP_GetMemHandleSize")) {
            return failure;
        }
        const AegpThunks::Record* record = AegpThunks::Find(handle, "memory handle", "Size");
        if (!record) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        *size = record->mBytes.size();
        return 0;
    }


    // AEGP Utility Suite: scripts and undo groups.

    static A_Err StartUndoGroup(const A_char* name)
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Utility Suite.AEGP_StartUndoGroup")) {
            return failure;
        }
        AegpHost& host = AegpThunks::Books();
        // Every start and end goes into the log in call order, including an end that fails.
        host.mUndoLog.push_back(fmt::format("start {}", name ? name : ""));
        ++host.mUndoDepth;
        return 0;
    }

    static A_Err EndUndoGroup()
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Utility Suite.AEGP_EndUndoGroup")) {
            return failure;
        }
        AegpHost& host = AegpThunks::Books();
        host.mUndoLog.emplace_back("end");
        // An unbalanced end is logged, recorded as a problem and refused.
        if (host.mUndoDepth == 0) {
            AegpThunks::Problem("End of an undo group that is not open");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        --host.mUndoDepth;
        return 0;
    }

    static A_Err ExecuteScript(AEGP_PluginID, const A_char* script, A_Boolean, AEGP_MemHandle* result,
                               AEGP_MemHandle* error)
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Utility Suite.AEGP_ExecuteScript")) {
            return failure;
        }
        AegpHost& host = AegpThunks::Books();
        // An unavailable engine fails before the script reaches it, so the engine does not record
        // it.
        if (!host.mScripts.IsAvailable()) {
            return A_Err_GENERIC;
        }
        ScriptEngine::Outcome outcome = host.mScripts.Execute(script ? script : "");
        *result = outcome.mResult ? host.NewMemory(std::move(*outcome.mResult)) : nullptr;
        if (error) {
            *error = outcome.mError.empty() ? nullptr : host.NewMemory(outcome.mError + '\0');
        }
        // The engine's code is returned even when it reports handles it filled.
        return outcome.mCode;
    }

    static A_Err IsScriptingAvailable(A_Boolean* available)
    {
        if (const A_Err failure = AegpThunks::Fault("AEGP Utility Suite.AEGP_IsScriptingAvailable")) {
            return failure;
        }
        *available = AegpThunks::Books().mScripts.IsAvailable() ? 1 : 0;
        return 0;
    }


    // PF AE App Suite.

    static PF_Err AppGetBgColor(PF_App_Color* color)
    {
        *color = {0x3333, 0x3333, 0x3333};
        // The fixed colour is written before the fault is taken, so a failing call still fills the
        // output.
        return AegpThunks::Fault("PF AE App Suite.PF_AppGetBgColor");
    }

    static PF_Err AppGetColor(A_long, PF_App_Color* color)
    {
        *color = {0xCCCC, 0xCCCC, 0xCCCC};
        return AegpThunks::Fault("PF AE App Suite.PF_AppGetColor");
    }

    static PF_Err AppColorPickerDialog(const A_char* title, const PF_PixelFloat* sample, PF_Boolean useWorkingSpace,
                                PF_PixelFloat* result)
    {
        if (const PF_Err failure = AegpThunks::Fault("PF AE App Suite.PF_AppColorPickerDialog")) {
            return failure;
        }
        AegpHost& host = AegpThunks::Books();
        // Every call is recorded with its title, sample and working-space flag, whatever the
        // answer.
        host.mColorPickerCalls.push_back({title ? title : "", *sample, useWorkingSpace});
        // The chosen colour is written only when the configured answer is success; any other code
        // leaves result untouched and is returned.
        if (host.mColorPickerResult == PF_Err_NONE) {
            *result = host.mColorPickerAnswer;
        }
        return host.mColorPickerResult;
    }
};

namespace {

// Each entry goes through kGuarded, which wraps the suite function.
const AEGP_MemorySuite kMemorySuite{kGuarded<&UtilityThunks::NewMemHandle>, kGuarded<&UtilityThunks::FreeMemHandle>,
                                    kGuarded<&UtilityThunks::LockMemHandle>, kGuarded<&UtilityThunks::UnlockMemHandle>,
                                    kGuarded<&UtilityThunks::GetMemHandleSize>};

// Registration goes through the suite's earlier version, which the plug-in registration serves.
const AEGP_UtilitySuite kUtilitySuite{nullptr, kGuarded<&UtilityThunks::StartUndoGroup>, kGuarded<&UtilityThunks::EndUndoGroup>,
                                      kGuarded<&UtilityThunks::ExecuteScript>, kGuarded<&UtilityThunks::IsScriptingAvailable>};

// The app suite has three entries: background, colour and picker.
const PF_AppSuite kAppSuite{kGuarded<&UtilityThunks::AppGetBgColor>, kGuarded<&UtilityThunks::AppGetColor>,
                            kGuarded<&UtilityThunks::AppColorPickerDialog>};

} // namespace

double Seconds(const A_Time& time)
{
    // A time of value 3 at scale 2 is 1.5 seconds.
    return static_cast<double>(time.value) / static_cast<double>(time.scale);
}

AegpHost::AegpHost(EffectHost& host)
    : mHost(host)
{
    AegpHost* expected = nullptr;
    // A second host while one runs throws, and leaves the first one registered.
    if (!gActive.compare_exchange_strong(expected, this)) {
        throw std::logic_error("Only one AEGP host can run at a time");
    }
    mHost.AddSuite(kAEGPMemorySuite1, &kMemorySuite);
    mHost.AddSuite(kAEGPUtilitySuite11, &kUtilitySuite);
    // Both utility suite versions are served by the same table.
    mHost.AddSuite(kAEGPUtilitySuite13, &kUtilitySuite);
    mHost.AddSuite(kPFAppSuite6, &kAppSuite);
    AddProjectSuites(mHost);
    AddStreamSuites(mHost);
    AddPathSuites(mHost);
    mHost.AddAudit("AEGP", [this] { return Audit(); });
    // Parameter hooks are set last, once the suites and the audit are in place.
    FollowParameters();
}

AegpHost::~AegpHost()
{
    // Hooks and the audit are removed before the active slot is freed, so they cannot reach a
    // destroyed host.
    mHost.Params().SetAddHook({});
    mHost.Params().SetUIUpdateHook({});
    mHost.AddAudit("AEGP", {});
    gActive.store(nullptr);
}

// Every parameter the plug-in adds has a stream. A UI update renames the stream to the
// definition's name, as the host does, dropping a name the user gave it.
void AegpHost::FollowParameters()
{
    mHost.Params().SetAddHook(
        [this](PF_ParamIndex index, const PF_ParamDef& def) { mProject.AddParamStream(index, def); });
    mHost.Params().SetUIUpdateHook([this](PF_ParamIndex index, const PF_ParamDef& def) {
        std::vector<EffectStream>& streams = mProject.EffectStreams();
        // An update for an index with no stream is ignored.
        if (static_cast<std::size_t>(index) < streams.size()) {
            // strnlen bounds the copy, so a name that fills the whole field without a NUL is taken
            // at full field length.
            streams[static_cast<std::size_t>(index)].mName.assign(def.name, strnlen(def.name, sizeof(def.name)));
        }
    });
}

AegpHost& AegpHost::Active()
{
    AegpHost* host = gActive.load();
    if (!host) {
        // A suite function called with no host running fails loudly instead of touching freed
        // books.
        throw std::logic_error("An AEGP function was called with no AEGP host running");
    }
    return *host;
}

void AegpHost::AnswerColorPicker(PF_Err result, PF_PixelFloat picked)
{
    // The answer is written under the effect host's state hold, as the suite functions read it.
    const auto hold = mHost.HoldState();
    mColorPickerResult = result;
    mColorPickerAnswer = picked;
}

int AegpHost::HandedOut(const std::string& kind) const
{
    const auto hold = mHost.HoldState();
    const auto found = mHandedOut.find(kind);
    // Counts every object of the kind ever made, returned or not; a kind never made gives 0.
    return found == mHandedOut.end() ? 0 : found->second;
}

std::size_t AegpHost::Held() const
{
    const auto hold = mHost.HoldState();
    return mLive.size();
}

A_Err AegpHost::Fault(const std::string& function)
{
    return mHost.GetFaults().Call(function);
}

void AegpHost::Problem(std::string text)
{
    mProblems.push_back(std::move(text));
}

AegpHost::Record& AegpHost::Make(const std::string& kind, bool mustReturn)
{
    // Serials only grow, so a given-back handle is never reused and can be told apart from a live
    // one.
    const uint64_t serial = mNextSerial++;
    Record& record = mLive[serial];
    record.mKind = kind;
    record.mSerial = serial;
    record.mHandle = HandleOfSerial(serial);
    if (mustReturn) {
        // Only objects that must be returned get an outstanding entry, which Audit reports until
        // Release clears it.
        mOut.Out(Key(kind, serial));
    }
    ++mHandedOut[kind];
    return record;
}

AegpHost::Record* AegpHost::Find(const void* handle, const std::string& kind, const char* operation)
{
    const std::optional<uint64_t> serial = SerialOfHandle(handle);
    // A serial at or beyond mNextSerial was never issued, so the handle is treated as foreign.
    if (!serial || *serial >= mNextSerial) {
        Problem(fmt::format("{} of a {} the host never handed out ({})", operation, kind.empty() ? "handle" : kind,
                            fmt::ptr(handle)));
        return nullptr;
    }
    const auto found = mLive.find(*serial);
    // An issued serial missing from mLive means its object was already released.
    if (found == mLive.end()) {
        Problem(fmt::format("{} of {} #{} after it was given back", operation, kind.empty() ? "host object" : kind,
                            *serial));
        return nullptr;
    }
    Record& record = found->second;
    // An empty kind accepts a record of any kind.
    if (!kind.empty() && record.mKind != kind) {
        Problem(fmt::format("{} of {} #{} as a {}", operation, record.mKind, record.mSerial, kind));
        return nullptr;
    }
    return &record;
}

AegpHost::Record* AegpHost::FindLive(const std::string& kind, const std::function<bool(const Record&)>& match)
{
    // mLive is ordered by serial, so the oldest matching record wins; with no match function the
    // first of the kind is taken.
    for (auto& [serial, record] : mLive) {
        if (record.mKind == kind && (!match || match(record))) {
            return &record;
        }
    }
    return nullptr;
}

bool AegpHost::Release(const void* handle, const std::string& kind, const char* operation, const std::string& call)
{
    // The call is kept before any check, so failed releases also appear; beyond kReleasesKept
    // entries the oldest is dropped.
    mReleases.push_back(call);
    if (mReleases.size() > kReleasesKept) {
        mReleases.pop_front();
    }
    const Record* record = Find(handle, kind, operation);
    if (!record) {
        return false;
    }
    mOut.In(Key(kind, record->mSerial));
    // The outstanding entry is closed before the record is erased, as the key needs the serial.
    mLive.erase(record->mSerial);
    return true;
}

AEGP_MemHandle AegpHost::NewMemory(std::string bytes)
{
    // Memory handles must always be returned.
    Record& record = Make("memory handle", true);
    record.mBytes = std::move(bytes);
    return static_cast<AEGP_MemHandle>(record.mHandle);
}

AEGP_MemHandle AegpHost::NewUtf16Memory(const std::u16string& text)
{
    // One extra char16_t stays zero as the terminator: "ab" gives 6 bytes.
    std::string bytes((text.size() + 1) * sizeof(char16_t), '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
    return NewMemory(std::move(bytes));
}

std::vector<std::string> AegpHost::Audit() const
{
    const auto hold = mHost.HoldState();
    // Problems come first, in the order they were recorded, then the objects still out, then locks
    // and undo groups.
    std::vector<std::string> findings = mProblems;
    for (const std::string& out : mOut.Outstanding()) {
        findings.push_back(out + " was never given back");
    }
    for (const auto& [serial, record] : mLive) {
        if (record.mLocks != 0) {
            findings.push_back(fmt::format("{} #{} is still locked", record.mKind, serial));
        }
    }
    if (mUndoDepth != 0) {
        findings.push_back(fmt::format("{} undo group(s) left open", mUndoDepth));
    }
    return findings;
}

} // namespace host
