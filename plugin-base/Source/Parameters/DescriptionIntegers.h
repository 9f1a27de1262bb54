#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>

namespace ko {

// A whole number of a parameter's description. Another kind of value is the library's type error; a
// fraction or a number outside 32 bits is an error of the description naming the parameter and the
// key.
int32_t ReadDescriptionInt32(const nlohmann::json& value, int32_t position, std::string_view key);

} // namespace ko
