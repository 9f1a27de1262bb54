/*
 * Converts parameter values between the framework's units and the fields of the host's PF_ParamDef
 * union. Reads choose the union member by control type, scale points by AEGetDVecParamInvScale and
 * turn fixed-point degrees into radians. Writes run the inverse conversion, store into the same
 * member and mark the record changed. The Check functions run the same conversions and discard the
 * result, so a caller learns whether a write would throw before anything changes. Custom values
 * travel as JSON through a copy of the value in the arbitrary-data handle.
 */
#include "AE/ParamDefAE.h"

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/Utf8Prefix.h>
#include <PluginBase/Parameters/Custom/AE/CustomHandleAE.h>
#include <PluginBase/Parameters/ParameterDescription.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ko {
namespace {

// Being noreturn lets the switches that end in it skip a return after their default.
[[noreturn]] void ThrowUnsupported(const ParameterDescription& description)
{
    KO_FAIL("Unsupported control type {}", static_cast<int32_t>(description.controlType));
}

// The value in the handle read from json, as a copy, so that a text the value rejects leaves the
// stored value whole. Clone makes the copy with new, in this module.
std::unique_ptr<CustomBase> ReadCustomCopy(const LockedCustomValue& value, const std::string& json)
{
    OwningPtr<CustomBase> copy = value.Get().Clone();
    // If FromJSON throws here, only the copy is affected.
    copy->FromJSON(json);
    return std::unique_ptr<CustomBase>(copy.release());
}

// What the host holds of a 3-D point: its components divided by the render scale.
glm::dvec3 HeldPoint3(const glm::vec3& value)
{
    // x and z share the horizontal scale, and only y uses the vertical one. With scales 0.5 and
    // 0.25, (10, 10, 10) is held as (20, 40, 20).
    const auto [sx, sy] = AEGetDVecParamInvScale();
    return {value.x / sx, value.y / sy, value.z / sx};
}

} // namespace

std::string_view ParamNamePrefix(std::string_view text)
{
    return Utf8Prefix(text, host::kMaxParamName);
}

void CopyParamName(A_char (&name)[host::kMaxParamName + 1], std::string_view text)
{
    const std::string_view prefix = ParamNamePrefix(text);
    // The prefix is at most kMaxParamName bytes, so with the terminator it fits the array.
    std::memcpy(name, prefix.data(), prefix.size());
    name[prefix.size()] = '\0';
}

int32_t ReadInt(const PF_ParamDef& def)
{
    return def.u.sd.value;
}

double ReadDouble(const ParameterDescription& description, const PF_ParamDef& def)
{
    switch (description.controlType) {
    case ParameterControlType::FloatSlider:
        return FromHostSliderValue(description, def.u.fs_d.value);
    case ParameterControlType::Angle:
        return FromFixedPoint(def.u.ad.value) * kRadiansPerDegree;
    default:
        ThrowUnsupported(description);
    }
}

glm::vec2 ReadPoint(const PF_ParamDef& def)
{
    const auto [sx, sy] = AEGetDVecParamInvScale();
    // Reads multiply by the scale where PointToFixed divides, so a written point reads back as
    // itself apart from fixed-point rounding.
    return {ToHostFloat(FromFixedPoint(def.u.td.x_value) * sx), ToHostFloat(FromFixedPoint(def.u.td.y_value) * sy)};
}

glm::vec3 ReadVec3(const ParameterDescription& description, const PF_ParamDef& def)
{
    switch (description.controlType) {
    case ParameterControlType::Color: {
        const PF_Pixel& colour = def.u.cd.value;
        // The 8-bit channels map to 0 to 1: 255 reads as 1.0 and 128 as about 0.502. Alpha is not
        // read.
        return {colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f};
    }
    case ParameterControlType::Point3: {
        const auto [sx, sy] = AEGetDVecParamInvScale();
        const PF_Point3DDef& point = def.u.point3d_d;
        // The host holds 3-D points as doubles, not fixed point; z takes the horizontal scale, as
        // x does.
        return {ToHostFloat(point.x_value * sx), ToHostFloat(point.y_value * sy), ToHostFloat(point.z_value * sx)};
    }
    default:
        ThrowUnsupported(description);
    }
}

glm::vec3 ReadAngles(const PF_ParamDef& x, const PF_ParamDef& y, const PF_ParamDef& z)
{
    return {Angle3DFromFixedPoint(x.u.ad.value), Angle3DFromFixedPoint(y.u.ad.value),
            Angle3DFromFixedPoint(z.u.ad.value)};
}

bool ReadBool(const PF_ParamDef& def)
{
    return def.u.bd.value != 0;
}

int32_t ReadPopup(const PF_ParamDef& def)
{
    // The smallest A_long is rejected because subtracting 1 from it would overflow.
    if (def.u.pd.value == std::numeric_limits<A_long>::min()) {
        KO_FAIL("The host's popup value {} is no item", def.u.pd.value);
    }
    // Host item 1 becomes the framework's item 0.
    return def.u.pd.value - 1;
}

std::string ReadCustom(const PF_ParamDef& def)
{
    return LockedCustomValue(def.u.arb_d.value).Get().ToJSON();
}

