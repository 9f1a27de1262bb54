/*
 * Extends the console reporter so it remembers, per case, the real time of a frame benchmark and
 * of a passes benchmark, then prints their ratio. ReportRuns records every run before passing the
 * runs on for printing. PrintRatios only reads those records, so it gives its output once the runs
 * have been reported.
 */
#include "RatioReporter.h"

#include <fmt/format.h>

#include <algorithm>

namespace glimmerhold::bench {
namespace {

double ToMilliseconds(double time, benchmark::TimeUnit unit)
{
    // GetTimeUnitMultiplier gives units per second: 2500 microseconds become 2500 * 1e3 / 1e6 =
    // 2.5 ms.
    return time * 1e3 / benchmark::GetTimeUnitMultiplier(unit);
}

} // namespace

RatioReporter::RatioReporter(std::string frameFamily, std::string passesFamily)
    : ConsoleReporter(OO_Tabular)
    , mFrameFamily(std::move(frameFamily))
    , mPassesFamily(std::move(passesFamily))
{
}

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        Record(run);
    }
    ConsoleReporter::ReportRuns(reports);
}

void RatioReporter::Record(const Run& run)
{
    if (run.error_occurred) {
        return;
    }
    const bool repeated = run.repetitions > 1;
    // With repetitions, every row but the mean aggregate is dropped, so each case keeps one timing
    // per family.
    const bool wanted = repeated ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean"
                                 : run.run_type == Run::RT_Iteration;
    const std::string& name = run.run_name.function_name;
    const std::size_t slash = name.find('/');
    if (!wanted || slash == std::string::npos) {
        return;
    }
    // The name splits at its first slash: "<family>/<case>" gives the family before the slash and
    // the case after it.
    const std::string family = name.substr(0, slash);
    const std::string frameCase = name.substr(slash + 1);
    if (family != mFrameFamily && family != mPassesFamily) {
        return;
    }
    if (std::find(mCases.begin(), mCases.end(), frameCase) == mCases.end()) {
        mCases.push_back(frameCase);
    }
    // A later run of the same case and family overwrites the earlier timing.
    mTimings[{frameCase, family}] = {run.GetAdjustedRealTime(), run.time_unit};
}

void RatioReporter::PrintRatios(std::ostream& out) const
{
    bool header = false;
    for (const std::string& frameCase : mCases) {
        const auto frame = mTimings.find({frameCase, mFrameFamily});
        const auto passes = mTimings.find({frameCase, mPassesFamily});
        // Cases that only one family ran are left out, and the header prints only if some case has
        // both.
        if (frame == mTimings.end() || passes == mTimings.end()) {
            continue;
        }
        if (!header) {
            out << fmt::format("\n{} / {} (real time):\n", mFrameFamily, mPassesFamily);
            header = true;
        }
        const double frameMs = ToMilliseconds(frame->second.mRealTime, frame->second.mUnit);
        const double passesMs = ToMilliseconds(passes->second.mRealTime, passes->second.mUnit);
        out << fmt::format("  {:<20} {:10.2f} ms / {:10.2f} ms = {:.3f}\n", frameCase, frameMs, passesMs,
                           frameMs / passesMs);
    }
}

} // namespace glimmerhold::bench
