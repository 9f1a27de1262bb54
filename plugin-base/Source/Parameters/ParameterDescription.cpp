/*
 * Answers flag queries on a parameter description and gives it its first host slot. The slot after
 * it is returned, counted from how many host parameters the control type takes up.
 */
#include <PluginBase/Parameters/ParameterDescription.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterSettings.h>

#include <algorithm>
#include <array>
#include <optional>

namespace ko {
namespace {

// Host slots of each config, indexed by config.
constexpr std::array<int32_t, 2> kPoint3Slots{1, 2};
constexpr std::array<int32_t, 2> kFilePathSlots{1, 2};

// A config that is negative or past the table's two entries gives nullopt, and the caller fails on
// it.
std::optional<int32_t> SlotsOfConfig(const std::array<int32_t, 2>& slots, int32_t config)
{
    if (config < 0 || config >= static_cast<int32_t>(slots.size())) {
        return std::nullopt;
    }
    return slots[static_cast<std::size_t>(config)];
}

} // namespace

bool ParameterDescription::HasFlag(ParameterFlag flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Repeated calls leave a single entry, unlike the plain push_back used elsewhere on flags.
void ParameterDescription::AddFlagOnce(ParameterFlag flag)
{
    if (!HasFlag(flag)) {
        flags.push_back(flag);
    }
}

// Angle3D takes three slots, and Point3 and FilePath take as many as their config's table entry.
// Every other type takes one. For example, a Point3 with config 1 at slot 4 gets hostIndex 4 and
// returns 6.
int32_t ParameterDescription::AssignParameterIndex(int32_t next)
{
    hostIndex = next;
    switch (controlType) {
    case ParameterControlType::Angle3D:
        return next + 3;
    case ParameterControlType::Point3: {
        const auto slots = SlotsOfConfig(kPoint3Slots, GetSettings<ParameterPoint3Settings>().config);
        if (!slots) {
            KO_FAIL("Unexpected Point3 config.");
        }
        return next + *slots;
    }
    case ParameterControlType::FilePath: {
        const auto slots = SlotsOfConfig(kFilePathSlots, GetSettings<ParameterFilePathSettings>().config);
        if (!slots) {
            KO_FAIL("Unexpected FilePath config.");
        }
        return next + *slots;
    }
    default:
        return next + 1;
    }
}

} // namespace ko