void MarkChanged(PF_ParamDef& def)
{
    // This is an assignment, not an OR, so any other change flags on def are cleared.
    def.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

void WriteInt(PF_ParamDef& def, int32_t value)
{
    def.u.sd.value = value;
    MarkChanged(def);
}

PF_Fixed AngleToFixed(double radians)
{
    return ToHostFixedPoint(AngleToDegrees(radians));
}

std::array<PF_Fixed, 2> PointToFixed(const glm::vec2& value)
{
    const auto [sx, sy] = AEGetDVecParamInvScale();
    // With a horizontal scale of 0.5, an x of 10 is held as 20.
    return {ToHostFixedPoint(double(value.x) / sx), ToHostFixedPoint(double(value.y) / sy)};
}

std::array<PF_Fixed, 3> AnglesToFixed(const glm::vec3& radians)
{
    return {ToHostFixedPoint(Angle3DToDegrees(radians.x)), ToHostFixedPoint(Angle3DToDegrees(radians.y)),
            ToHostFixedPoint(Angle3DToDegrees(radians.z))};
}

void CheckDouble(const ParameterDescription& description, double value)
{
    // Each case converts and throws the result away; only whether the conversion throws matters.
    switch (description.controlType) {
    case ParameterControlType::FloatSlider:
        ToHeldSliderValue(description, value);
        break;
    case ParameterControlType::Angle:
        AngleToFixed(value);
        break;
    default:
        ThrowUnsupported(description);
    }
}

void CheckVec3(const ParameterDescription& description, const glm::vec3& value)
{
    switch (description.controlType) {
    case ParameterControlType::Angle3D:
        AnglesToFixed(value);
        break;
    case ParameterControlType::Color:
        // A colour is accepted with no conversion.
        break;
    case ParameterControlType::Point3:
        // Checked on the held values, so a finite point that overflows when divided by a small
        // scale is still rejected.
        CheckHeldPoint3(description, HeldPoint3(value));
        break;
    default:
        ThrowUnsupported(description);
    }
}

void WriteDouble(const ParameterDescription& description, PF_ParamDef& def, double value)
{
    switch (description.controlType) {
    case ParameterControlType::FloatSlider:
        // The value is converted before it is stored, so a throw leaves def and its change flags
        // as they were.
        def.u.fs_d.value = ToHeldSliderValue(description, value);
        break;
    case ParameterControlType::Angle:
        def.u.ad.value = AngleToFixed(value);
        break;
    default:
        ThrowUnsupported(description);
    }
    MarkChanged(def);
}

void WritePoint(PF_ParamDef& def, const glm::vec2& value)
{
    const auto [x, y] = PointToFixed(value);
    def.u.td.x_value = x;
    def.u.td.y_value = y;
    MarkChanged(def);
}

void WriteColorOrPoint3(const ParameterDescription& description, PF_ParamDef& def, const glm::vec3& value)
{
    switch (description.controlType) {
    case ParameterControlType::Color:
        def.u.cd.value.red = ToColorChannel(value.x);
        def.u.cd.value.green = ToColorChannel(value.y);
        def.u.cd.value.blue = ToColorChannel(value.z);
        break;
    case ParameterControlType::Point3: {
        // The check runs before any component is stored, so a rejected point leaves all three
        // untouched.
        const glm::dvec3 held = HeldPoint3(value);
        CheckHeldPoint3(description, held);
        def.u.point3d_d.x_value = held.x;
        def.u.point3d_d.y_value = held.y;
        def.u.point3d_d.z_value = held.z;
        break;
    }
    default:
        ThrowUnsupported(description);
    }
    MarkChanged(def);
}

void WriteAngles(PF_ParamDef& x, PF_ParamDef& y, PF_ParamDef& z, const glm::vec3& radians)
{
    // All three angles are converted before any is stored, so a throw on one writes none of them.
    const auto [fixedX, fixedY, fixedZ] = AnglesToFixed(radians);
    x.u.ad.value = fixedX;
    y.u.ad.value = fixedY;
    z.u.ad.value = fixedZ;
    MarkChanged(x);
    MarkChanged(y);
    MarkChanged(z);
}

void WriteBool(PF_ParamDef& def, bool value)
{
    def.u.bd.value = value ? 1 : 0;
    MarkChanged(def);
}

void WritePopup(const ParameterDescription& description, PF_ParamDef& def, int32_t item)
{
    // Checked before storing, so a rejected item leaves the popup's value unchanged.
    if (!IsPopupItem(description, item)) {
        KO_FAIL("Popup item {} is not one of the {} items of \"{}\"", item,
                description.GetSettings<ParameterPopupSettings>().items.size(), description.fullName);
    }
    // Back to the host's count from 1: framework item 0 is stored as 1.
    def.u.pd.value = item + 1;
    MarkChanged(def);
}

void CheckCustom(const PF_ParamDef& def, const std::string& json)
{
    // The parsed copy is dropped, and the handle's value is not replaced.
    ReadCustomCopy(LockedCustomValue(def.u.arb_d.value), json);
}

void WriteCustom(PF_ParamDef& def, const std::string& json)
{
    LockedCustomValue value(def.u.arb_d.value);
    // The copy is built and parsed before Replace, so a rejected text throws with the stored value
    // still whole.
    value.Replace(ReadCustomCopy(value, json));
    MarkChanged(def);
}

} // namespace ko
