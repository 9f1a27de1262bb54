#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Parameters/Custom/CustomBase.h>

#include <cstddef>
#include <string>

namespace ko {

// The value of a text parameter: free UTF-8 text, written as one JSON string.
class TextData : public CustomBase {
public:
    // The longest text FromJSON accepts, in bytes.
    static constexpr std::size_t kMaxBytes = 4194304;

    std::string GetTypeName() const override;
    OwningPtr<CustomBase> Clone() const override;
    // Holds: a copy of this value below t = 1, else a copy of other, whatever its type.
    OwningPtr<CustomBase> Interpolate(const CustomBase& other, double t) const override;
    // False for a value of another type, else byte equality of the texts.
    bool Equals(const CustomBase& other) const override;
    // The text as a JSON string, non-ASCII unchanged; text that is not UTF-8 raises the JSON
    // library's type error.
    std::string ToJSON() const override;
    // Takes a JSON string of at most kMaxBytes bytes without NUL, else throws std::runtime_error;
    // the old text stays on every failure.
    void FromJSON(std::string_view text) override;

    std::string text;
};

} // namespace ko
