#pragma once

#include "RatioReporter.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace glimmerhold::bench {

// The ratio report, then a table of the GPU time per pass kind (the "pass_" counters), one column per
// benchmark: the mean over the repetitions when the run repeated, else the single run's.
class PassTimesReporter : public RatioReporter {
public:
    using RatioReporter::RatioReporter;

    void ReportRuns(const std::vector<Run>& reports) override;
    void PrintPassTimes(std::ostream& out) const;

private:
    void Record(const Run& run);

    // In the order the benchmarks ran.
    std::vector<std::string> mBenchmarks;
    // By pass kind, then by benchmark, in milliseconds.
    std::map<std::string, std::map<std::string, double>> mTimes;
};

} // namespace glimmerhold::bench
