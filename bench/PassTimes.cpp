/*
 * Turns the device's debug-marker timings into benchmark counters. StartPassTimes turns timing on
 * and drains any timings already held, so only later markers count. ReportPassTimes turns it off,
 * sums milliseconds per counter name and sets each sum as an average per iteration.
 */
#include "PassTimes.h"

#include <PluginBase/Render/Device.h>

#include <cctype>
#include <map>
#include <string>

namespace glimmerhold::bench {
namespace {

std::string CounterName(const std::string& marker)
{
    // For example, "Jump flood" becomes "pass_jump_flood" and "Cascade level 3" becomes
    // "pass_cascade_level_3"; only spaces are replaced, and other characters are just lower-cased.
    std::string name = kPassTimePrefix;
    for (const char c : marker) {
        name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace

void StartPassTimes(ko::render::Device& device)
{
    device.SetMarkerTimingEnabled(true);
    device.TakeMarkerTimings();
}

void ReportPassTimes(benchmark::State& state, ko::render::Device& device)
{
    device.SetMarkerTimingEnabled(false);
    std::map<std::string, double> milliseconds;
    for (const ko::render::MarkerTiming& timing : device.TakeMarkerTimings()) {
        // Markers that map to the same name are added together, so every jump-flood step lands in
        // one total.
        milliseconds[CounterName(timing.name)] += timing.seconds * 1e3;
    }
    for (const auto& [name, total] : milliseconds) {
        state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    }
}

} // namespace glimmerhold::bench
