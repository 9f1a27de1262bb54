/*
 * Writes parameter values to the host, checking that each value converts before it is written. The
 * free functions convert between the setter's units and what the host holds: 16.16 fixed point,
 * and sliders flagged DisplayPercent, which hold a fraction as a percentage. Each Set* method
 * looks up the description by position and value type, skips any parameter without a host slot,
 * undoes spatial scaling, and sends composite controls to their parts through the Do* hooks. When
 * a value is split across several parts, every part is checked before any part is written, so a
 * refused value leaves all parts unchanged. The DoCheck* methods write nothing; they fail through
 * KO_FAIL.
 */
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/HostValueConversions.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace ko {
namespace {

// A hostIndex of -1 marks a parameter with no host slot; the setters write nothing for it.
bool HasHostSlot(const ParameterDescription& description)
{
    return description.hostIndex != -1;
}

bool IsPercentage(const ParameterDescription& description)
{
    // A slider with this flag holds its value as a percentage of the fraction the setter is given.
    return description.HasFlag(ParameterFlag::DisplayPercent);
}

// The percentage that reads as fraction: of fraction x 100 and the doubles beside it, those whose
// hundredth is fraction (x 0.01 and x 100 are not each other's inverse by an ulp), the one written
// with the fewest digits. So a value read and written back reads as it did, and 0.07 is held as 7,
// as the description's 7 % and a typed one are, not as 7.000000000000001. Beyond the percentage of
// the largest double x 0.01 it is infinite.
double PercentOf(double fraction)
{
    const double percent = fraction * 100.0;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double chosen = percent;
    std::size_t digits = std::numeric_limits<std::size_t>::max();
    // If none of the three candidates gives back fraction, percent itself is returned, because
    // chosen starts as percent. An infinite percent is also kept this way, since infinity times
    // the unit never equals a finite fraction.
    for (const double candidate : {percent, std::nextafter(percent, -kInfinity), std::nextafter(percent, kInfinity)}) {
        // fmt's "{}" writes a double as its shortest round-trip text, so this length counts the
        // digits needed to write the candidate.
        const std::size_t length = fmt::formatted_size("{}", candidate);
        // The comparison is strict, so on a tie the earlier candidate wins, and the plain product
        // comes first.
        if (candidate * kPercentUnit == fraction && length < digits) {
            chosen = candidate;
            digits = length;
        }
    }
    return chosen;
}

} // namespace

int32_t ToHostFixedPoint(double value)
{
    // The converted value is returned to writers; the check methods call this only so that it
    // fails on an out-of-range value.
    const std::optional<int32_t> fixed = ToFixedPoint(value);
    if (!fixed) {
        KO_FAIL("{} is outside the range of the host's 16.16 fixed-point values", value);
    }
    return *fixed;
}

double ToHostSliderValue(const ParameterDescription& description, double value)
{
    // For example, 0.07 on a percentage slider is held as 7; any other slider holds the value
    // unchanged.
    return IsPercentage(description) ? PercentOf(value) : value;
}

double FromHostSliderValue(const ParameterDescription& description, double held)
{
    // This reads a held percentage back as a fraction by multiplying by kPercentUnit; other
    // sliders pass the value through.
    return IsPercentage(description) ? held * kPercentUnit : held;
}

double ToHeldSliderValue(const ParameterDescription& description, double value)
{
    const double held = ToHostSliderValue(description, value);
    // Only the percentage conversion can overflow to infinity. A slider that is not a percentage
    // fails here only when the value itself is infinite or NaN.
    if (!std::isfinite(held)) {
        // The largest double the host holds, as the getter reads it: nothing beyond it converts.
        const double limit = std::numeric_limits<double>::max() * (IsPercentage(description) ? kPercentUnit : 1.0);
        KO_FAIL("{} is outside the range {} to {} of the host's values of \"{}\"", value, -limit, limit,
                description.fullName);
    }
    return held;
}

void CheckHeldPoint3(const ParameterDescription& description, const glm::dvec3& held)
{
    // This rejects only components that are infinite or NaN; any finite double is accepted.
    if (!std::isfinite(held.x) || !std::isfinite(held.y) || !std::isfinite(held.z)) {
        constexpr double kLimit = std::numeric_limits<double>::max();
        KO_FAIL("[{}, {}, {}] is outside the range {} to {} of the host's values of \"{}\"", held.x, held.y, held.z,
                -kLimit, kLimit, description.fullName);
    }
}

bool IsPopupItem(const ParameterDescription& description, int32_t item)
{
    // Negative items are refused before the cast, which would otherwise turn them into huge
    // indices. For example, with three items, 0 to 2 pass, while -1 and 3 are refused.
    return item >= 0 && static_cast<std::size_t>(item) < description.GetSettings<ParameterPopupSettings>().items.size();
}

ParameterValueSetter::ParameterValueSetter(const ParametersManagerBase& manager, const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager)
    , mSpatialValues(spatialValues)
{
}

void ParameterValueSetter::SetInt(int32_t position, int32_t value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Int);
    if (HasHostSlot(description)) {
        DoSetInt(description, value);
    }
}

