#pragma once

#include <GlimmerholdHost/EffectHost.h>
#include <GlimmerholdHost/Ledger.h>
#include <GlimmerholdHost/Project.h>
#include <GlimmerholdHost/ScriptEngine.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The host's project-model services for the plug-in: the AEGP suites over a Project (effect,
// layers, compositions, items, footage, streams, mask paths, memory handles), script execution and
// undo groups, the application suite's colour picker and the progress callback's reports.
//
// The effect's streams follow the parameters the plug-in adds and the UI updates it sends.
//
// It keeps books of every object it hands out that the plug-in must give back (effects, owned
// footage, streams, stream values, memory handles, path check-outs, prepared segments): a release of
// something not out is a problem, and whatever is still out at the end shows in the effect host's
// audit. Only what is out is kept: a given-back object is known again by its serial, so the books
// stay small however long the plug-in runs.
//
// Every suite function runs with the effect host's state held (EffectHost::HoldState), as render
// threads call them at once. One exists at a time, beside its effect host.
class AegpHost {
public:
    explicit AegpHost(EffectHost& host);
    ~AegpHost();
    AegpHost(const AegpHost&) = delete;
    AegpHost& operator=(const AegpHost&) = delete;

    Project& GetProject() { return mProject; }
    ScriptEngine& Scripts() { return mScripts; }

    // Undo groups as the plug-in opened and closed them: "start <name>" and "end", in order.
    const std::vector<std::string>& UndoLog() const { return mUndoLog; }

    // The colour picker: how the user answers (PF_Interrupt_CANCEL to cancel), and what it was
    // asked.
    struct ColorPickerCall {
        std::string mTitle;
        PF_PixelFloat mSample;
        PF_Boolean mUseWorkingSpace;
    };
    void AnswerColorPicker(PF_Err result, PF_PixelFloat picked = {});
    const std::vector<ColorPickerCall>& ColorPickerCalls() const { return mColorPickerCalls; }

    // The latest give-back calls the plug-in made (at most kReleasesKept), in order:
    // "<suite> <version>.<function>".
    static constexpr std::size_t kReleasesKept = 1024;
    const std::deque<std::string>& Releases() const { return mReleases; }
    // How many objects of each kind were handed out ("effect", "footage", ...).
    int HandedOut(const std::string& kind) const;
    // How many host objects the books hold now: those out, and the footage lent.
    std::size_t Held() const;

    // Misuses, then what is still out. Empty when the books balance.
    std::vector<std::string> Audit() const;

private:
    friend struct AegpThunks;
    friend struct UtilityThunks;

    // A host object handed out and not yet given back. Its handle encodes the serial, never an
    // address, so a stale handle cannot alias a newer object.
    struct Record {
        std::string mKind;
        uint64_t mSerial = 0;
        void* mHandle = nullptr;
        // Memory handles.
        std::string mBytes;
        int mLocks = 0;
        // Streams: the effect stream index; stream values: their stream's record.
        int mStream = -1;
        // Footage records: the footage; segment preparations: the segment.
        Footage* mFootage = nullptr;
        A_long mSegment = 0;
        const MaskPath* mPath = nullptr;
    };

    static AegpHost& Active();
    void FollowParameters();
    // A new record; one that mustReturn is in the books until the plug-in gives it back.
    Record& Make(const std::string& kind, bool mustReturn);
    // The live record of kind (any kind when empty) behind handle, or null (a problem).
    Record* Find(const void* handle, const std::string& kind, const char* operation);
    // The first live record of kind that matches, or null.
    Record* FindLive(const std::string& kind, const std::function<bool(const Record&)>& match = {});
    bool Release(const void* handle, const std::string& kind, const char* operation, const std::string& call);
    // A new memory handle holding bytes, or text and its terminating NUL, for the plug-in to free.
    AEGP_MemHandle NewMemory(std::string bytes);
    AEGP_MemHandle NewUtf16Memory(const std::u16string& text);
    void Problem(std::string text);
    A_Err Fault(const std::string& function);

    EffectHost& mHost;
    Project mProject;
    ScriptEngine mScripts;
    // Live records by serial; a serial below mNextSerial that is not here was given back.
    std::map<uint64_t, Record> mLive;
    uint64_t mNextSerial = 1;
    Ledger mOut;
    std::map<std::string, int> mHandedOut;
    std::vector<std::string> mProblems;
    std::deque<std::string> mReleases;
    std::vector<std::string> mUndoLog;
    int mUndoDepth = 0;
    PF_Err mColorPickerResult = PF_Err_NONE;
    PF_PixelFloat mColorPickerAnswer{};
    std::vector<ColorPickerCall> mColorPickerCalls;
};

} // namespace host
