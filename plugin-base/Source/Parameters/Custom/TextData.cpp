/*
 * Holds a text value as a custom parameter. A clone copies it, equality compares the exact text,
 * interpolation keeps this text until t reaches 1, and the JSON form is a single string.
 */
#include <PluginBase/Parameters/Custom/TextData.h>

#include "Parameters/Custom/CustomJSON.h"

#include <stdexcept>

namespace ko {

std::string TextData::GetTypeName() const
{
    return "Text";
}

OwningPtr<CustomBase> TextData::Clone() const
{
    return MakeOwningAs<CustomBase, TextData>(*this);
}

OwningPtr<CustomBase> TextData::Interpolate(const CustomBase& other, double t) const
{
    return t < 1.0 ? Clone() : other.Clone();
}

bool TextData::Equals(const CustomBase& other) const
{
    // Another custom type compares as unequal rather than failing.
    const auto* value = dynamic_cast<const TextData*>(&other);
    return value != nullptr && value->text == text;
}

std::string TextData::ToJSON() const
{
    return DumpCustomJSON(text);
}

void TextData::FromJSON(std::string_view json)
{
    const nlohmann::json value = ParseCustomJSON(json);
    if (!value.is_string()) {
        ThrowJSONTypeError(value, "string");
    }
    const auto& read = value.get_ref<const std::string&>();
    // The text is checked before it is assigned, so a rejected string leaves the current text
    // unchanged.
    if (read.size() > kMaxBytes || read.find('\0') != std::string::npos) {
        throw std::runtime_error("Text must be UTF-8 without NUL, at most 4 MiB");
    }
    text = read;
}

} // namespace ko
