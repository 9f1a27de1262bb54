// glimmerhold's parameter values as typed: "--set" settings (the input split at its NUL bytes), or,
// with a first byte of 0, one value text for the parameter the second byte picks. Text that does
// not fit is an InputError (exit 2) and nothing else; a value that fits, as shown, reads back the same.
#include "../Support/CliParameters.h"
#include "../Support/FuzzCheck.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParameterValues.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(std::string_view rest)
{
    std::vector<std::string> parts;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        parts.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return parts;
}

// A value as the listing and the warnings show it reads back to the value stored: the same float for
// a slider, which the effect reads as one, and the same text for every other kind.
void CheckShownValueReadsBack(const host::cli::Parameter& parameter, const PF_ParamDefUnion& value)
{
    const std::string shown = host::cli::FormatValue(parameter, value);
    const PF_ParamDefUnion again = host::cli::ParseValueText(parameter, shown).mValue;
    if (parameter.mKind == host::cli::ParameterKind::FloatSlider) {
        fuzz::Check(static_cast<float>(again.fs_d.value) == static_cast<float>(value.fs_d.value),
                    "a slider's value as shown reads back to another float");
    } else if (parameter.mKind == host::cli::ParameterKind::Angle) {
        fuzz::Check(again.ad.value == value.ad.value, "an angle as shown reads back to another angle");
    }
    fuzz::Check(host::cli::FormatValue(parameter, again) == shown, "a value as shown is shown otherwise once read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const host::cli::ParameterTable& table = fuzz::CliParameters();
    const auto [selector, rest] = fuzz::Select(data, size);
    try {
        if (selector == 0 && !rest.empty()) {
            const auto& parameters = table.All();
            const auto& parameter = parameters[static_cast<uint8_t>(rest[0]) % parameters.size()];
            const host::cli::ValueChange typed = host::cli::ParseValueText(parameter, rest.substr(1));
            CheckShownValueReadsBack(parameter, typed.mValue);
        } else {
            host::cli::ParseSettings(table, Split(rest));
        }
    } catch (const host::cli::CliError& error) {
        fuzz::Check(error.Code() == host::cli::ExitCode::Usage, "a wrong value does not exit with 2");
    }
    return 0;
}
