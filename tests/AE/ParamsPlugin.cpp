/*
 * Implements the parameter test plug-in, whose every answer comes from the one shared
 * ParamsScript, so a test fills the script before the host sends a command and the plug-in reads
 * it when called. CreateParametersManager builds a ParamsManager from the script's parameters.
 * That manager registers the "Note" custom type, whose default is made as a new custom handle, and
 * sends UI updates and error text on to the script's callbacks. NoteValue keeps its value as JSON
 * object text.
 */
#include "AE/ParamsPlugin.h"

#include "Parameters/ParameterFakes.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <memory>

namespace ko::test {
namespace {

// A manager that knows the "Note" custom type, whose default value lives in a host handle.
class ParamsManager : public TestManager {
public:
    explicit ParamsManager(std::string description)
        : TestManager(std::move(description))
    {
        CustomParameterType note;
        note.interactInfoFactory = [](const ParameterDescription&, const nlohmann::json&) {
            return ParameterInteractInfo{{}, 120, 40, false};
        };
        note.settingsFactory = [](const ParameterDescription&, const nlohmann::json&) {
            auto settings = MakeOwning<ParameterCustomSettings>();
            ParameterCustomSettings& custom = *settings;
            custom.valueType = "Note";
            // Each call makes a fresh handle around a NoteValue holding "{}"; the fixture's
            // ReleaseCustomDefaults later frees the defaults the host kept.
            custom.makeDefaultHandle = [] { return NewCustomHandle(std::make_unique<NoteValue>()); };
            custom.hostHandler = &kNoteHandler;
            return settings;
        };
        RegisterCustomParameterType("Note", std::move(note));
        RegisterUpdateUIHandler([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            if (ParamsScript::Get().mUpdateUI) {
                ParamsScript::Get().mUpdateUI(getter, properties);
            }
        });
        // Runs last in the constructor, after the Note type and the UI handler are registered, so
        // a test's handlers are added on top of both.
        if (ParamsScript::Get().mSetUpManager) {
            ParamsScript::Get().mSetUpManager(*this);
        }
    }

    std::string GetParameterErrorText(int32_t position) const override
    {
        const auto& errorText = ParamsScript::Get().mErrorText;
        // With no callback set the text is empty, which the script treats as no error text.
        return errorText ? errorText(position) : std::string();
    }

    static inline int kNoteHandler = 0;
};

} // namespace

OwningPtr<CustomBase> NoteValue::Clone() const
{
    return MakeOwningAs<CustomBase, NoteValue>(*this);
}

OwningPtr<CustomBase> NoteValue::Interpolate(const CustomBase&, double) const
{
    return Clone();
}

bool NoteValue::Equals(const CustomBase& other) const
{
    // Compares text, not parsed JSON, so a value of any custom type with the same JSON text counts
    // as equal.
    return other.ToJSON() == mText;
}

void NoteValue::FromJSON(std::string_view text)
{
    const nlohmann::json note = nlohmann::json::parse(text);
    if (!note.is_object()) {
        // A valid non-object such as "[1]" fails here before the assignment, so mText keeps its
        // old value.
        KO_FAIL("A note is a JSON object, not {}", note.dump());
    }
    // Storing dump() normalizes the text, e.g. "{ \"a\" : 1 }" becomes {"a":1}, so notes loaded
    // from differently spaced text still compare equal.
    mText = note.dump();
}

ParamsScript& ParamsScript::Get()
{
    // One script per process shared by every plug-in instance and test, which is why fixtures
    // Reset it on both setup and teardown.
    static ParamsScript script;
    return script;
}

void ParamsPlugin::About()
{
    if (ParamsScript::Get().mAbout) {
        ParamsScript::Get().mAbout(*this);
    }
}

OwningPtr<ParametersManagerBase> ParamsPlugin::CreateParametersManager()
{
    if (ParamsScript::Get().mParameters.empty()) {
        // An empty list yields no manager at all, i.e. a plug-in without parameters.
        return nullptr;
    }
    return MakeOwningAs<ParametersManagerBase, ParamsManager>(Document(ParamsScript::Get().mParameters));
}

} // namespace ko::test

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    return ko::MakeOwningAs<ko::PluginBase, ko::test::ParamsPlugin>();
}
