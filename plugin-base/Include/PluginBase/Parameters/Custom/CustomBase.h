#pragma once

#include <string_view>

namespace ko {

// The value of a custom parameter, which travels as JSON text.
class CustomBase {
public:
    virtual ~CustomBase() = default;

    // Replaces the whole value by the one the text describes; malformed text throws the JSON
    // library's errors.
    virtual void FromJSON(std::string_view text) = 0;
};

} // namespace ko
