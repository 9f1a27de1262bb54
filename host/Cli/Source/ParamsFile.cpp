#include <GlimmerholdCli/ParamsFile.h>

#include <GlimmerholdCli/CliError.h>

#include <PluginBase/Misc/JSONInput.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace host::cli {
namespace {

using nlohmann::json;

json ParseFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw InputError(fmt::format("Cannot read the parameters file {}: {}", file.string(), std::strerror(errno)));
    }
    try {
        return ko::ParseJSONInput(stream);
    } catch (const json::exception& error) {
        throw InputError(fmt::format("The parameters file {} is not valid JSON: {}", file.string(), error.what()));
    }
}

std::string Where(const std::filesystem::path& file, std::size_t element)
{
    return fmt::format("Element {} of the parameters file {}", element, file.string());
}

} // namespace

std::vector<ValueChange> ReadParamsFile(const ParameterTable& table, const std::filesystem::path& file)
{
    const json values = ParseFile(file);
    if (values.is_null() || (values.is_object() && values.empty())) {
        return {};
    }
    if (!values.is_array()) {
        throw InputError(fmt::format("The parameters file {} must contain an array of parameters.", file.string()));
    }
    std::vector<ValueChange> changes;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const json& element = values[i];
        if (!element.is_object()) {
            throw InputError(fmt::format("{} is not an object", Where(file, i)));
        }
        const auto id = element.find("id");
        if (id == element.end() || !id->is_number_integer()) {
            throw InputError(fmt::format("{} has no whole-number \"id\"", Where(file, i)));
        }
        const Parameter* parameter = table.FindById(id->get<A_long>());
        if (!parameter || !parameter->HasValue()) {
            continue;
        }
        const auto value = element.find("value");
        if (value == element.end()) {
            throw InputError(fmt::format("{} has no \"value\"", Where(file, i)));
        }
        try {
            changes.push_back(ParseFileValue(*parameter, *value));
        } catch (const InputError& error) {
            throw InputError(fmt::format("{}: {}", Where(file, i), error.what()));
        }
    }
    return changes;
}

} // namespace host::cli