void ParameterValueSetter::SetDouble(int32_t position, double value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Double);
    if (HasHostSlot(description)) {
        // Every double goes through UnscaleSliderValue; for any control other than a slider, that
        // only undoes spatial scaling.
        DoSetDouble(description, UnscaleSliderValue(description, value));
    }
}

// value unscaled, and for a slider chosen so that what the host then holds reads back as a value that
// writes it again. Unscaling and making a percentage each are their own inverse on what they wrote,
// but a percentage's reading, x 0.01, need not be a value the unscaling wrote, and scaling and
// unscaling it again can move it by a step: then the value beside it, whose host form is that of its
// own reading, is written instead.
double ParameterValueSetter::UnscaleSliderValue(const ParameterDescription& description, double value) const
{
    const double unscaled = mSpatialValues.UnscaleCoordinate(description, value);
    if (description.controlType != ParameterControlType::FloatSlider) {
        return unscaled;
    }
    const double held = ToHostSliderValue(description, unscaled);
    // This reproduces what a later read would return: the held value turned back into a fraction,
    // scaled, and then unscaled as a later write would do.
    const double reread = mSpatialValues.UnscaleCoordinate(
        description, mSpatialValues.ScaleCoordinate(description, FromHostSliderValue(description, held)));
    const double heldAgain = ToHostSliderValue(description, reread);
    // If writing the re-read value would change what the host holds, the re-read value is written,
    // so the next read-and-write leaves the host unchanged. An infinite result keeps the plain
    // unscaled value, and the checks then refuse it.
    return std::isfinite(heldAgain) && heldAgain != held ? reread : unscaled;
}

void ParameterValueSetter::SetVec2(int32_t position, const glm::vec2& value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec2);
    if (HasHostSlot(description)) {
        DoSetVec2(description, mSpatialValues.UnscalePoint(description, value, false));
    }
}

void ParameterValueSetter::SetVec3(int32_t position, const glm::vec3& value) const
{
    // SetVec3 and SetVec3Absolute differ only in the flag passed to UnscalePoint, and only Point3
    // controls use it.
    SetVec3(position, value, false);
}

void ParameterValueSetter::SetVec3Absolute(int32_t position, const glm::vec3& value) const
{
    SetVec3(position, value, true);
}

void ParameterValueSetter::SetVec3(int32_t position, const glm::vec3& value, bool absoluteOnly) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Vec3);
    if (!HasHostSlot(description)) {
        return;
    }
    switch (description.controlType) {
    case ParameterControlType::Angle3D:
        // Angle3D values are not spatially unscaled.
        SetAngle3(description, value);
        break;
    case ParameterControlType::Point3:
        SetPoint3(description, mSpatialValues.UnscalePoint(description, value, absoluteOnly));
        break;
    default:
        // Other Vec3 kinds are written exactly as given.
        DoSetVec3(description, value);
        break;
    }
}

void ParameterValueSetter::SetBool(int32_t position, bool value) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Bool);
    if (HasHostSlot(description)) {
        DoSetBool(description, value);
    }
}

void ParameterValueSetter::SetFilePath(int32_t position, const std::filesystem::path& path) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    if (HasHostSlot(description)) {
        DoSetFilePath(description, path);
    }
}

void ParameterValueSetter::SetClip(int32_t position, const std::filesystem::path& path) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Clip);
    if (HasHostSlot(description)) {
        DoSetClip(description, path);
    }
}

