/*
 * Implements the chain-test plug-in, whose every hook consults one process-wide ChainScript. Hooks
 * a test has not scripted fall back to a fixed answer. The undo, picker, reset, JSON, getter and
 * setter hooks each append a line to mCalls, so tests can check the order of calls. With
 * mHostServices set, undo groups and the picker also go on to TestPluginBase after being recorded.
 * CreatePlugin is the global factory that returns this object.
 */
#include "AE/ChainPlugin.h"

#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>

namespace ko::test {
namespace {

ChainScript& Script()
{
    return ChainScript::Get();
}

} // namespace

ChainScript& ChainScript::Get()
{
    // A function-local static shared by all tests, so its state carries over unless a test calls
    // Reset.
    static ChainScript script;
    return script;
}

void ChainPlugin::About()
{
    if (Script().mAbout) {
        Script().mAbout(*this);
    }
}

void ChainPlugin::OnIdle()
{
    // Counted before the hook runs, so a hook that throws still counts.
    ++Script().mIdleCalls;
    if (Script().mOnIdle) {
        Script().mOnIdle();
    }
}

OwningPtr<ParametersManagerBase> ChainPlugin::CreateParametersManager()
{
    // With no factory scripted, the plug-in has no parameters manager.
    return Script().mManager ? Script().mManager() : nullptr;
}

PluginBaseCommon::Color ChainPlugin::ColorPickerDialog(const Color& colour, const std::string& title)
{
    Script().mCalls.push_back("picker " + title);
    if (Script().mHostServices) {
        return TestPluginBase::ColorPickerDialog(colour, title);
    }
    // A cancel hands back the colour passed in. Otherwise the scripted colour is returned,
    // whatever was passed.
    return Script().mPickerCancels ? colour : Script().mPickedColor;
}

void ChainPlugin::StartUndoGroup(const std::string& name)
{
    Script().mCalls.push_back("start " + name);
    if (Script().mHostServices) {
        TestPluginBase::StartUndoGroup(name);
    }
}

void ChainPlugin::EndUndoGroup()
{
    Script().mCalls.push_back("end");
    if (Script().mHostServices) {
        TestPluginBase::EndUndoGroup();
    }
}

void ChainPlugin::ResetToDefaults(int32_t start)
{
    Script().mCalls.push_back("reset " + std::to_string(start));
    if (Script().mFailReset) {
        // The call is recorded before failing, so mCalls shows the attempt.
        KO_FAIL("Reset failed");
    }
}

void ChainPlugin::LoadValuesFromJSON(const nlohmann::json& values)
{
    Script().mCalls.push_back("load " + values.dump());
}

OwningPtr<ParameterCurrentValueGetter> ChainPlugin::MakeCurrentValueGetter()
{
    Script().mCalls.push_back("getter");
    // Dereferences the manager, so a test that makes getters or setters must script mManager.
    return MakeOwningAs<ParameterCurrentValueGetter, RecordingGetter>(*GetParametersManager());
}

OwningPtr<ParameterValueSetter> ChainPlugin::MakeValueSetter()
{
    Script().mCalls.push_back("setter");
    return MakeOwningAs<ParameterValueSetter, RecordingSetter>(*GetParametersManager());
}

} // namespace ko::test

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    return ko::MakeOwningAs<ko::PluginBase, ko::test::ChainPlugin>();
}
