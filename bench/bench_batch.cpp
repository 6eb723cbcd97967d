// Batch files and statistics: loading and saving a ".tsd" of 10 batches of
// 10 000 readings each, and the statistics of one batch of a million readings.
// Bytes processed are the file's bytes, so the MB/s column reads directly.
#include "core/GmXml.h"
#include "core/UnitBatchList.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace BenchBatchImpl {

void FillBatch(TBatchItem &b, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> microns(60000, 180000);
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    b.CreationDate = EncodeDateTime(2021, 11, 2, 9, 0, 0, 0);
    b.UpdateDate = b.CreationDate;
    b.TimeStampedReadings = true;
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1e6); // e.g. 0.123456 mm
        b.SetReadingTag(i, QString::number(i + 1));
        b.SetTimeStamp(i, b.CreationDate + i / 86400.0);
    }
    b.Readings = rows;
}

struct TSampleFile
{
    QTemporaryDir Dir;
    QString Path;
    qint64 Size = 0;

    TSampleFile()
    {
        TBatchList list;
        for (int i = 0; i < 10; ++i)
            FillBatch(*list.Add(), 10000, unsigned(i));
        Path = Dir.filePath(QStringLiteral("sample.tsd"));
        list.SaveToFile(Path, false);
        Size = QFileInfo(Path).size();
    }
};

TSampleFile &Sample()
{
    static TSampleFile sample;
    return sample;
}

} // namespace BenchBatchImpl

static void BM_LoadTsd(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    for (auto _ : state) {
        TBatchList list;
        list.LoadFromFile(sample.Path);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
    state.counters["file_bytes"] = double(sample.Size);
}
BENCHMARK(BM_LoadTsd)->Unit(benchmark::kMillisecond);

// The two halves of loading: parsing the document, and reading the batches
// out of the parsed document.
static void BM_LoadTsdParseOnly(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    for (auto _ : state) {
        TGmXML doc;
        doc.LoadFromFile(sample.Path);
        benchmark::DoNotOptimize(doc.Nodes().Count());
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_LoadTsdParseOnly)->Unit(benchmark::kMillisecond);

static void BM_LoadTsdReadOnly(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    TGmXML doc;
    doc.LoadFromFile(sample.Path);
    for (auto _ : state) {
        TBatchList list;
        list.ReadXml(doc.Nodes());
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_LoadTsdReadOnly)->Unit(benchmark::kMillisecond);

static void BM_SaveTsd(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    TBatchList list;
    list.LoadFromFile(sample.Path);
    const QString out = sample.Dir.filePath(QStringLiteral("out.tsd"));
    for (auto _ : state)
        list.SaveToFile(out, false);
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_SaveTsd)->Unit(benchmark::kMillisecond);

static void BM_Statistics1M(benchmark::State &state)
{
    TBatchItem b;
    BenchBatchImpl::FillBatch(b, 1000000, 42);
    const bool limits = state.range(0) != 0;
    b.SetLowLimit(0.075);
    b.SetNominal(0.1);
    b.SetHighLimit(0.15);
    b.SetLowLimitApplied(limits);
    b.SetNominalApplied(limits);
    b.SetHighLimitApplied(limits);
    Set8020Parameters(1, 0.8);
    for (auto _ : state) {
        b.MarkStatisticsOutOfDate();
        benchmark::DoNotOptimize(b.GetStdDev());
    }
    state.SetItemsProcessed(state.iterations() * b.Rows);
    state.SetLabel(limits ? "three limits applied" : "no limits");
}
BENCHMARK(BM_Statistics1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
