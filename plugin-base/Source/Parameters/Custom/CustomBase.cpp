/*
 * Checks a byte count and pointer before handing them to FromJSON as a text view, and stores a
 * custom value through a setter as its type name plus JSON.
 */
#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

namespace ko {

void CustomBase::FromJSONBytes(int32_t count, const char* data)
{
    if (count < 0) {
        KO_FAIL("Negative byte count {} of a JSON text", count);
    }
    // A null pointer is accepted only with a count of zero, which gives an empty view.
    if (data == nullptr && count > 0) {
        KO_FAIL("No data for a JSON text of {} bytes", count);
    }
    FromJSON(std::string_view(data, static_cast<std::size_t>(count)));
}

void SetCustomValue(const ParameterValueSetter& setter, int32_t index, const CustomBase& value)
{
    setter.SetCustom(index, value.GetTypeName(), value.ToJSON());
}

} // namespace ko
