/*
 * Holds the plug-in's parameter descriptions and turns them into host parameters. Init reads the
 * description once, and if reading throws it puts the registries back and clears every lookup.
 * Later passes give each description host slots and define it through a ParameterDefiner. File
 * path parameters get their open and reset buttons wired to changed handlers, which
 * OnParameterChanged dispatches by description position, while UpdateUI runs every registered UI
 * handler in order. Lookups map host indices, ids and unique ids back to positions in the
 * description vector, and the getters for the default value getter, packer and content provider
 * fail while those are unset, as they are after a rolled-back Init.
 */
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/HostBinding.h>
#include <PluginBase/HostCall.h>
#include <PluginBase/Parameters/Custom/ContentProvider.h>
#include <PluginBase/Parameters/Custom/EmbeddedContentProvider.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterDefiner.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterSettings.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/SliderRangeExtender.h>
#include <PluginBase/PluginBase.h>

#include "Parameters/StandardErrors.h"

#include <utility>

namespace ko {

ParametersManagerBase::ParametersManagerBase() = default;

ParametersManagerBase::~ParametersManagerBase() = default;

void ParametersManagerBase::Init(HostApplication host, bool /*flag*/, BinFileLoader& files)
{
    // A second Init is refused, even after the first one rolled back, only if the first completed,
    // since mInitialized is set only after a read that did not throw.
    if (mInitialized) {
        KO_FAIL("The parameters manager is already initialised");
    }
    // Captures the registries as they stand before reading, so that RollBackInit can put them back
    // if ReadDescription throws part way through.
    Registries registries{mCustomParameterTypes, mUpdateUIHandlers, mParameterChangedHandlers};
    try {
        ReadDescription(host, files);
    } catch (...) {
        // Any exception type is rolled back and then rethrown unchanged, leaving the manager as it
        // was before Init and still uninitialised.
        RollBackInit(std::move(registries));
        throw;
    }
    mInitialized = true;
}

// Must not throw, as it runs inside a catch block; it resets everything the read may have filled,
// including the host index counter, but keeps the overlay interact factories.
void ParametersManagerBase::RollBackInit(Registries registries) noexcept
{
    mParameterChangedHandlers = std::move(registries.parameterChangedHandlers);
    mUpdateUIHandlers = std::move(registries.updateUIHandlers);
    mCustomParameterTypes = std::move(registries.customParameterTypes);
    mContentProvider.reset();
    mDefaultValueGetter.reset();
    mPacker.reset();
    mHostIndexToIndex.clear();
    mIdToIndex.clear();
    mUniqueIDToIndex.clear();
    mNextHostIndex = 0;
    mDescriptions.clear();
}

// Skip flags set here only keep buttons out of host slots if this runs before AssignHostIndices,
// which skips flagged descriptions.
void ParametersManagerBase::SetUpFilePathButtons()
{
    const auto count = static_cast<int32_t>(mDescriptions.size());
    for (int32_t position = 0; position < count; ++position) {
        const ParameterDescription& description = mDescriptions[static_cast<std::size_t>(position)];
        if (description.controlType != ParameterControlType::FilePath) {
            continue;
        }
        const auto& settings = description.GetSettings<ParameterFilePathSettings>();
        const int32_t open = settings.openButtonIndex;
        const int32_t reset = settings.resetButtonIndex;
        // Both button positions are checked against the description count before either is used,
        // so a bad position throws std::out_of_range and no flag or handler is added for that file
        // path.
        if (open < 0 || open >= count || reset < 0 || reset >= count) {
            ThrowInvalidVectorSubscript();
        }
        switch (settings.config) {
        // The buttons get no host slot of their own here, so no changed handler is wired to them.
        case ParameterFilePathSettings::kSingleSlot:
            mDescriptions[static_cast<std::size_t>(open)].AddFlagOnce(ParameterFlag::Skip);
            mDescriptions[static_cast<std::size_t>(reset)].AddFlagOnce(ParameterFlag::Skip);
            break;
        case ParameterFilePathSettings::kWithButtons:
            // The lambda keeps this, so it may only run while this manager exists; it opens the
            // dialog for the file path's position, not the button's.
            RegisterParameterChangedHandler(
                open, [this, position](const ParameterCurrentValueGetter&, const ParameterValueSetter&, int32_t) {
                    OpenFilePathDialog(position);
                });
            // Registration fails if the button position already has a handler, for example when
            // two file paths name the same reset button.
            RegisterParameterChangedHandler(
                reset, [position](const ParameterCurrentValueGetter&, const ParameterValueSetter& setter, int32_t) {
                    setter.ClearFilePath(position);
                });
            break;
        default:
            break;
        }
    }
}

void ParametersManagerBase::OpenFilePathDialog(int32_t filePathPosition) const
{
    const auto& settings = GetDescriptionChecked(filePathPosition).GetSettings<ParameterFilePathSettings>();
    // The filters are copied out of the settings before the dialog opens.
    const std::vector<FileDialogFilter> filters = settings.filters;
    const HostBinding* binding = FindHostBinding();
    if (!binding) {
        KO_FAIL("No host shows the file dialog of parameter {}", filePathPosition);
    }
    // The callback keeps only the position and fetches a fresh value setter from the plug-in when
    // the dialog answers, so it never touches this manager object.
    binding->OpenFileDialog(settings.caption, filters, [filePathPosition](const std::filesystem::path& path) {
        // Cancelling the dialog keeps the path the parameter has.
        if (path.empty()) {
            return;
        }
        const OwningPtr<ParameterValueSetter> setter = GetPluginBase().MakeValueSetter();
        if (!setter) {
            KO_FAIL("The plug-in made no value setter");
        }
        setter->SetFilePath(filePathPosition, path);
    });
}

void ParametersManagerBase::AssignHostIndices()
{
    // An empty list also starts at slot 0.
    const bool startsWithSourceClip =
        mDescriptions.empty() || mDescriptions.front().controlType == ParameterControlType::SourceClip;
    // Slot 0 is the host's own input layer, which a leading SourceClip stands for.
    mNextHostIndex = startsWithSourceClip ? 0 : 1;
    for (std::size_t i = 0; i < mDescriptions.size(); ++i) {
        ParameterDescription& description = mDescriptions[i];
        const auto position = static_cast<int32_t>(i);
        // Skipped descriptions are left without a host slot and are later passed over by
        // DefineParameters.
        if (description.HasFlag(ParameterFlag::Skip)) {
            continue;
        }
        switch (description.controlType) {
        case ParameterControlType::Angle3D: {
            auto& settings = description.GetSettings<ParameterAngle3DSettings>();
            // Other configs give the description no slot at all.
            if (settings.config == ParameterAngle3DSettings::kSingleControl) {
                AssignHostSlots(description, position);
            } else if (settings.config == ParameterAngle3DSettings::kThreeAngles) {
                // Each angle gets its own slot, and the parent takes the first one; all three map
                // back to the parent's position.
                AssignSubControlSlots(description, {&settings.x, &settings.y, &settings.z}, position);
            }
            break;
        }
        case ParameterControlType::Point3: {
            auto& settings = description.GetSettings<ParameterPoint3Settings>();
            if (settings.config == ParameterPoint3Settings::kPoint3D) {
                AssignHostSlots(description, position);
            } else if (settings.config == ParameterPoint3Settings::kPoint2DFloatZ) {
                // The 2D point takes one slot and z a second; the parent reports the xy slot as
                // its host index.
                AssignSubControlSlots(description, {&settings.xy, &settings.z}, position);
            } else if (settings.config == ParameterPoint3Settings::kFloatXYZ) {
                AssignSubControlSlots(description, {&settings.x, &settings.y, &settings.z}, position);
            }
            break;
        }
        default:
            AssignHostSlots(description, position);
            break;
        }
    }
}

void ParametersManagerBase::AssignHostSlots(ParameterDescription& description, int32_t position)
{
    // AssignParameterIndex returns the next free index, which the next description starts from.
    mNextHostIndex = description.AssignParameterIndex(mNextHostIndex);
    // try_emplace keeps the first position if a host index is ever handed out twice.
    mHostIndexToIndex.try_emplace(description.hostIndex, position);
}

void ParametersManagerBase::AssignSubControlSlots(ParameterDescription& parent,
                                                  const std::vector<ParameterDescription*>& parts, int32_t position)
{
    for (ParameterDescription* part : parts) {
        AssignHostSlots(*part, position);
    }
    // Needs at least one part; every caller passes two or three.
    parent.hostIndex = parts.front()->hostIndex;
}

void ParametersManagerBase::DefineParameters(ParameterDefiner& definer)
{
    for (std::size_t i = 0; i < mDescriptions.size(); ++i) {
        // A host index of -1 marks a description without a slot; the position passed on is the
        // vector position, which the default value getter is indexed by.
        if (mDescriptions[i].hostIndex != -1) {
            DefineParameter(definer, mDescriptions[i], static_cast<int32_t>(i));
        }
    }
}

namespace {

void DefineFloatSlider(ParameterDefiner& definer, const ParameterDescription& description, double defaultValue)
{
    const auto& settings = description.GetSettings<ParameterFloatSliderSettings>();
    // The slider range may be wider than the display range. For example, if the extender is
    // enabled with valid 0..100 and display 10..20, the span is 10, so the minimum becomes max(0,
    // 10 - 20) = 0 and the maximum min(100, 20 + 40) = 40.
    const auto [sliderMin, sliderMax] =
        SliderRangeExtender().Extend(settings.validMin, settings.validMax, settings.displayMin, settings.displayMax);
    definer.DefineFloatSlider(description, settings.validMin, settings.validMax, sliderMin, sliderMax,
                              settings.precision, defaultValue);
}

void DefineAngle(ParameterDefiner& definer, const ParameterDescription& description, double defaultValue)
{
    const auto& settings = description.GetSettings<ParameterAngleSettings>();
    definer.DefineAngle(description, settings.validMin, settings.validMax, defaultValue);
}

void DefineAngle3D(ParameterDefiner& definer, const ParameterDescription& description,
                   const ParameterDefaultValueGetter& defaults, int32_t position)
{
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    // Configs other than the two below define nothing.
    switch (settings.config) {
    case ParameterAngle3DSettings::kSingleControl:
        definer.DefineAngle3D(description);
        break;
    case ParameterAngle3DSettings::kThreeAngles: {
        // One vec3 default supplies all three separate angles, x, y and z in that order.
        const glm::vec3 value = defaults.GetVec3(position);
        DefineAngle(definer, settings.x, value.x);
        DefineAngle(definer, settings.y, value.y);
        DefineAngle(definer, settings.z, value.z);
        break;
    }
    default:
        break;
    }
}

void DefinePoint3(ParameterDefiner& definer, const ParameterDescription& description,
                  const ParameterDefaultValueGetter& defaults, int32_t position)
{
    // The default is read for every config, including those that define nothing.
    const glm::vec3 value = defaults.GetVec3(position);
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.config) {
    case ParameterPoint3Settings::kPoint3D:
        definer.DefinePoint3(description, value);
        break;
    case ParameterPoint3Settings::kPoint2DFloatZ:
        // The x and y defaults go to the 2D point and z to its own float slider, matching the two
        // slots AssignSubControlSlots gave.
        definer.DefinePoint2(settings.xy, {value.x, value.y});
        DefineFloatSlider(definer, settings.z, value.z);
        break;
    case ParameterPoint3Settings::kFloatXYZ:
        DefineFloatSlider(definer, settings.x, value.x);
        DefineFloatSlider(definer, settings.y, value.y);
        DefineFloatSlider(definer, settings.z, value.z);
        break;
    default:
        break;
    }
}

// No default value is passed for integer sliders, unlike float sliders.
void DefineIntSlider(ParameterDefiner& definer, const ParameterDescription& description)
{
    const auto& settings = description.GetSettings<ParameterIntSliderSettings>();
    const auto [sliderMin, sliderMax] =
        SliderRangeExtender().Extend(settings.validMin, settings.validMax, settings.displayMin, settings.displayMax);
    definer.DefineIntSlider(description, settings.validMin, settings.validMax, sliderMin, sliderMax);
}

} // namespace

