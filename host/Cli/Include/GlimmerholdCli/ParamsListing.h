#pragma once

#include <GlimmerholdCli/ParameterTable.h>

#include <ostream>

namespace host::cli {

// Every parameter one per line, in aligned columns: name, group, type, default, range or items, and
// whether the panel hides or disables it.
void WriteParamsText(std::ostream& out, const ParameterTable& table, const PanelStates& panel);
// The same as a JSON array of objects, one per parameter.
void WriteParamsJson(std::ostream& out, const ParameterTable& table, const PanelStates& panel);

} // namespace host::cli
