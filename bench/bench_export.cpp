// Export of 100 batches of 1 000 readings to each form: workbook (one sheet
// per batch, since one sheet holds 51 batches), XML spreadsheet and comma
// text. Bytes processed are the bytes of the file written (MB/s).
//
// The floors write the same bytes the same way (beside the file, flushed to
// the disk, renamed over it), from memory: what an export cannot go below.
// Targets, printed at the end: comma text within 2 times its floor, the XML
// spreadsheet within 1.5 times. Both write rows as they make them; the
// workbook and ExportGrid (for comparison) build the whole grid first.
#include "bench/BenchRatios.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/export/UnitExportGrid.h"
#include "platform/UnitHeapPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace BenchExport {

constexpr int BatchCount = 100;
constexpr int ReadingsPerBatch = 1000;

struct TBatches
{
    QTemporaryDir Dir;
    TBatchList List;

    TBatches()
    {
        for (int b = 0; b < BatchCount; ++b) {
            TBatchItem *batch = List.Add();
            batch->Name = QStringLiteral("Batch %1").arg(b);
            batch->Folder = Dir.path() + "/Data/Site/";
            batch->BatchResolution = 1;
            batch->SetRowCount(ReadingsPerBatch);
            for (int i = 0; i < ReadingsPerBatch; ++i) {
                batch->SetReadingType(i, TReadingTypeSet{rtReading});
                batch->SetReading(i, 0.001 * ((i * 7919 + b * 104729) % 5000));
                batch->SetReadingTag(i, QStringLiteral("P%1").arg(i % 37));
            }
            batch->Tags.Add(QStringLiteral("Site"), QStringLiteral("North"));
            batch->Readings = batch->CountedReadings();
        }
    }
};

TBatches &Batches()
{
    static TBatches batches;
    return batches;
}

template <typename F>
void Export(benchmark::State &state, const QString &name, F write)
{
    TBatches &b = Batches();
    const QString file = b.Dir.path() + "/" + name;
    for (auto _ : state)
        write(b.List, b.Dir.path() + "/Data/", file);
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

void Workbook(benchmark::State &state)
{
    Export(state, "out.xls", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToExcel(base, f, false);
    });
}
BENCHMARK(Workbook)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmlSpreadsheet(benchmark::State &state)
{
    Export(state, "out.xml", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToExcelXml(base, f, false);
    });
}
BENCHMARK(XmlSpreadsheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void CommaText(benchmark::State &state)
{
    Export(state, "out.csv", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToCsv(base, f);
    });
}
BENCHMARK(CommaText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same made on the calling thread alone: what the pool's threads save.
void CommaTextAlone(benchmark::State &state)
{
    Export(state, "out1.csv", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToCsv(base, f, 0);
    });
}
BENCHMARK(CommaTextAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the bytes an export wrote, as the exports write them.
template <typename F>
void Floor(benchmark::State &state, const QString &name, F write)
{
    TBatches &b = Batches();
    const QString file = b.Dir.path() + "/floor-" + name;
    write(b.List, b.Dir.path() + "/Data/", file);
    QFile written(file);
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    written.close();
    for (auto _ : state) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            state.SkipWithError("the floor could not write");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void CommaTextFloor(benchmark::State &state)
{
    Floor(state, "out.csv", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToCsv(base, f);
    });
}
BENCHMARK(CommaTextFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void XmlSpreadsheetFloor(benchmark::State &state)
{
    Floor(state, "out.xml", [](const TBatchList &l, const QString &base, const QString &f) {
        l.ExportToExcelXml(base, f, false);
    });
}
BENCHMARK(XmlSpreadsheetFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExportGrid(benchmark::State &state)
{
    TBatches &b = Batches();
    for (auto _ : state) {
        TGridArray grid;
        int columns = 0, rows = 0;
        b.List.BuildExportGrid(b.Dir.path() + "/Data/", columns, grid, rows);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(ExportGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace BenchExport

int main(int argc, char **argv)
{
    // As the program does first thing.
    KeepHeapForReuse();
    return BenchRatios::RunWithRatios(argc, argv,
                                      {{"CommaText", "CommaTextFloor", 2.0},
                                       {"XmlSpreadsheet", "XmlSpreadsheetFloor", 1.5}});
}
