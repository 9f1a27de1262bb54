/*
 * Reads one integer field of a parameter's description: the value must be a JSON number, and any
 * value JSONToInteger cannot turn into an int32_t fails with the parameter's position and key.
 */
#include "Parameters/DescriptionIntegers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/JSONInput.h>

#include <nlohmann/json.hpp>

namespace ko {

int32_t ReadDescriptionInt32(const nlohmann::json& value, int32_t position, std::string_view key)
{
    RequireJSONNumber(value);
    const auto number = JSONToInteger<int32_t>(value);
    if (!number) {
        KO_FAIL("Parameter {} has \"{}\" {}, which is not a 32-bit integer", position, key, value.dump());
    }
    return *number;
}

} // namespace ko
