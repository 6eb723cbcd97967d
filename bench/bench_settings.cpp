// Loading a "settings.xml": the time must grow with the entries, not with
// their square (100 000 entries well under a second).
#include "core/settings/UnitSettings.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace BenchSettings {

// Times how long a settings file takes to load as its number of entries grows. WriteSample saves
// numbered entries to a temporary file outside the timed loop, and each pass then loads that file
// into a fresh store.
QString WriteSample(QTemporaryDir &dir, int entries)
{
    TSettings store;
    for (int i = 0; i < entries; ++i)
        store.AddValue(QStringLiteral("Setting%1").arg(i), QStringLiteral("Value %1").arg(i));
    const QString path = dir.filePath(QStringLiteral("settings%1.xml").arg(entries));
    store.SaveToFile(path);
    return path;
}

void BM_LoadSettings(benchmark::State &state)
{
    QTemporaryDir dir;
    const int entries = int(state.range(0));
    const QString path = WriteSample(dir, entries);
    for (auto _ : state) {
        TSettings store;
        store.LoadFromFile(path);
        // A load that loses entries would look fast, so it is reported as an error.
        if (store.Count() != entries)
            state.SkipWithError("not every entry was read");
        benchmark::DoNotOptimize(store.Count());
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}
// Runs 1000, 10000 and 100000 entries.
BENCHMARK(BM_LoadSettings)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace BenchSettings

BENCHMARK_MAIN();
