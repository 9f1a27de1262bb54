#pragma once

#include <PluginBase/HostCall.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDefiner.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include "Support/TestPluginBase.h"

#include "Support/TestHostCall.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace ko::test {

// A parameter object with the keys every control needs, merged with more.
nlohmann::json Param(const std::string& control, int uniqueID, const nlohmann::json& more = nlohmann::json::object());
// {"value": value}
nlohmann::json Value(const nlohmann::json& value);
// A slider control of the given kind showing 0 to 100, merged with more.
nlohmann::json Slider(const std::string& control, int uniqueID, const nlohmann::json& more = nlohmann::json::object());
// A float slider showing 0 to 100, merged with more.
nlohmann::json Slider(int uniqueID, const nlohmann::json& more = nlohmann::json::object());
// A description document with these parameters.
std::string Document(const std::vector<nlohmann::json>& parameters);

// A manager over a description given as text.
class TestManager : public ParametersManagerBase {
public:
    explicit TestManager(std::string description = {})
        : mDescription(std::move(description))
    {
    }

    std::string GetDescriptionJSON() override { return mDescription; }
    OwningPtr<ui::EmbeddedContentProvider> CreateContentProvider(const BinFileLoader* files) override;
    // Init with the embedded files of the test identity.
    void InitFor(HostApplication host);

    std::string mDescription;
    // Outlives the provider, which reads the logos from it.
    BinFileLoader mFiles;
    ui::EmbeddedContentProvider* mProvider = nullptr;
};

// Answers from values keyed by unique ID (so that sub-controls differ from their parent) and
// records every Do call as "<operation> <uniqueID>".
class RecordingGetter : public ParameterCurrentValueGetter {
public:
    RecordingGetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues = {})
        : ParameterCurrentValueGetter(manager, spatialValues)
    {
    }

    int32_t DoGetInt(const ParameterDescription& description) const override;
    double DoGetDouble(const ParameterDescription& description) const override;
    glm::vec2 DoGetVec2(const ParameterDescription& description) const override;
    glm::vec3 DoGetVec3(const ParameterDescription& description) const override;
    bool DoGetBool(const ParameterDescription& description) const override;
    std::filesystem::path DoGetFilePath(const ParameterDescription& description, bool reportErrors) const override;
    std::filesystem::path DoGetClipFilePath(const ParameterDescription& description) const override;
    bool DoHasClip(const ParameterDescription& description) const override;
    int32_t DoGetPopup(const ParameterDescription& description) const override;
    std::string DoGetCustom(const ParameterDescription& description) const override;

    std::map<int32_t, int32_t> mInts;
    std::map<int32_t, double> mDoubles;
    std::map<int32_t, glm::vec2> mVec2s;
    std::map<int32_t, glm::vec3> mVec3s;
    std::map<int32_t, bool> mBools;
    std::map<int32_t, std::filesystem::path> mPaths;
    std::map<int32_t, int32_t> mPopups;
    std::map<int32_t, std::string> mCustoms;
    mutable std::vector<std::string> mCalls;

private:
    void Record(const char* operation, const ParameterDescription& description) const;
};

// Answers zero or empty for every value at every time, for code that takes a temporal getter and
// does not read it in a test.
class EmptyTemporalGetter : public ParameterTemporalValueGetter {
public:
    using ParameterTemporalValueGetter::ParameterTemporalValueGetter;

    int32_t DoGetInt(const ParameterDescription&, const Time&) const override { return 0; }
    double DoGetDouble(const ParameterDescription&, const Time&) const override { return 0.0; }
    glm::vec2 DoGetVec2(const ParameterDescription&, const Time&) const override { return {}; }
    glm::vec3 DoGetVec3(const ParameterDescription&, const Time&) const override { return {}; }
    bool DoGetBool(const ParameterDescription&, const Time&) const override { return false; }
    std::filesystem::path DoGetFilePath(const ParameterDescription&, const Time&, bool) const override { return {}; }
    std::filesystem::path DoGetClipFilePath(const ParameterDescription&, const Time&) const override { return {}; }
    bool DoHasClip(const ParameterDescription&, const Time&) const override { return false; }
    int32_t DoGetPopup(const ParameterDescription&, const Time&) const override { return 0; }
    std::string DoGetCustom(const ParameterDescription&, const Time&) const override { return {}; }
};

