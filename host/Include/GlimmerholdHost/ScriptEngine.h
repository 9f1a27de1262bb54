#pragma once

#include <Host/HostTypes.h>

#include <optional>
#include <string>
#include <vector>

namespace host {

// The host's script engine as a test scripts it: it records every script it is given and answers
// as told. Told to run scripts, it runs them for real in a JavaScript interpreter with stand-ins of
// the host's window and file-dialog objects, so that a script's string literals come back as the
// interpreter parsed them. As the host, it takes a script only as UTF-8: any other it refuses with
// an error, showing nothing, whatever it was told to answer.
class ScriptEngine {
public:
    // How the host answers the scripts it is given.
    struct Answer {
        enum class Kind { Result, NoResult, Error, Run };
        Kind mKind = Kind::Result;
        // Result: the bytes of the result handle, exactly.
        std::string mBytes;
        // Error: the host's result code and the error handle's text (none when empty).
        A_Err mCode = 0;
        std::string mError;
        // Run: what the user does in the dialogs the script shows: the number a window's show()
        // answers, and the file File.openDialog gives (none: cancelled).
        int mWindowButton = 1;
        std::optional<std::string> mChosenFile;
        // What the user leaves in a window's edit field before closing it (none: left as shown).
        std::optional<std::string> mTypedText;
    };
    // The text and its terminating NUL.
    static Answer Text(const std::string& text);
    static Answer Bytes(std::string bytes);
    static Answer NoResult();
    static Answer Error(A_Err code, std::string error);
    static Answer Run(int windowButton = 1, std::optional<std::string> chosenFile = std::nullopt,
                      std::optional<std::string> typedText = std::nullopt);

    // What a script run by the interpreter showed: for each window, its title and the texts given to
    // its edit fields; for each file dialog, its caption and filter.
    struct Shown {
        std::string mKind; // "window" or "openDialog"
        std::string mTitle;
        std::string mText;
    };

    // What Execute gives the host's caller.
    struct Outcome {
        A_Err mCode = 0;
        std::optional<std::string> mResult;
        std::string mError;
    };

    void SetAvailable(bool available) { mAvailable = available; }
    bool IsAvailable() const { return mAvailable; }
    void SetAnswer(Answer answer) { mAnswer = std::move(answer); }

    Outcome Execute(const std::string& script);

    const std::vector<std::string>& Scripts() const { return mScripts; }
    const std::vector<Shown>& ShownByLastRun() const { return mShown; }

private:
    Outcome RunScript(const std::string& script);

    bool mAvailable = true;
    Answer mAnswer = Text("");
    std::vector<std::string> mScripts;
    std::vector<Shown> mShown;
};

} // namespace host