void ParametersManagerBase::DefineParameter(ParameterDefiner& definer, const ParameterDescription& description,
                                            int32_t position) const
{
    // Fetched before the switch, so defining any parameter type fails when the manager has no
    // default value getter.
    const ParameterDefaultValueGetter& defaults = GetDefaultValueGetter();
    // The switch has no default branch, so a control type not listed here defines nothing.
    switch (description.controlType) {
    case ParameterControlType::SourceClip:
        definer.DefineSourceClip(description);
        break;
    case ParameterControlType::Clip:
        definer.DefineClip(description);
        break;
    case ParameterControlType::GroupBegin:
        definer.DefineGroupBegin(description);
        break;
    case ParameterControlType::GroupEnd:
        definer.DefineGroupEnd(description);
        break;
    case ParameterControlType::Button:
        definer.DefineButton(description, description.GetSettings<ParameterButtonCheckboxSettings>().label);
        break;
    case ParameterControlType::IntSlider:
        DefineIntSlider(definer, description);
        break;
    case ParameterControlType::FloatSlider:
        DefineFloatSlider(definer, description, defaults.GetDouble(position));
        break;
    case ParameterControlType::Angle:
        DefineAngle(definer, description, defaults.GetDouble(position));
        break;
    case ParameterControlType::Angle3D:
        DefineAngle3D(definer, description, defaults, position);
        break;
    case ParameterControlType::Color:
        definer.DefineColor(description);
        break;
    case ParameterControlType::Point2:
        definer.DefinePoint2(description, defaults.GetVec2(position));
        break;
    case ParameterControlType::Point3:
        DefinePoint3(definer, description, defaults, position);
        break;
    case ParameterControlType::Checkbox:
        definer.DefineCheckbox(description, description.GetSettings<ParameterButtonCheckboxSettings>().label);
        break;
    case ParameterControlType::FilePath:
        definer.DefineFilePath(description);
        break;
    case ParameterControlType::Popup:
        definer.DefinePopup(description, description.GetSettings<ParameterPopupSettings>().items);
        break;
    case ParameterControlType::Camera3D:
        definer.DefineCamera3D(description);
        break;
    case ParameterControlType::OutputDepth:
        definer.DefineOutputDepth(description);
        break;
    case ParameterControlType::Custom:
        definer.DefineCustom(description, description.GetSettings<ParameterCustomSettings>());
        break;
    case ParameterControlType::ImagePreview:
        definer.DefineImagePreview(description);
        break;
    case ParameterControlType::VersionInfo:
        definer.DefineVersionInfo(description);
        break;
    }
}

