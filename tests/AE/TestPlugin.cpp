/*
 * Implements a plug-in for tests whose entry points do whatever the process-wide TestPluginScript
 * says. Each entry point goes through Run, which appends the operation's name to mCalls and then
 * calls the function mapped to that name, if there is one. Constructor and destructor keep
 * mLiveObjects up to date. CreatePlugin runs mFactory before making the object.
 */
#include "AE/TestPlugin.h"

#include <PluginBase/Exception.h>

#include <mutex>

namespace ko::test {

TestPluginScript& TestPluginScript::Get()
{
    static TestPluginScript script;
    return script;
}

void TestPluginScript::Reset()
{
    *this = TestPluginScript{};
}

TestPlugin::TestPlugin()
{
    ++TestPluginScript::Get().mLiveObjects;
}

TestPlugin::~TestPlugin()
{
    --TestPluginScript::Get().mLiveObjects;
}

OwningPtr<ParameterCurrentValueGetter> TestPlugin::MakeCurrentValueGetter()
{
    if (const auto& factory = TestPluginScript::Get().mGetterFactory) {
        return factory();
    }
    return TestPluginBase::MakeCurrentValueGetter();
}

OwningPtr<ParameterValueSetter> TestPlugin::MakeValueSetter()
{
    if (const auto& factory = TestPluginScript::Get().mSetterFactory) {
        return factory();
    }
    // With no setter factory, asking for a setter fails with an exception.
    KO_FAIL("The test plug-in has no value setter");
}

void TestPlugin::HandleEvent(PF_ParamDef** /*params*/, PF_EventExtra* extra)
{
    TestPluginScript& script = TestPluginScript::Get();
    // mEventExtra is set only while the event's operation runs and goes back to null afterwards.
    script.mEventExtra = extra;
    Run("HandleEvent");
    script.mEventExtra = nullptr;
}

void TestPlugin::Run(const std::string& operation)
{
    TestPluginScript& script = TestPluginScript::Get();
    {
        // Render threads send their commands at once.
        static std::mutex callsMutex;
        // The lock guards only the append to mCalls; the operation itself runs outside it.
        const std::lock_guard lock(callsMutex);
        script.mCalls.push_back(operation);
    }
    const auto found = script.mOperations.find(operation);
    if (found != script.mOperations.end()) {
        found->second();
    }
}

} // namespace ko::test

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    if (const auto& factory = ko::test::TestPluginScript::Get().mFactory) {
        factory();
    }
    return ko::MakeOwningAs<ko::PluginBase, ko::test::TestPlugin>();
}
