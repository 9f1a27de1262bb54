#pragma once

// Conversions between the framework's parameter values and the host's PF_ParamDef fields.

#include <Host/EffectRecords.h>

#include <PluginBase/Parameters/HostValueConversions.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ko {

class ParameterDescription;

// text cut to the host's longest parameter name on a UTF-8 boundary.
std::string_view ParamNamePrefix(std::string_view text);
// Writes ParamNamePrefix(text) and a terminating zero into name.
void CopyParamName(A_char (&name)[host::kMaxParamName + 1], std::string_view text);

// The framework's value of a parameter from the host's record, in the getters' units. Each reads the
// union member of its row; ReadDouble and ReadVec3 choose by the control type and throw
// ko::Exception (512) "Unsupported control type {}" for another.
int32_t ReadInt(const PF_ParamDef& def);
double ReadDouble(const ParameterDescription& description, const PF_ParamDef& def);
// Scaled by AEGetDVecParamInvScale.
glm::vec2 ReadPoint(const PF_ParamDef& def);
// Color and Point3 (scaled by AEGetDVecParamInvScale); an Angle3D reads with ReadAngles.
glm::vec3 ReadVec3(const ParameterDescription& description, const PF_ParamDef& def);
// A one-control Angle3D's, in single precision, each the float nearest to its radians that the
// setter's conversion takes back to the same fixed point.
glm::vec3 ReadAngles(const PF_ParamDef& x, const PF_ParamDef& y, const PF_ParamDef& z);
bool ReadBool(const PF_ParamDef& def);
// The host counts items from 1; the one value that has no item before it throws ko::Exception (512).
int32_t ReadPopup(const PF_ParamDef& def);
// The JSON text of the custom value in the arbitrary-data handle.
std::string ReadCustom(const PF_ParamDef& def);

// The host's fixed point of an Angle's value, of a Point2's (scaled by AEGetDVecParamInvScale) and of
// a one-control Angle3D's (converted in single precision); each throws as ToHostFixedPoint does.
PF_Fixed AngleToFixed(double radians);
std::array<PF_Fixed, 2> PointToFixed(const glm::vec2& value);
std::array<PF_Fixed, 3> AnglesToFixed(const glm::vec3& radians);

// Throw what WriteDouble and WriteColorOrPoint3 or WriteAngles throw for value, converting it as they
// do, and write nothing.
void CheckDouble(const ParameterDescription& description, double value);
void CheckVec3(const ParameterDescription& description, const glm::vec3& value);
// Throws what WriteCustom throws for json, reading it into a copy of the value, and writes nothing.
void CheckCustom(const PF_ParamDef& def, const std::string& json);

// The inverse writes, into def; each marks def changed. WriteDouble and WriteVec3 throw as the
// reads do, and every write as ToHostFixedPoint does, and then write nothing. A slider's value is
// written as ToHeldSliderValue converts it, beyond its valid range too; a 3-D point's components
// only where they stay finite once divided by the render scale.
void WriteInt(PF_ParamDef& def, int32_t value);
void WriteDouble(const ParameterDescription& description, PF_ParamDef& def, double value);
void WritePoint(PF_ParamDef& def, const glm::vec2& value);
void WriteColorOrPoint3(const ParameterDescription& description, PF_ParamDef& def, const glm::vec3& value);
// The three angles of an Angle3D, converted in single precision.
void WriteAngles(PF_ParamDef& x, PF_ParamDef& y, PF_ParamDef& z, const glm::vec3& radians);
void WriteBool(PF_ParamDef& def, bool value);
// Throws ko::Exception (512) for an item the popup does not have, and writes nothing.
void WritePopup(const ParameterDescription& description, PF_ParamDef& def, int32_t item);
// Replaces the custom value in the arbitrary-data handle from json; on failure def stays unchanged.
void WriteCustom(PF_ParamDef& def, const std::string& json);
void MarkChanged(PF_ParamDef& def);

} // namespace ko
