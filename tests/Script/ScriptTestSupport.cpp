/*
 * Implements ScriptFixture. Each snippet becomes a numbered embedded script file, which is
 * compiled and then called through RunAndEncode, leaving the result's JSON text on the value
 * stack.
 */
#include "Script/ScriptTestSupport.h"

#include <fmt/format.h>

namespace ko::test {
namespace {

duk_ret_t RunAndEncode(duk_context* context, void* /*data*/)
{
    // Calls the compiled function with no arguments and replaces its result with JSON text;
    // encoding undefined gives no string, which Eval reports as "undefined".
    duk_call(context, 0);
    duk_json_encode(context, -1);
    return 1;
}

} // namespace

ScriptFixture::ScriptFixture(std::string description)
    : mManager(std::move(description))
    , mPlugin(mManager)
    , mGetter(mManager)
    , mHostCall(&mPlugin)
{
    mManager.InitFor(HostApplication::AfterEffects);
}

void ScriptFixture::AddScript(const std::string& path, const std::string& code)
{
    mTexts.push_back(std::make_unique<std::string>(code));
    mPlugin.mTextFiles.AddFile(path, *mTexts.back());
}

std::string ScriptFixture::Eval(const std::string& code)
{
    const std::string path = fmt::format("Script/Test{}.js", ++mScriptCount);
    AddScript(path, code);
    mScript.PCompile(path, 0);
    if (!mScript.SafeCall(&RunAndEncode, nullptr, 1, 1)) {
        return "throws: " + mScript.PopErrorStack();
    }
    const char* text = duk_get_string(mScript.GetContext(), -1);
    std::string result = text != nullptr ? text : "undefined";
    // Pops the result so the value stack is back to its earlier height.
    mScript.SetTop(mScript.GetTop() - 1);
    return result;
}

} // namespace ko::test