void ParametersManagerBase::UpdateUI(const ParameterCurrentValueGetter& getter, ParameterProperties& properties)
{
    // Handlers run in registration order on the same properties, so a later handler sees and may
    // override what an earlier one set.
    for (const UpdateUIHandler& handler : mUpdateUIHandlers) {
        handler(getter, properties);
    }
}

void ParametersManagerBase::OnParameterChanged(const ParameterCurrentValueGetter& getter,
                                               const ParameterValueSetter& setter, int32_t position)
{
    // At most one handler exists per position; a position without a handler is ignored.
    const auto handler = mParameterChangedHandlers.find(position);
    if (handler != mParameterChangedHandlers.end()) {
        handler->second(getter, setter, position);
    }
}

OwningPtr<ui::EmbeddedContentProvider> ParametersManagerBase::CreateContentProvider(const BinFileLoader* files)
{
    return MakeOwning<ui::EmbeddedContentProvider>(files);
}

void ParametersManagerBase::RegisterCustomParameterType(const std::string& name, CustomParameterType type)
{
    // A name registered twice keeps the type given last.
    mCustomParameterTypes[name] = std::move(type);
}

void ParametersManagerBase::RegisterParameterChangedHandler(int32_t position, ParameterChangedHandler handler)
{
    // A duplicate fails before emplace, so the handler already registered stays in place.
    if (mParameterChangedHandlers.contains(position)) {
        KO_FAIL("UpdateUI handler for parameter {} already registered", position);
    }
    mParameterChangedHandlers.emplace(position, std::move(handler));
}