void ParameterValueSetter::ClearFilePath(int32_t position) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::FilePath);
    if (HasHostSlot(description)) {
        DoClearFilePath(description);
    }
}

void ParameterValueSetter::SetPopup(int32_t position, int32_t item) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Popup);
    if (HasHostSlot(description)) {
        DoSetPopup(description, item);
    }
}

void ParameterValueSetter::SetCustom(int32_t position, const std::string& typeName, const std::string& json) const
{
    const ParameterDescription& description = GetDescription(position, ParameterValueType::Custom);
    if (HasHostSlot(description)) {
        DoSetCustom(description, typeName, json);
    }
}

void ParameterValueSetter::SetAngle3(const ParameterDescription& description, const glm::vec3& value) const
{
    if (!HasHostSlot(description)) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterAngle3DSettings>();
    switch (settings.config) {
    case ParameterAngle3DSettings::kSingleControl:
        DoSetVec3(description, value);
        break;
    case ParameterAngle3DSettings::kThreeAngles:
        // Each angle is written as its own double, after SetDoubles has checked all three.
        SetDoubles({{{settings.x, value.x}, {settings.y, value.y}, {settings.z, value.z}}});
        break;
    default:
        KO_FAIL("Unexpected Angle3 config.");
    }
}

void ParameterValueSetter::SetPoint3(const ParameterDescription& description, const glm::vec3& value) const
{
    if (!HasHostSlot(description)) {
        return;
    }
    const auto& settings = description.GetSettings<ParameterPoint3Settings>();
    switch (settings.config) {
    case ParameterPoint3Settings::kPoint3D:
        DoSetVec3(description, value);
        break;
    case ParameterPoint3Settings::kPoint2DFloatZ:
        // Both parts are checked before either is written, so a refused z leaves xy unchanged as
        // well.
        DoCheckVec2(settings.xy, {value.x, value.y});
        DoCheckDouble(settings.z, value.z);
        DoSetVec2(settings.xy, {value.x, value.y});
        DoSetDouble(settings.z, value.z);
        break;
    case ParameterPoint3Settings::kFloatXYZ:
        SetDoubles({{{settings.x, value.x}, {settings.y, value.y}, {settings.z, value.z}}});
        break;
    default:
        KO_FAIL("Unexpected Point3 config.");
    }
}

void ParameterValueSetter::SetDoubles(const std::array<DoublePart, 3>& parts) const
{
    // The first loop only checks, so that a failure on any part comes before any part has been
    // written.
    for (const auto& [description, value] : parts) {
        DoCheckDouble(description, value);
    }
    for (const auto& [description, value] : parts) {
        DoSetDouble(description, value);
    }
}

void ParameterValueSetter::DoCheckDouble(const ParameterDescription& description, double value) const
{
    switch (description.controlType) {
    case ParameterControlType::Angle:
        // The angle, converted to degrees, must fit the host's 16.16 fixed-point range; the result
        // is discarded because only the failure matters here.
        ToHostFixedPoint(AngleToDegrees(value));
        break;
    case ParameterControlType::FloatSlider:
        // This fails when the value the slider would hold, such as an overflowing percentage, is
        // infinite.
        ToHeldSliderValue(description, value);
        break;
    default:
        break;
    }
}

void ParameterValueSetter::DoCheckVec2(const ParameterDescription&, const glm::vec2& value) const
{
    // Each component must fit 16.16 fixed point; nothing here scales the vector.
    ToHostFixedPoint(value.x);
    ToHostFixedPoint(value.y);
}

// Any custom value is accepted here.
void ParameterValueSetter::DoCheckCustom(const ParameterDescription&, const std::string&) const { }

void ParameterValueSetter::DoCheckVec3(const ParameterDescription& description, const glm::vec3& value) const
{
    switch (description.controlType) {
    case ParameterControlType::Angle3D:
        for (int i = 0; i < 3; ++i) {
            // Each axis is converted to degrees and must fit fixed point on its own.
            ToHostFixedPoint(Angle3DToDegrees(value[i]));
        }
        break;
    case ParameterControlType::Point3:
        // The float vector is widened to double, so this refuses only infinite or NaN components.
        CheckHeldPoint3(description, glm::dvec3(value));
        break;
    default:
        break;
    }
}

} // namespace ko
