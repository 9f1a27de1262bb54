#pragma once

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParameterTable.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <filesystem>
#include <vector>

namespace host::cli {

// The values of an effect parameters file (what the effect's Save Parameters button writes: a JSON
// array of {"id": unique id, "value": value}), checked before anything is applied. Ids no parameter
// has are passed over with a warning, as the effect's own loading passes them over; parameters
// without a value here, such as layers, whose images come from the command line, are passed over
// quietly. Throws InputError for a file that cannot be read, is a folder, goes on past 4 MiB or is
// no JSON array, or
// holds an element without an id or value, with an id beyond 32 bits, or with a value that does not
// fit its parameter. A file that is a terminal once opened, where nothing may ever come, is refused
// with UsageError unless readTerminal.
std::vector<ValueChange> ReadParamsFile(const ParameterTable& table, const std::filesystem::path& file,
                                        const Warn& warn = {}, bool readTerminal = false);

} // namespace host::cli
