/*
 * Collects the pass counters of finished runs into a table of passes by benchmark, then lets the
 * ratio reporter handle the runs. Only one result per benchmark is kept: the mean aggregate when
 * the run is repeated, otherwise the iteration run; runs with errors are dropped. Columns keep the
 * order in which benchmarks first showed a pass counter. Rows are ordered by PassOrder.
 */
#include "PassTimesReporter.h"

#include "PassTimes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace glimmerhold::bench {
namespace {

// The passes in the order a frame runs them, the cascade levels from the top down, the effect's
// whole work last.
int PassOrder(std::string_view pass)
{
    constexpr std::string_view kCascade = "cascade_level_";
    if (pass.starts_with(kCascade)) {
        // Higher levels sort first: level 5 gives 195 and level 0 gives 200, between seeds and
        // jump flood (0 and 1) and the later passes (300 and up). A suffix that is not a number
        // reads as 0.
        return 200 - std::atoi(std::string(pass.substr(kCascade.size())).c_str());
    }
    constexpr std::array<std::string_view, 2> kBefore{"seeds", "jump_flood"};
    constexpr std::array<std::string_view, 4> kAfter{"composite", "output_conversion", "output_copy", "glimmerhold"};
    if (const auto at = std::find(kBefore.begin(), kBefore.end(), pass); at != kBefore.end()) {
        return static_cast<int>(at - kBefore.begin());
    }
    if (const auto at = std::find(kAfter.begin(), kAfter.end(), pass); at != kAfter.end()) {
        return 300 + static_cast<int>(at - kAfter.begin());
    }
    // Unknown names go last; the stable sort keeps them in the map's alphabetical order.
    return 400;
}

} // namespace

void PassTimesReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        Record(run);
    }
    // Recording happens first, then the base reporter handles the same runs as usual.
    RatioReporter::ReportRuns(reports);
}

void PassTimesReporter::Record(const Run& run)
{
    const bool repeated = run.repetitions > 1;
    const bool wanted = repeated ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean"
                                 : run.run_type == Run::RT_Iteration;
    if (run.error_occurred || !wanted) {
        return;
    }
    const std::string& benchmark = run.run_name.function_name;
    for (const auto& [name, counter] : run.counters) {
        if (!name.starts_with(kPassTimePrefix)) {
            continue;
        }
        // A benchmark becomes a column only once it has at least one pass counter, and never
        // twice.
        if (std::find(mBenchmarks.begin(), mBenchmarks.end(), benchmark) == mBenchmarks.end()) {
            mBenchmarks.push_back(benchmark);
        }
        // The prefix is stripped for the row name, e.g. "pass_seeds" becomes "seeds"; a later run
        // of the same benchmark overwrites the cell.
        mTimes[name.substr(std::string_view(kPassTimePrefix).size())][benchmark] = counter.value;
    }
}

void PassTimesReporter::PrintPassTimes(std::ostream& out) const
{
    if (mTimes.empty()) {
        return;
    }
    std::vector<std::string> passes;
    for (const auto& entry : mTimes) {
        passes.push_back(entry.first);
    }
    std::stable_sort(passes.begin(), passes.end(),
                     [](const std::string& a, const std::string& b) { return PassOrder(a) < PassOrder(b); });
    out << "\nGPU time per pass kind (ms per frame):\n" << fmt::format("  {:<20}", "pass");
    for (const std::string& benchmark : mBenchmarks) {
        out << fmt::format(" {:>26}", benchmark);
    }
    out << '\n';
    for (const std::string& pass : passes) {
        out << fmt::format("  {:<20}", pass);
        const std::map<std::string, double>& times = mTimes.at(pass);
        for (const std::string& benchmark : mBenchmarks) {
            const auto time = times.find(benchmark);
            // A benchmark with no time for this pass prints "-"; times are right-aligned in 26
            // columns with two decimals.
            out << (time == times.end() ? fmt::format(" {:>26}", "-") : fmt::format(" {:>26.2f}", time->second));
        }
        out << '\n';
    }
}

} // namespace glimmerhold::bench
