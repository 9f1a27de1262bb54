#pragma once

#include "Support/TestPluginBase.h"

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <functional>
#include <string>
#include <vector>

namespace ko::test {

// What the plug-in object of the chain tests answers: the framework's own behaviour except where a
// test sets an answer here. CreatePlugin makes a ChainPlugin that reads it.
struct ChainScript {
    static ChainScript& Get();
    void Reset() { *this = ChainScript{}; }

    uint32_t mOutFlags = 0;
    uint32_t mOutFlags2 = 0;
    uint32_t mUIVersion = 0;
    bool mTransition = false;
    bool mHasOwnInteracts = true;
    std::function<OwningPtr<ParametersManagerBase>()> mManager;
    std::function<void()> mOnIdle;
    // Runs inside ABOUT, with the plug-in object.
    std::function<void(class ChainPlugin&)> mAbout;
    PluginBaseCommon::Color mPickedColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool mPickerCancels = true;
    bool mFailReset = false;
    // Undo groups and the colour picker also go to the host, after they are recorded.
    bool mHostServices = false;
    // Every undo group, picker, getter, setter and reset call, in order.
    std::vector<std::string> mCalls;
    int mIdleCalls = 0;
};

class ChainPlugin : public TestPluginBase {
public:
    void About() override;
    void OnIdle() override;
    bool IsTransition() override { return ChainScript::Get().mTransition; }
    bool HasOwnInteracts() override { return ChainScript::Get().mHasOwnInteracts; }
    uint32_t GetOutFlags() override { return ChainScript::Get().mOutFlags; }
    uint32_t GetOutFlags2() override { return ChainScript::Get().mOutFlags2; }
    uint32_t GetUIVersion() override { return ChainScript::Get().mUIVersion; }
    OwningPtr<ParametersManagerBase> CreateParametersManager() override;
    Color ColorPickerDialog(const Color& colour, const std::string& title) override;
    void StartUndoGroup(const std::string& name) override;
    void EndUndoGroup() override;
    void ResetToDefaults(int32_t start) override;
    void LoadValuesFromJSON(const nlohmann::json& values) override;
    OwningPtr<ParameterCurrentValueGetter> MakeCurrentValueGetter() override;
    OwningPtr<ParameterValueSetter> MakeValueSetter() override;

    // Open for the tests.
    using PluginBaseAE::mHostTransition;
};

} // namespace ko::test
