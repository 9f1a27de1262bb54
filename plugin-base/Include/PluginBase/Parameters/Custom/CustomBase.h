#pragma once

#include <PluginBase/OwningPtr.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ko {

class ParameterValueSetter;

// The value of a custom parameter. The host keeps it in an arbitrary-data handle; the parameter
// framework hands it around as its JSON text.
class CustomBase {
public:
    virtual ~CustomBase() = default;

    // The name under which the type is registered.
    virtual std::string GetTypeName() const = 0;
    virtual OwningPtr<CustomBase> Clone() const = 0;
    // A new value between this one (t = 0) and other (t = 1). Values of another type raise
    // std::bad_cast, except for the text, which holds.
    virtual OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const = 0;
    virtual bool Equals(const CustomBase& other) const = 0;
    // The compact JSON text of the value.
    virtual std::string ToJSON() const = 0;
    // Replaces the whole value by the one the text describes; malformed text throws the JSON
    // library's errors, and each type says what a failed read leaves assigned.
    virtual void FromJSON(std::string_view text) = 0;

    // FromJSON of count bytes at data. A negative count, or no data for a count above 0, is refused.
    void FromJSONBytes(int32_t count, const char* data);
};

// Writes the value to the custom parameter at index through the setter, as its type name and JSON
// text; nothing happens for a parameter without a host slot.
void SetCustomValue(const ParameterValueSetter& setter, int32_t index, const CustomBase& value);

} // namespace ko
