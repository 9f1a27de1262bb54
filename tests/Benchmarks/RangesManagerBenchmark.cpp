#include <PluginBase/Misc/RangesManager.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace ko {
namespace {

// Descriptor-heap-like churn: ranges of 1 to 16 slots taken and released in random order, with
// about a thousand ranges alive in a heap of a million slots.
void BM_GetReleaseChurn(benchmark::State& state)
{
    constexpr int kCapacity = 1 << 20;
    constexpr std::size_t kLive = 1024;
    RangesManager manager(kCapacity);
    std::mt19937 random(42);
    std::vector<std::pair<int, int>> live;
    live.reserve(kLive);
    for (std::size_t i = 0; i < kLive; ++i) {
        const int size = 1 + static_cast<int>(random() % 16);
        live.emplace_back(manager.GetRange(size), size);
    }
    for (auto _ : state) {
        const std::size_t index = random() % live.size();
        manager.ReleaseRange(live[index].first, live[index].second);
        const int size = 1 + static_cast<int>(random() % 16);
        live[index] = {manager.GetRange(size), size};
        benchmark::DoNotOptimize(live[index].first);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_GetReleaseChurn);

} // namespace
} // namespace ko

BENCHMARK_MAIN();
