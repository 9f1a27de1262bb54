#pragma once

#include <PluginBase/Script/JSContext.h>

#include "Parameters/ParameterFakes.h"

#include <string>

namespace ko::test {

// A host call whose plug-in serves scripts that tests add, and a script context to run them in.
class ScriptFixture {
public:
    explicit ScriptFixture(std::string description = Document({}));

    // Runs code as an embedded script file and returns the JSON text of its result, or "throws: "
    // and the script error's stack text.
    std::string Eval(const std::string& code);
    // Adds code as the embedded text file at path.
    void AddScript(const std::string& path, const std::string& code);

    TestManager mManager;
    FakePlugin mPlugin;
    RecordingGetter mGetter;
    TestHostCall mHostCall;
    JSContext mScript;

private:
    int mScriptCount = 0;
    // The texts of the embedded files, which the registry only views.
    std::vector<std::unique_ptr<std::string>> mTexts;
};

} // namespace ko::test
