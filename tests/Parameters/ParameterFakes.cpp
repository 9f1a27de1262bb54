/*
 * Test fakes for the parameter tests. Small JSON builders produce parameter objects with every
 * required key filled, and Document wraps them into the text a TestManager loads. The recording
 * getter, setter, properties and definer classes turn each call into a text line keyed by the
 * parameter's unique ID, so tests can compare whole call sequences. RecordingGetter serves values
 * from maps keyed by unique ID. StoringSetter writes into such a store as it records, so later
 * reads see the written values. FakePlugin hands out setters that pass their recorded calls back
 * to the plug-in when the setter is destroyed.
 */
#include "Parameters/ParameterFakes.h"

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace ko::test {
namespace {

// Uses fmt's {:g}, so (1.0, 0.5) prints as "(1, 0.5)" with no trailing zeros.
std::string Text(const glm::vec2& value)
{
    return fmt::format("({:g}, {:g})", value.x, value.y);
}

std::string Text(const glm::vec3& value)
{
    return fmt::format("({:g}, {:g}, {:g})", value.x, value.y, value.z);
}

// A setter of the plug-in that hands its calls to the plug-in when released.
class PluginSetter : public RecordingSetter {
public:
    // The recording base is built on the plug-in's manager.
    explicit PluginSetter(FakePlugin& plugin)
        : RecordingSetter(plugin.mManager)
        , mPlugin(plugin)
    {
    }

    // Calls are handed over only when the setter is destroyed, so a test sees them in mSetterCalls
    // after the setter's scope ends. The new calls go after any that are already there.
    ~PluginSetter() override { mPlugin.mSetterCalls.insert(mPlugin.mSetterCalls.end(), mCalls.begin(), mCalls.end()); }

private:
    FakePlugin& mPlugin;
};

} // namespace

// Fills every key a parameter needs, with names derived from the ID: ID 7 gets "Parameter 7" and
// "p7". update() then lets `more` replace any of them, including "control" and "uniqueID".
nlohmann::json Param(const std::string& control, int uniqueID, const nlohmann::json& more)
{
    nlohmann::json object = {{"control", control},
                             {"uniqueID", uniqueID},
                             {"fullName", fmt::format("Parameter {}", uniqueID)},
                             {"hint", ""},
                             {"scriptName", fmt::format("p{}", uniqueID)}};
    object.update(more);
    return object;
}

// Wraps a value in an object under "value", the form slider bounds, defaults, configs, enums and
// labels take in these tests.
nlohmann::json Value(const nlohmann::json& value)
{
    return {{"value", value}};
}

// Adds display bounds 0 and 100, which sliders require, before `more` is applied, so a caller can
// still override or add keys.
nlohmann::json Slider(const std::string& control, int uniqueID, const nlohmann::json& more)
{
    nlohmann::json keys = {{"displayMin", Value(0)}, {"displayMax", Value(100)}};
    keys.update(more);
    return Param(control, uniqueID, keys);
}

// A float slider with the given ID and extra keys.
nlohmann::json Slider(int uniqueID, const nlohmann::json& more)
{
    return Slider("FloatSlider", uniqueID, more);
}

// Dumps compactly, with no indentation, as the text a TestManager is built from.
std::string Document(const std::vector<nlohmann::json>& parameters)
{
    return nlohmann::json{{"parameters", parameters}}.dump();
}

// Keeps a non-owning pointer to the provider the base class made and returns ownership to the
// caller. Tests can then query the provider, for example its logo index, through mProvider.
OwningPtr<ui::EmbeddedContentProvider> TestManager::CreateContentProvider(const BinFileLoader* files)
{
    OwningPtr<ui::EmbeddedContentProvider> provider = ParametersManagerBase::CreateContentProvider(files);
    mProvider = provider.get();
    return provider;
}

// Runs the base Init for the given host with this manager's own file set.
void TestManager::InitFor(HostApplication host)
{
    Init(host, false, mFiles);
}

// Logs "operation uniqueID", so reading a Bool from ID 2 logs "Bool 2". mCalls is appended to from
// const methods.
void RecordingGetter::Record(const char* operation, const ParameterDescription& description) const
{
    mCalls.push_back(fmt::format("{} {}", operation, description.uniqueID));
}

int32_t RecordingGetter::DoGetInt(const ParameterDescription& description) const
{
    Record("Int", description);
    // at() throws std::out_of_range when the test stored no value for this unique ID, so an
    // unexpected read fails loudly.
    return mInts.at(description.uniqueID);
}

double RecordingGetter::DoGetDouble(const ParameterDescription& description) const
{
    Record("Double", description);
    return mDoubles.at(description.uniqueID);
}

glm::vec2 RecordingGetter::DoGetVec2(const ParameterDescription& description) const
{
    Record("Vec2", description);
    return mVec2s.at(description.uniqueID);
}

glm::vec3 RecordingGetter::DoGetVec3(const ParameterDescription& description) const
{
    Record("Vec3", description);
    return mVec3s.at(description.uniqueID);
}

bool RecordingGetter::DoGetBool(const ParameterDescription& description) const
{
    Record("Bool", description);
    return mBools.at(description.uniqueID);
}

// Unlike the value reads, a missing path gives an empty path instead of throwing. The
// error-reporting flag is ignored.
std::filesystem::path RecordingGetter::DoGetFilePath(const ParameterDescription& description,
                                                     bool /*reportErrors*/) const
{
    Record("FilePath", description);
    const auto found = mPaths.find(description.uniqueID);
    return found != mPaths.end() ? found->second : std::filesystem::path();
}

std::filesystem::path RecordingGetter::DoGetClipFilePath(const ParameterDescription& description) const
{
    Record("ClipFilePath", description);
    const auto found = mPaths.find(description.uniqueID);
    return found != mPaths.end() ? found->second : std::filesystem::path();
}

// A clip counts as present exactly when a path is stored for its unique ID.
bool RecordingGetter::DoHasClip(const ParameterDescription& description) const
{
    Record("HasClip", description);
    return mPaths.contains(description.uniqueID);
}

int32_t RecordingGetter::DoGetPopup(const ParameterDescription& description) const
{
    Record("Popup", description);
    return mPopups.at(description.uniqueID);
}

std::string RecordingGetter::DoGetCustom(const ParameterDescription& description) const
{
    Record("Custom", description);
    return mCustoms.at(description.uniqueID);
}

// Each setter call becomes one line: "Int 5 3" for setting ID 5 to 3.
void RecordingSetter::DoSetInt(const ParameterDescription& description, int32_t value) const
{
    mCalls.push_back(fmt::format("Int {} {}", description.uniqueID, value));
}

void RecordingSetter::DoSetDouble(const ParameterDescription& description, double value) const
{
    // {:g} drops trailing zeros: 100.0 prints as "100" and 0.25 as "0.25".
    mCalls.push_back(fmt::format("Double {} {:g}", description.uniqueID, value));
}

void RecordingSetter::DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const
{
    mCalls.push_back(fmt::format("Vec2 {} {}", description.uniqueID, Text(value)));
}

void RecordingSetter::DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    mCalls.push_back(fmt::format("Vec3 {} {}", description.uniqueID, Text(value)));
}

