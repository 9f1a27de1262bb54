/*
 * Reads a JSON parameters file, an array of objects each with an "id" and a "value", and turns it
 * into value changes through ParseFileValue. Reading refuses a folder, a file larger than
 * kMaxFileBytes, and a terminal unless readTerminal is set. JSON null or an empty object give no
 * changes. An element whose id names no parameter with a value is passed over with a warning. A
 * repeated id is warned about, but both changes are kept in file order, so the later one wins when
 * applied.
 */
#include <GlimmerholdCli/ParamsFile.h>

#include <GlimmerholdCli/CliError.h>

#include <GlimmerholdHost/InputFile.h>

#include <PluginBase/Misc/JSONInput.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>

namespace host::cli {
namespace {

using nlohmann::json;

// The longest parameters file read. The values of every parameter of the effect take a few KB, so
// this leaves room for far larger effects, and an endless input is refused instead of being read to
// its end.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// An error from opening becomes an InputError that names the file.
InputFile OpenParamsFile(const std::filesystem::path& file)
{
    try {
        return InputFile(file);
    } catch (const std::system_error& error) {
        throw InputError(fmt::format("Cannot read the parameters file {}: {}", file.string(), error.code().message()));
    }
}

// The file's text. A terminal, where nothing may ever come, is refused unless readTerminal.
std::string ReadText(const std::filesystem::path& file, bool readTerminal)
{
    InputFile input = OpenParamsFile(file);
    if (input.IsFolder()) {
        throw InputError(fmt::format("The parameters file {} is a folder", file.string()));
    }
    if (input.IsTerminal() && !readTerminal) {
        throw UsageError("render", fmt::format("the parameters file {} is a terminal: give the values in a file or "
                                               "through a pipe, or --force to read them from the terminal",
                                               file.string()));
    }
    std::istream& stream = input.Stream();
    std::string text;
    std::array<char, 1 << 16> buffer;
    // The last short chunk makes read fail, but its gcount is above zero, so the second test still
    // appends it.
    while (stream.read(buffer.data(), buffer.size()) || stream.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(stream.gcount()));
        // The size is checked after each chunk, so at most one chunk past the limit is read before
        // the file is refused.
        if (text.size() > kMaxFileBytes) {
            throw InputError(fmt::format("The parameters file {} goes on past {} MiB, longer than the values of any "
                                         "effect take",
                                         file.string(), kMaxFileBytes >> 20));
        }
    }
    // bad() tells a read error apart from the end of the input, which also stops the loop.
    if (stream.bad()) {
        throw InputError(fmt::format("Cannot read the parameters file {}: {}", file.string(), std::strerror(errno)));
    }
    return text;
}

json ParseFile(const std::filesystem::path& file, bool readTerminal)
{
    const std::string text = ReadText(file, readTerminal);
    try {
        // A JSON parse error becomes an InputError that names the file.
        return ko::ParseJSONInput(text);
    } catch (const json::exception& error) {
        throw InputError(fmt::format("The parameters file {} is not valid JSON: {}", file.string(), error.what()));
    }
}

std::string Where(const std::filesystem::path& file, std::size_t element)
{
    return fmt::format("Element {} of the parameters file {}", element, file.string());
}

// The element's id, read as the effect reads it: any whole number, 313.0 as 313; nothing for one
// beyond 32 bits, which no parameter has (and which must not stand for the parameter its low 32 bits
// name).
std::optional<A_long> ReadId(const json& element, const std::filesystem::path& file, std::size_t index)
{
    const auto id = element.find("id");
    // A missing or fractional id is an error; a whole id too large for A_long gives nothing and is
    // passed over as naming no parameter.
    if (id == element.end() || !ko::IsJSONWholeNumber(*id)) {
        throw InputError(fmt::format("{} has no whole-number \"id\"", Where(file, index)));
    }
    return ko::JSONToInteger<A_long>(*id);
}

} // namespace

std::vector<ValueChange> ReadParamsFile(const ParameterTable& table, const std::filesystem::path& file,
                                        const Warn& warn, bool readTerminal)
{
    const json values = ParseFile(file, readTerminal);
    // Null and an empty object are taken as giving no values.
    if (values.is_null() || (values.is_object() && values.empty())) {
        return {};
    }
    if (!values.is_array()) {
        throw InputError(fmt::format("The parameters file {} must contain an array of parameters.", file.string()));
    }
    std::vector<ValueChange> changes;
    // Maps each id to the first element that gave it, for the repeat warning.
    std::map<A_long, std::size_t> firstElementOfId;
    // With no warn set, passed-over elements are silent.
    const auto passOver = [&](std::size_t index, const std::string& why) {
        if (warn) {
            warn(fmt::format("{} {}: it is passed over", Where(file, index), why));
        }
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        const json& element = values[i];
        if (!element.is_object()) {
            throw InputError(fmt::format("{} is not an object", Where(file, i)));
        }
        const std::optional<A_long> id = ReadId(element, file, i);
        // The id as written, so 313.0 is quoted as "313.0".
        const std::string idText = element.at("id").dump();
        const Parameter* parameter = id ? table.FindById(*id) : nullptr;
        if (!parameter) {
            const std::string* group = id ? table.FindGroupById(*id) : nullptr;
            passOver(i, group ? fmt::format("has id {} of the group \"{}\", which holds no value", idText, *group)
                              : fmt::format("has id {}, which no parameter of the effect has", idText));
            continue;
        }
        if (!parameter->HasValue()) {
            passOver(i, fmt::format("has id {} of \"{}\", a {}, which holds no value", idText,
                                    parameter->QualifiedName(), TypeName(*parameter)));
            continue;
        }
        // try_emplace keeps the first element's index; a repeat does not replace it.
        const auto [first, isFirst] = firstElementOfId.try_emplace(*id, i);
        if (!isFirst && warn) {
            warn(fmt::format("{} gives id {} again, after element {}: the later value is used", Where(file, i), idText,
                             first->second));
        }
        // A missing "value" is checked only once the id is known to name a parameter with a value;
        // it is an error, not passed over.
        const auto value = element.find("value");
        if (value == element.end()) {
            throw InputError(fmt::format("{} has no \"value\"", Where(file, i)));
        }
        try {
            changes.push_back(ParseFileValue(*parameter, *value));
        } catch (const InputError& error) {
            // The element's position goes before the message from ParseFileValue.
            throw InputError(fmt::format("{}: {}", Where(file, i), error.what()));
        }
    }
    return changes;
}

} // namespace host::cli
