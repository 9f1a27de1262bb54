#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterTypes.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ko {

class BinFileLoader;
class InteractBase;
class ParameterCurrentValueGetter;
class ParameterCustomSettings;
class ParameterDefaultValueGetter;
class ParameterDefiner;
class ParameterInitialProperties;
class ParameterPacker;
class ParameterProperties;
class ParameterValueSetter;

namespace ui {
class ContentProvider;
class EmbeddedContentProvider;
} // namespace ui

// Root of the parameter framework: reads the parameter description once and owns the descriptions,
// their lookups, the custom types, the UI and change handlers and the default values. A plug-in
// derives its own manager and supplies the description text.
class ParametersManagerBase {
public:
    using UpdateUIHandler =
        std::function<void(const ParameterCurrentValueGetter& getter, ParameterProperties& properties)>;
    using ParameterChangedHandler = std::function<void(const ParameterCurrentValueGetter& getter,
                                                       const ParameterValueSetter& setter, int32_t position)>;
    using OverlayInteractFactory = std::function<OwningPtr<InteractBase>()>;

    // The factories of one registered custom parameter type; each may be empty.
    struct CustomParameterType {
        std::function<ParameterInteractInfo(const ParameterDescription& description, const nlohmann::json& object)>
            interactInfoFactory;
        std::function<OwningPtr<ParameterCustomSettings>(const ParameterDescription& description,
                                                         const nlohmann::json& object)>
            settingsFactory;
        // May register handlers on the manager while the description is read.
        std::function<void(ParametersManagerBase& manager, const ParameterDescription& description,
                           const nlohmann::json& object)>
            onLoad;
    };

    ParametersManagerBase();
    virtual ~ParametersManagerBase();
    ParametersManagerBase(const ParametersManagerBase&) = delete;
    ParametersManagerBase& operator=(const ParametersManagerBase&) = delete;

    // Reads the description for host. Runs once: a second call throws. A failed call leaves the
    // manager as it was before the call. The flag is part of the host binding's call and changes
    // nothing here.
    virtual void Init(HostApplication host, bool flag, BinFileLoader& files);

    // Defines a host control for every parameter with a host slot, in position order.
    virtual void DefineParameters(ParameterDefiner& definer);
    // Runs the UI handlers in registration order.
    virtual void UpdateUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties);
    // Runs the changed handler of position, if it has one.
    virtual void OnParameterChanged(const ParameterCurrentValueGetter& getter, const ParameterValueSetter& setter,
                                    int32_t position);
    // The provider of the images that image controls show; files may be null.
    virtual OwningPtr<ui::EmbeddedContentProvider> CreateContentProvider(const BinFileLoader* files);
    // The parameter description as JSON text.
    virtual std::string GetDescriptionJSON() = 0;

    // Creates the registry entry of name, or replaces all three factories of an existing one.
    void RegisterCustomParameterType(const std::string& name, CustomParameterType type);
    // Throws ko::Exception (512) when position already has a handler; that one stays.
    void RegisterParameterChangedHandler(int32_t position, ParameterChangedHandler handler);
    void RegisterUpdateUIHandler(UpdateUIHandler handler);

    const std::vector<ParameterDescription>& GetDescriptions() const { return mDescriptions; }
    // The description the host index was given to; a composite control's sub-control slots lead to
    // the composite. Throws ko::Exception (512) for a host index that was never assigned.
    const ParameterDescription& GetDescriptionByHostIndex(int32_t hostIndex) const;
    std::optional<int32_t> FindIndexByUniqueID(int32_t uniqueID) const;
    std::optional<int32_t> FindIndexById(const std::string& id) const;
    // After Init, the number of host slots in use, slot 0 included.
    int32_t GetNextHostIndex() const { return mNextHostIndex; }

    // The description's default values; throws ko::Exception (512) before Init.
    const ParameterDefaultValueGetter& GetDefaultValueGetter() const;
    // Throws ko::Exception (512) before Init.
    ui::ContentProvider& GetContentProvider() const;
    // A text that a text parameter's panel shows in place of its value; none by default.
    virtual std::string GetParameterErrorText(int32_t position) const;
    // Packs parameter values into the description's structs; throws ko::Exception (512) before Init.
    ParameterPacker& GetPacker() const;
    // Visibility, enabled state and label of every parameter while the values are the defaults.
    OwningPtr<ParameterInitialProperties> MakeInitialProperties();

    void AddOverlayInteractFactory(OverlayInteractFactory factory);
    const std::vector<OverlayInteractFactory>& GetOverlayInteractFactories() const { return mOverlayInteractFactories; }

    // The current values of every parameter (start -1) or of the group that starts at start, as a
    // JSON array of {"id", "value"}.
    nlohmann::json SaveValuesToJSON(const ParameterCurrentValueGetter& getter, int32_t start) const;
    // Applies such an array. The whole array is checked before any value is written.
    void LoadValuesFromJSON(const ParameterValueSetter& setter, const nlohmann::json& values) const;
    // Sets every parameter (start -1) or the group that starts at start back to its default.
    void ResetToDefaults(const ParameterValueSetter& setter, int32_t start) const;