// Records every Do call as "<operation> <uniqueID> <value>".
class RecordingSetter : public ParameterValueSetter {
public:
    RecordingSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues = {})
        : ParameterValueSetter(manager, spatialValues)
    {
    }

    void DoSetInt(const ParameterDescription& description, int32_t value) const override;
    void DoSetDouble(const ParameterDescription& description, double value) const override;
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override;
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override;
    void DoSetBool(const ParameterDescription& description, bool value) const override;
    void DoSetFilePath(const ParameterDescription& description, const std::filesystem::path& path) const override;
    void DoSetClip(const ParameterDescription& description, const std::filesystem::path& path) const override;
    void DoClearFilePath(const ParameterDescription& description) const override;
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override;
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) const override;

    mutable std::vector<std::string> mCalls;
};

// A recording setter that also stores each value it sets into a recording getter, which then reads
// it back: a parameter store for gestures that read what the step before wrote.
class StoringSetter : public RecordingSetter {
public:
    StoringSetter(const ParametersManagerBase& manager, RecordingGetter& store)
        : RecordingSetter(manager)
        , mStore(store)
    {
    }

    void DoSetInt(const ParameterDescription& description, int32_t value) const override;
    void DoSetDouble(const ParameterDescription& description, double value) const override;
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const override;
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const override;
    void DoSetBool(const ParameterDescription& description, bool value) const override;
    void DoSetPopup(const ParameterDescription& description, int32_t item) const override;
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) const override;

private:
    RecordingGetter& mStore;
};

// Records every Do call as "<operation> <uniqueID> [value]"; answers visible, enabled and "label".
class RecordingProperties : public ParameterProperties {
public:
    using ParameterProperties::ParameterProperties;

    bool DoIsVisible(const ParameterDescription& description) override;
    void DoShow(const ParameterDescription& description, bool visible) override;
    bool DoIsEnabled(const ParameterDescription& description) override;
    void DoEnable(const ParameterDescription& description, bool enabled) override;
    std::string DoGetLabel(const ParameterDescription& description) override;
    void DoSetLabel(const ParameterDescription& description, const std::string& label) override;

    std::vector<std::string> mCalls;
};

// Records every call as "<operation> <uniqueID> [arguments]".
class RecordingDefiner : public ParameterDefiner {
public:
    void DefineSourceClip(const ParameterDescription& description) override;
    void DefineClip(const ParameterDescription& description) override;
    void DefineGroupBegin(const ParameterDescription& description) override;
    void DefineGroupEnd(const ParameterDescription& description) override;
    void DefineIntSlider(const ParameterDescription& description, int32_t validMin, int32_t validMax, int32_t sliderMin,
                         int32_t sliderMax) override;
    void DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax, double sliderMin,
                           double sliderMax, int32_t precision, double defaultValue) override;
    void DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                     double defaultValue) override;
    void DefineAngle3D(const ParameterDescription& description) override;
    void DefineColor(const ParameterDescription& description) override;
    void DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue) override;
    void DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue) override;
    void DefineButton(const ParameterDescription& description, const std::string& label) override;
    void DefineCheckbox(const ParameterDescription& description, const std::string& label) override;
    void DefineFilePath(const ParameterDescription& description) override;
    void DefinePopup(const ParameterDescription& description, const std::vector<std::string>& items) override;
    void DefineCamera3D(const ParameterDescription& description) override;
    void DefineOutputDepth(const ParameterDescription& description) override;
    void DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings) override;
    void DefineImagePreview(const ParameterDescription& description) override;
    void DefineVersionInfo(const ParameterDescription& description) override;

    std::vector<std::string> mCalls;
};

// A host call whose plug-in object makes recording setters.
class FakePlugin : public TestPluginBase {
public:
    explicit FakePlugin(const ParametersManagerBase& manager)
        : mManager(manager)
    {
    }

    OwningPtr<ParameterValueSetter> MakeValueSetter() override;
    TextFileLoader& GetTextFileLoader() override { return mTextFiles; }

    const ParametersManagerBase& mManager;
    // The plug-in's embedded text files; tests add their own scripts.
    TextFileLoader mTextFiles;
    // The calls of every setter this plug-in made.
    std::vector<std::string> mSetterCalls;
};

} // namespace ko::test
