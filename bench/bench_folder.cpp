// Listing a data folder of 10 000 batch files: the first scan, which reads
// every file to learn its reading count and writes the folder cache, and the
// listing from the cache, which reads only "cache.tsc" and the directory.
#include "core/UnitBatchItem.h"
#include "core/UnitFileList.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace BenchFolder {

constexpr int FileCount = 10000;
constexpr int ReadingsPerFile = 30;

struct TFolder
{
    QTemporaryDir Dir;
    QString Path;
    std::int64_t Bytes = 0;

    TFolder()
    {
        Path = Dir.path() + "/";
        TBatchItem batch;
        batch.SetRowCount(ReadingsPerFile);
        for (int i = 0; i < ReadingsPerFile; ++i) {
            batch.SetReadingType(i, TReadingTypeSet{rtReading});
            batch.SetReading(i, 0.1 * i);
        }
        batch.Readings = batch.CountedReadings();
        for (int i = 0; i < FileCount; ++i) {
            const QString name = Path + QStringLiteral("Batch %1.tsb").arg(i);
            batch.SaveToFile(name);
            Bytes += FileSizeOf(name);
        }
    }
};

TFolder &Folder()
{
    static TFolder folder;
    return folder;
}

// The first visit: no cache; every batch file is read once.
void BM_FirstScan(benchmark::State &state)
{
    TFolder &folder = Folder();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(folder.Path + QLatin1String(FolderCacheName));
        state.ResumeTiming();
        TFileList list;
        list.SetFolder(folder.Path);
        list.Reconcile();
        for (int i = 0; i < list.Count(); ++i)
            list.GetItem(i)->Load();
        list.SaveCache();
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * folder.Bytes);
    state.counters["files"] = FileCount;
}

// Later visits: the cache holds every reading count.
void BM_ListFromCache(benchmark::State &state)
{
    TFolder &folder = Folder();
    {
        TFileList list;
        list.SetFolder(folder.Path);
        list.Reconcile();
        for (int i = 0; i < list.Count(); ++i)
            list.GetItem(i)->Load();
        list.SaveCache();
    }
    for (auto _ : state) {
        TFileList list;
        list.SetFolder(folder.Path);
        const bool changed = list.Reconcile();
        if (changed || list.Count() != FileCount)
            state.SkipWithError("the cache did not cover the folder");
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["files"] = FileCount;
}

BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ListFromCache)->Unit(benchmark::kMillisecond);

} // namespace BenchFolder

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