void ParametersManagerBase::RegisterUpdateUIHandler(UpdateUIHandler handler)
{
    mUpdateUIHandlers.push_back(std::move(handler));
}

const ParameterDescription& ParametersManagerBase::GetDescriptionByHostIndex(int32_t hostIndex) const
{
    // For split controls, the host index of any part resolves to the parent description, as
    // AssignHostSlots mapped every part to it.
    const auto found = mHostIndexToIndex.find(hostIndex);
    if (found == mHostIndexToIndex.end()) {
        KO_FAIL("No parameter has the host index {}", hostIndex);
    }
    return mDescriptions[static_cast<std::size_t>(found->second)];
}

std::optional<int32_t> ParametersManagerBase::FindIndexByUniqueID(int32_t uniqueID) const
{
    const auto found = mUniqueIDToIndex.find(uniqueID);
    // Unknown unique ids give nullopt rather than failing; the map is emptied by RollBackInit.
    return found != mUniqueIDToIndex.end() ? std::optional(found->second) : std::nullopt;
}

std::optional<int32_t> ParametersManagerBase::FindIndexById(const std::string& id) const
{
    const auto found = mIdToIndex.find(id);
    return found != mIdToIndex.end() ? std::optional(found->second) : std::nullopt;
}

const ParameterDescription& ParametersManagerBase::GetDescriptionChecked(int32_t position) const
{
    // A bad position throws std::out_of_range instead of indexing the vector.
    if (position < 0 || static_cast<std::size_t>(position) >= mDescriptions.size()) {
        ThrowInvalidVectorSubscript();
    }
    return mDescriptions[static_cast<std::size_t>(position)];
}

