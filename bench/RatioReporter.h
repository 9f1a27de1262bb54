#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace glimmerhold::bench {

// The console report, then for each case both benchmarks ran, the frame's time over the passes'
// time: the mean over the repetitions when the run repeated, else the single run's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // frameFamily and passesFamily name the two benchmarks before "/<case>".
    RatioReporter(std::string frameFamily, std::string passesFamily);

    void ReportRuns(const std::vector<Run>& reports) override;
    void PrintRatios(std::ostream& out) const;

private:
    struct Timing {
        double mRealTime = 0.0;
        benchmark::TimeUnit mUnit = benchmark::kMillisecond;
    };
    void Record(const Run& run);

    std::string mFrameFamily;
    std::string mPassesFamily;
    // By case, then by family; in the order the cases first ran.
    std::vector<std::string> mCases;
    std::map<std::pair<std::string, std::string>, Timing> mTimings;
};

} // namespace glimmerhold::bench
