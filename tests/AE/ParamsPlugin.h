#pragma once

#include "Support/TestPluginBase.h"

#include <PluginBase/Parameters/Custom/CustomBase.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace ko::test {

// A custom value that is its JSON text, an object, for a custom type with a host handle: "Note".
class NoteValue : public CustomBase {
public:
    std::string GetTypeName() const override { return "Note"; }
    OwningPtr<CustomBase> Clone() const override;
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    bool Equals(const CustomBase& other) const override;
    std::string ToJSON() const override { return mText; }
    // Malformed text throws the JSON library's parse error and keeps the value.
    void FromJSON(std::string_view text) override;

    std::string mText = "{}";
};

// What the parameter test plug-in answers; CreatePlugin makes a ParamsPlugin that reads it.
struct ParamsScript {
    static ParamsScript& Get();
    void Reset() { *this = ParamsScript{}; }

    // The description's parameters; none makes a plug-in without a parameters manager.
    std::vector<nlohmann::json> mParameters;
    // Registers handlers on the manager before it reads the description.
    std::function<void(ParametersManagerBase&)> mSetUpManager;
    // The UI rules, run at every UI update (and at PARAMS_SETUP for the initial properties).
    std::function<void(const ParameterCurrentValueGetter&, ParameterProperties&)> mUpdateUI;
    uint32_t mUIVersion = 0;
    bool mTransition = false;
    std::string mFootageFolder;
    // The text a text parameter's panel shows in place of its value; none when empty.
    std::function<std::string(int32_t position)> mErrorText;
    // Runs inside ABOUT with the plug-in object.
    std::function<void(class ParamsPlugin&)> mAbout;
};

class ParamsPlugin : public TestPluginBase {
public:
    void About() override;
    bool IsTransition() override { return ParamsScript::Get().mTransition; }
    uint32_t GetUIVersion() override { return ParamsScript::Get().mUIVersion; }
    OwningPtr<ParametersManagerBase> CreateParametersManager() override;
    std::string GetFootageFolderName(const std::string&) override { return ParamsScript::Get().mFootageFolder; }

    using PluginBaseAE::GetSpatialValues;
};

} // namespace ko::test
