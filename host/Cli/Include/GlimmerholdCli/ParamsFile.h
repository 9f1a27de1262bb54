#pragma once

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParameterTable.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <filesystem>
#include <vector>

namespace host::cli {

// The values of an effect parameters file (what the effect's Save Parameters button writes: a JSON
// array of {"id": unique id, "value": value}), checked before anything is applied, in the file's
// order, so that of an id given twice the later value is used. Warned about and passed over, as the
// effect's own loading passes them over: an id no parameter has (a whole number beyond 32 bits
// among them), an id of a parameter that holds no value here (a layer, whose image comes from the
// command line, a button, a group); an id given twice is warned about too. Throws InputError for a
// file that cannot be read, is a folder, goes on past 4 MiB or is no JSON array, or holds an
// element that is no object, has no whole-number id, has no value for a parameter that takes one,
// or has a value that does not fit its parameter (quoted in part when long). A file that is a
// terminal once opened, where nothing may ever come, is refused with UsageError unless readTerminal.
std::vector<ValueChange> ReadParamsFile(const ParameterTable& table, const std::filesystem::path& file,
                                        const Warn& warn = {}, bool readTerminal = false);

} // namespace host::cli
