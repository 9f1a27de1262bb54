#include "AE/ParamsPlugin.h"

#include "Parameters/ParameterFakes.h"

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <new>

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
            custom.makeDefaultHandle = [] {
                const PF_Handle handle = handle::New(sizeof(NoteValue));
                new (handle::Lock(handle)) NoteValue();
                handle::Unlock(handle);
                return handle;
            };
            custom.hostHandler = &kNoteHandler;
            return settings;
        };
        RegisterCustomParameterType("Note", std::move(note));
        RegisterUpdateUIHandler([](const ParameterCurrentValueGetter& getter, ParameterProperties& properties) {
            if (ParamsScript::Get().mUpdateUI) {
                ParamsScript::Get().mUpdateUI(getter, properties);
            }
        });
        if (ParamsScript::Get().mSetUpManager) {
            ParamsScript::Get().mSetUpManager(*this);
        }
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
    return other.ToJSON() == mText;
}

void NoteValue::FromJSON(std::string_view text)
{
    mText = nlohmann::json::parse(text).dump();
}

ParamsScript& ParamsScript::Get()
{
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
        return nullptr;
    }
    return MakeOwningAs<ParametersManagerBase, ParamsManager>(Document(ParamsScript::Get().mParameters));
}

} // namespace ko::test

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    return ko::MakeOwningAs<ko::PluginBase, ko::test::ParamsPlugin>();
}