const ParameterDefaultValueGetter& ParametersManagerBase::GetDefaultValueGetter() const
{
    if (!mDefaultValueGetter) {
        KO_FAIL("The parameters manager is not initialised");
    }
    return *mDefaultValueGetter;
}

ui::ContentProvider& ParametersManagerBase::GetContentProvider() const
{
    if (!mContentProvider) {
        KO_FAIL("The parameters manager has no content provider");
    }
    return *mContentProvider;
}

std::string ParametersManagerBase::GetParameterErrorText(int32_t /*position*/) const
{
    // Reports no error text for any position.
    return {};
}

ParameterPacker& ParametersManagerBase::GetPacker() const
{
    if (!mPacker) {
        KO_FAIL("The parameters manager has no packer before Init");
    }
    return *mPacker;
}

OwningPtr<ParameterInitialProperties> ParametersManagerBase::MakeInitialProperties()
{
    // The properties start from this manager and are then passed through every UpdateUI handler
    // using the default values, so they show the state handlers give the defaults; this needs the
    // default value getter to be set.
    auto properties = MakeOwning<ParameterInitialProperties>(*this);
    UpdateUI(GetDefaultValueGetter(), *properties);
    return properties;
}

void ParametersManagerBase::AddOverlayInteractFactory(OverlayInteractFactory factory)
{
    // Factories only accumulate; RollBackInit does not clear them.
    mOverlayInteractFactories.push_back(std::move(factory));
}

} // namespace ko
