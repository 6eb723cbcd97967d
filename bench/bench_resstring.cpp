// Cached resource-string look-ups: one shared lock and one text copy per call,
// from one thread and from several at once.
#include "core/text/UnitPerformance.h"
#include "core/text/UnitUtilsNames.h"

#include <benchmark/benchmark.h>

namespace BenchResString {

inline constexpr TResStringRec SBenchText{1099, "SBenchText", "Coating thickness"};
inline constexpr TResStringRec SBenchUncached{70000, "SBenchUncached", "Coating thickness"};

void CachedHit(benchmark::State &state)
{
    LoadResStringCached(SBenchText);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadResStringCached(SBenchText));
}
BENCHMARK(CachedHit)->Threads(1)->Threads(4);

void Uncached(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadResStringCached(SBenchUncached));
}
BENCHMARK(Uncached);

void NaturalCompare(benchmark::State &state)
{
    const QString a = QStringLiteral("Site A batch 1234 north");
    const QString b = QStringLiteral("Site A batch 1240 north");
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareNatural(a, b));
}
BENCHMARK(NaturalCompare);

} // namespace BenchResString

BENCHMARK_MAIN();
