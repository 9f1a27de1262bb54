#pragma once

#include "Host/Cli/CliFixtures.h"

namespace fuzz {

// The definitions glimmerhold's own tests read values against: one control of each kind, with the
// effect's unique IDs and ranges, a hidden and a disabled one, and a name two parameters share.
inline const host::cli::ParameterTable& CliParameters()
{
    return host::cli::test::SampleTable();
}

} // namespace fuzz
