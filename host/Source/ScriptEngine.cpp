/*
 * Serves the plug-in's script calls from a preset Answer: a fixed result, no result, an error, or
 * a real run of the script in a Duktape interpreter. The static builders make the Answer, and
 * Execute records each script and picks the outcome. RunScript loads prelude objects for windows,
 * edit fields and the file dialog, whose replies come from the Answer. It then evaluates the
 * script and reads what the script showed back into mShown. Results are text bytes ending in a
 * nul.
 */
#include <GlimmerholdHost/ScriptEngine.h>

#include <Host/HostValues.h>

#include <duktape.h>
#include <nlohmann/json.hpp>
#include <utf8cpp/utf8.h>

#include <memory>

namespace host {
namespace {

// Stand-ins of the host's script objects that the plug-in's scripts use: windows with edit fields
// and buttons, and the file-open dialog. They record what they are shown in __shown.
constexpr const char* kPrelude = R"js(
var __shown = [];
function Window(type, title, bounds, properties) {
    this.layout = { layout: function () {}, resize: function () {} };
    __shown.push({ kind: "window", title: String(title), text: "" });
    this.__index = __shown.length - 1;
}
Window.prototype.add = function (kind, bounds, text) {
    var index = this.__index;
    var control = { add: Window.prototype.add, __index: index };
    if (String(kind).indexOf("edittext") === 0) {
        Object.defineProperty(control, "text", {
            get: function () { return __shown[index].text; },
            set: function (value) { __shown[index].text = String(value); }
        });
        if (text !== undefined) {
            control.text = text;
        }
    }
    return control;
};
Window.prototype.show = function () {
    if (__typedText !== null) {
        __shown[this.__index].text = __typedText;
    }
    return __windowButton;
};
// JSON of value in ASCII, every other character as the \u escapes of its UTF-16 units.
function __asciiJson(value) {
    var json = JSON.stringify(value);
    var out = "";
    for (var i = 0; i < json.length; ++i) {
        var code = json.charCodeAt(i);
        if (code > 0xFFFF) {
            code -= 0x10000;
            out += __unit(0xD800 + (code >> 10)) + __unit(0xDC00 + (code & 0x3FF));
        } else if (code > 0x7E) {
            out += __unit(code);
        } else {
            out += json.charAt(i);
        }
    }
    return out;
}
function __unit(code) {
    return "\\u" + ("0000" + code.toString(16)).slice(-4);
}
var File = {
    openDialog: function (caption, filter) {
        __shown.push({ kind: "openDialog", title: String(caption), text: String(filter) });
        return __chosenFile === null ? null : { fsName: __chosenFile };
    }
};
)js";

using Heap = std::unique_ptr<duk_context, decltype(&duk_destroy_heap)>;

// Evaluates code; answers the completion value's text, or the error's text with ok false.
std::string Evaluate(duk_context* context, const std::string& code, bool& ok)
{
    // duk_peval_lstring leaves either the completion value or the error on top of the stack; it is
    // turned to text and popped, so the stack stays level between calls.
    ok = duk_peval_lstring(context, code.data(), code.size()) == 0;
    std::string text = duk_safe_to_string(context, -1);
    duk_pop(context);
    return text;
}

} // namespace

ScriptEngine::Answer ScriptEngine::Text(const std::string& text)
{
    // The terminator becomes part of the result bytes; Bytes adds none.
    return Bytes(text + '\0');
}

ScriptEngine::Answer ScriptEngine::Bytes(std::string bytes)
{
    Answer answer;
    answer.mKind = Answer::Kind::Result;
    answer.mBytes = std::move(bytes);
    return answer;
}

ScriptEngine::Answer ScriptEngine::NoResult()
{
    Answer answer;
    answer.mKind = Answer::Kind::NoResult;
    return answer;
}

ScriptEngine::Answer ScriptEngine::Error(A_Err code, std::string error)
{
    Answer answer;
    answer.mKind = Answer::Kind::Error;
    answer.mCode = code;
    answer.mError = std::move(error);
    return answer;
}

ScriptEngine::Answer ScriptEngine::Run(int windowButton, std::optional<std::string> chosenFile,
                                       std::optional<std::string> typedText)
{
    Answer answer;
    answer.mKind = Answer::Kind::Run;
    answer.mWindowButton = windowButton;
    answer.mChosenFile = std::move(chosenFile);
    answer.mTypedText = std::move(typedText);
    return answer;
}

ScriptEngine::Outcome ScriptEngine::Execute(const std::string& script)
{
    // Every script is recorded, even one rejected below.
    mScripts.push_back(script);
    if (!utf8::is_valid(script.begin(), script.end())) {
        // Invalid UTF-8 fails before the preset answer is consulted and leaves no shown windows.
        mShown.clear();
        return {A_Err_GENERIC, std::nullopt, "The script is not UTF-8"};
    }
    switch (mAnswer.mKind) {
    case Answer::Kind::Result:
        return {0, mAnswer.mBytes, {}};
    case Answer::Kind::NoResult:
        return {};
    case Answer::Kind::Error:
        return {mAnswer.mCode, std::nullopt, mAnswer.mError};
    case Answer::Kind::Run:
        return RunScript(script);
    }
    return {};
}

ScriptEngine::Outcome ScriptEngine::RunScript(const std::string& script)
{
    mShown.clear();
    // A fresh heap for each run, so globals from one script never reach the next; the unique_ptr
    // destroys it on every return.
    const Heap heap(duk_create_heap_default(), &duk_destroy_heap);
    duk_context* context = heap.get();
    // An unset answer becomes JSON null, so the prelude sees null: no file chosen, and the typed
    // text left as the script set it.
    const nlohmann::json chosenFile = mAnswer.mChosenFile ? nlohmann::json(*mAnswer.mChosenFile) : nlohmann::json();
    // ASCII JSON: raw line separators would end a string literal for this interpreter.
    const nlohmann::json typedText = mAnswer.mTypedText ? nlohmann::json(*mAnswer.mTypedText) : nlohmann::json();
    // Evaluated together with the prelude, so these globals exist before the script calls show or
    // openDialog.
    const std::string answers = "var __windowButton = " + std::to_string(mAnswer.mWindowButton) +
                                ";\nvar __chosenFile = " + chosenFile.dump(-1, ' ', true) +
                                ";\nvar __typedText = " + typedText.dump(-1, ' ', true) + ";\n";
    bool ok = false;
    Evaluate(context, kPrelude + answers, ok);
    if (!ok) {
        return {A_Err_GENERIC, std::nullopt, "The script engine's stand-ins failed to load"};
    }
    // The script goes in as a quoted JSON string for eval, so its quotes and newlines can't break
    // the wrapper; String() turns any completion value, undefined included, into text.
    const std::string quoted = nlohmann::json(script).dump(-1, ' ', true);
    const std::string value = Evaluate(context, "__asciiJson(String(eval(" + quoted + ")))", ok);
    if (!ok) {
        // A failing script returns the interpreter's error text with a generic error code.
        return {A_Err_GENERIC, std::nullopt, value};
    }
    bool recorded = false;
    // Each shown record becomes a kind, title and text entry, in the order the script showed them.
    for (const nlohmann::json& shown : nlohmann::json::parse(Evaluate(context, "__asciiJson(__shown)", recorded))) {
        mShown.push_back({shown.at("kind"), shown.at("title"), shown.at("text")});
    }
    // Through ASCII JSON, so that characters beyond U+FFFF come back as UTF-8, not as the
    // interpreter's surrogate halves.
    return {0, nlohmann::json::parse(value).get<std::string>() + '\0', {}};
}

} // namespace host