private:
    // What registrations may add before and during Init.
    struct Registries {
        std::unordered_map<std::string, CustomParameterType> customParameterTypes;
        std::vector<UpdateUIHandler> updateUIHandlers;
        std::unordered_map<int32_t, ParameterChangedHandler> parameterChangedHandlers;
    };

    void ReadDescription(HostApplication host, BinFileLoader& files);
    // Returns the manager to its state before Init, with registries as they were then.
    void RollBackInit(Registries registries) noexcept;
    void LoadDesc(HostApplication host, ParameterDescription& description, const nlohmann::json& object,
                  int32_t position);
    void LoadSettings(HostApplication host, ParameterDescription& description, const nlohmann::json& object,
                      int32_t position);
    void LoadCustom(const CustomParameterType& type, ParameterDescription& description, const nlohmann::json& object);
    void RegisterIdentifiers(const ParameterDescription& description);
    void SetUpFilePathButtons();
    void AssignHostIndices();
    void AssignHostSlots(ParameterDescription& description, int32_t position);
    void AssignSubControlSlots(ParameterDescription& parent, const std::vector<ParameterDescription*>& parts,
                               int32_t position);
    void DefineParameter(ParameterDefiner& definer, const ParameterDescription& description, int32_t position) const;
    void OpenFilePathDialog(int32_t filePathPosition) const;
    const ParameterDescription& GetDescriptionChecked(int32_t position) const;

    // Calls handle(position) for every parameter of the range that starts at start (-1: all) that
    // has a host slot and is no group boundary.
    void ForEachInRange(int32_t start, const std::function<void(int32_t position)>& handle) const;
    void ResetValue(const ParameterValueSetter& setter, int32_t position) const;

    std::vector<ParameterDescription> mDescriptions;
    int32_t mNextHostIndex = 0;
    OwningPtr<ParameterPacker> mPacker;
    std::unordered_map<int32_t, int32_t> mUniqueIDToIndex;
    std::unordered_map<std::string, int32_t> mIdToIndex;
    std::unordered_map<int32_t, int32_t> mHostIndexToIndex;
    OwningPtr<ParameterDefaultValueGetter> mDefaultValueGetter;
    std::vector<OverlayInteractFactory> mOverlayInteractFactories;
    OwningPtr<ui::EmbeddedContentProvider> mContentProvider;
    std::unordered_map<std::string, CustomParameterType> mCustomParameterTypes;
    std::vector<UpdateUIHandler> mUpdateUIHandlers;
    std::unordered_map<int32_t, ParameterChangedHandler> mParameterChangedHandlers;
    bool mInitialized = false;
};

} // namespace ko