void RecordingSetter::DoSetBool(const ParameterDescription& description, bool value) const
{
    // fmt prints a bool as "true" or "false".
    mCalls.push_back(fmt::format("Bool {} {}", description.uniqueID, value));
}

void RecordingSetter::DoSetFilePath(const ParameterDescription& description, const std::filesystem::path& path) const
{
    // The path is quoted, so an empty path is still visible as ''.
    mCalls.push_back(fmt::format("FilePath {} '{}'", description.uniqueID, path.string()));
}

void RecordingSetter::DoSetClip(const ParameterDescription& description, const std::filesystem::path& path) const
{
    mCalls.push_back(fmt::format("Clip {} '{}'", description.uniqueID, path.string()));
}

void RecordingSetter::DoClearFilePath(const ParameterDescription& description) const
{
    mCalls.push_back(fmt::format("ClearFilePath {}", description.uniqueID));
}

void RecordingSetter::DoSetPopup(const ParameterDescription& description, int32_t item) const
{
    mCalls.push_back(fmt::format("Popup {} {}", description.uniqueID, item));
}

void RecordingSetter::DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                                  const std::string& json) const
{
    mCalls.push_back(fmt::format("Custom {} {} {}", description.uniqueID, typeName, json));
}

// Each StoringSetter override first records the call through RecordingSetter, then writes the
// value into mStore under the unique ID. A getter backed by that store then returns what was set.
void StoringSetter::DoSetInt(const ParameterDescription& description, int32_t value) const
{
    RecordingSetter::DoSetInt(description, value);
    mStore.mInts[description.uniqueID] = value;
}

void StoringSetter::DoSetDouble(const ParameterDescription& description, double value) const
{
    RecordingSetter::DoSetDouble(description, value);
    mStore.mDoubles[description.uniqueID] = value;
}

void StoringSetter::DoSetVec2(const ParameterDescription& description, const glm::vec2& value) const
{
    RecordingSetter::DoSetVec2(description, value);
    mStore.mVec2s[description.uniqueID] = value;
}

void StoringSetter::DoSetVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    RecordingSetter::DoSetVec3(description, value);
    mStore.mVec3s[description.uniqueID] = value;
}

void StoringSetter::DoSetBool(const ParameterDescription& description, bool value) const
{
    RecordingSetter::DoSetBool(description, value);
    mStore.mBools[description.uniqueID] = value;
}

void StoringSetter::DoSetPopup(const ParameterDescription& description, int32_t item) const
{
    RecordingSetter::DoSetPopup(description, item);
    mStore.mPopups[description.uniqueID] = item;
}

void StoringSetter::DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                                const std::string& json) const
{
    RecordingSetter::DoSetCustom(description, typeName, json);
    mStore.mCustoms[description.uniqueID] = json;
}

// Visibility and enabled checks are recorded and always answer true.
bool RecordingProperties::DoIsVisible(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("IsVisible {}", description.uniqueID));
    return true;
}

