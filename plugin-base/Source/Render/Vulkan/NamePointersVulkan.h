#pragma once

#include <string>
#include <vector>

namespace ko::render {

// The C strings of names, for the name arrays of Vulkan create infos; valid while names lives.
inline std::vector<const char*> ToNamePointers(const std::vector<std::string>& names)
{
    std::vector<const char*> result;
    result.reserve(names.size());
    for (const std::string& name : names) {
        result.push_back(name.c_str());
    }
    return result;
}

} // namespace ko::render
