#pragma once

#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/PluginBase.h>

#include "Support/TestPluginBase.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ko::test {

// What the plug-in object of the test program does. CreatePlugin makes a TestPlugin that runs the
// function given for each operation it is asked for, and records the operation.
struct TestPluginScript {
    static TestPluginScript& Get();
    void Reset();

    std::map<std::string, std::function<void()>> mOperations;
    // Runs in CreatePlugin before the object is made.
    std::function<void()> mFactory;
    std::vector<std::string> mCalls;
    int mLiveObjects = 0;
    // The record of the EVENT being handled; null outside HandleEvent.
    PF_EventExtra* mEventExtra = nullptr;
    // Make the plug-in's value getter and setter when set.
    std::function<OwningPtr<ParameterCurrentValueGetter>()> mGetterFactory;
    std::function<OwningPtr<ParameterValueSetter>()> mSetterFactory;
};

class TestPlugin : public TestPluginBase {
public:
    TestPlugin();
    ~TestPlugin() override;

    OwningPtr<ParameterCurrentValueGetter> MakeCurrentValueGetter() override;
    OwningPtr<ParameterValueSetter> MakeValueSetter() override;
    TextFileLoader& GetTextFileLoader() override { return mTextFiles; }

    void About() override { Run("About"); }
    void GlobalSetup() override { Run("GlobalSetup"); }
    void GlobalSetdown() override { Run("GlobalSetdown"); }
    void ParamsSetup() override { Run("ParamsSetup"); }
    void SequenceSetup() override { Run("SequenceSetup"); }
    void SequenceResetup() override { Run("SequenceResetup"); }
    void SequenceFlatten() override { Run("SequenceFlatten"); }
    void SequenceSetdown() override { Run("SequenceSetdown"); }
    void GetFlattenedSequenceData() override { Run("GetFlattenedSequenceData"); }
    void Render() override { Run("Render"); }
    void UserChangedParam(PF_ParamDef**, PF_UserChangedParamExtra*) override { Run("UserChangedParam"); }
    void UpdateParametersUI(PF_ParamDef**) override { Run("UpdateParametersUI"); }
    void HandleEvent(PF_ParamDef**, PF_EventExtra* extra) override;
    void ArbitraryCallback(PF_ArbParamsExtra*) override { Run("ArbitraryCallback"); }
    void PreRender(PF_PreRenderExtra*) override { Run("PreRender"); }
    void SmartRender(PF_SmartRenderExtra*) override { Run("SmartRender"); }

private:
    void Run(const std::string& operation);

    TextFileLoader mTextFiles;
};

} // namespace ko::test