void RecordingProperties::DoShow(const ParameterDescription& description, bool visible)
{
    mCalls.push_back(fmt::format("Show {} {}", description.uniqueID, visible));
}

bool RecordingProperties::DoIsEnabled(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("IsEnabled {}", description.uniqueID));
    return true;
}

void RecordingProperties::DoEnable(const ParameterDescription& description, bool enabled)
{
    mCalls.push_back(fmt::format("Enable {} {}", description.uniqueID, enabled));
}

// Always answers "label" after recording the request.
std::string RecordingProperties::DoGetLabel(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("GetLabel {}", description.uniqueID));
    return "label";
}

void RecordingProperties::DoSetLabel(const ParameterDescription& description, const std::string& label)
{
    mCalls.push_back(fmt::format("SetLabel {} {}", description.uniqueID, label));
}

// Each definer call becomes a line starting with the control kind and unique ID, so the order in
// which the host would define parameters can be compared.
void RecordingDefiner::DefineSourceClip(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("SourceClip {}", description.uniqueID));
}

void RecordingDefiner::DefineClip(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("Clip {}", description.uniqueID));
}

void RecordingDefiner::DefineGroupBegin(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("GroupBegin {}", description.uniqueID));
}

void RecordingDefiner::DefineGroupEnd(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("GroupEnd {}", description.uniqueID));
}

// Valid bounds come before the slider range: ID 4 valid -5..10 with slider 0..5 logs "IntSlider 4
// -5..10 0..5".
void RecordingDefiner::DefineIntSlider(const ParameterDescription& description, int32_t validMin, int32_t validMax,
                                       int32_t sliderMin, int32_t sliderMax)
{
    mCalls.push_back(
        fmt::format("IntSlider {} {}..{} {}..{}", description.uniqueID, validMin, validMax, sliderMin, sliderMax));
}

void RecordingDefiner::DefineFloatSlider(const ParameterDescription& description, double validMin, double validMax,
                                         double sliderMin, double sliderMax, int32_t precision, double defaultValue)
{
    // Adds the precision after "p" and the default after "d", with doubles in {:g} form.
    mCalls.push_back(fmt::format("FloatSlider {} {:g}..{:g} {:g}..{:g} p{} d{:g}", description.uniqueID, validMin,
                                 validMax, sliderMin, sliderMax, precision, defaultValue));
}

void RecordingDefiner::DefineAngle(const ParameterDescription& description, double validMin, double validMax,
                                   double defaultValue)
{
    mCalls.push_back(fmt::format("Angle {} {:g}..{:g} d{:g}", description.uniqueID, validMin, validMax, defaultValue));
}

void RecordingDefiner::DefineAngle3D(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("Angle3D {}", description.uniqueID));
}

void RecordingDefiner::DefineColor(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("Color {}", description.uniqueID));
}

void RecordingDefiner::DefinePoint2(const ParameterDescription& description, const glm::vec2& defaultValue)
{
    mCalls.push_back(fmt::format("Point2 {} {}", description.uniqueID, Text(defaultValue)));
}

void RecordingDefiner::DefinePoint3(const ParameterDescription& description, const glm::vec3& defaultValue)
{
    mCalls.push_back(fmt::format("Point3 {} {}", description.uniqueID, Text(defaultValue)));
}

void RecordingDefiner::DefineButton(const ParameterDescription& description, const std::string& label)
{
    mCalls.push_back(fmt::format("Button {} '{}'", description.uniqueID, label));
}

void RecordingDefiner::DefineCheckbox(const ParameterDescription& description, const std::string& label)
{
    mCalls.push_back(fmt::format("Checkbox {} '{}'", description.uniqueID, label));
}

void RecordingDefiner::DefineFilePath(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("FilePath {}", description.uniqueID));
}

// Items are joined with "|": items A and B for ID 42 give "Popup 42 A|B".
void RecordingDefiner::DefinePopup(const ParameterDescription& description, const std::vector<std::string>& items)
{
    mCalls.push_back(fmt::format("Popup {} {}", description.uniqueID, fmt::join(items, "|")));
}

void RecordingDefiner::DefineCamera3D(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("Camera3D {}", description.uniqueID));
}

void RecordingDefiner::DefineOutputDepth(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("OutputDepth {}", description.uniqueID));
}

void RecordingDefiner::DefineCustom(const ParameterDescription& description, const ParameterCustomSettings& settings)
{
    mCalls.push_back(fmt::format("Custom {} {}", description.uniqueID, settings.valueType));
}

void RecordingDefiner::DefineImagePreview(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("ImagePreview {}", description.uniqueID));
}

void RecordingDefiner::DefineVersionInfo(const ParameterDescription& description)
{
    mCalls.push_back(fmt::format("VersionInfo {}", description.uniqueID));
}

// The setter holds a reference to this plug-in and passes its recorded calls on to it in its
// destructor.
OwningPtr<ParameterValueSetter> FakePlugin::MakeValueSetter()
{
    return MakeOwningAs<ParameterValueSetter, PluginSetter>(*this);
}

} // namespace ko::test
