// Charts: binning and statistics of a million readings, and a run chart of
// 100 000 readings drawn at 800 x 600 (model rebuilt and painted).
#include "reports/charts/UnitBinLayout.h"
#include "reports/charts/UnitChartHistogram.h"
#include "reports/charts/UnitChartRun.h"
#include "reports/charts/UnitHistogramList.h"
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <random>

namespace BenchChartsImpl {

// Fills the batch in place with made-up readings that the seed fixes, so a given seed and row
// count give the same data on each run and timings can be compared.
void FillBatch(TBatchItem &b, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> microns(120.0, 15.0);
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    // The rows must exist before the loop sets their type and value by index.
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        // Drawn in microns and stored divided by 1000: a draw of 120 is stored as 0.12.
        b.SetReading(i, microns(rng) / 1000.0);
    }
    // Every row was typed as a reading, so the count equals the row count.
    b.Readings = rows;
    // The limits are in the stored scale: 0.08 and 0.16 are 80 and 160 microns, about 2.7
    // deviations either side of the mean, so under one reading in a hundred falls outside them.
    b.SetLowLimit(0.08);
    b.SetLowLimitApplied(true);
    b.SetHighLimit(0.16);
    b.SetHighLimitApplied(true);
}

} // namespace BenchChartsImpl

static void BM_BinningAndStatistics(benchmark::State &state)
{
    TBatchItem b;
    BenchChartsImpl::FillBatch(b, int(state.range(0)), 1);
    THistogramList bins;
    for (auto _ : state) {
        b.MarkStatisticsOutOfDate(); // mean and deviation computed afresh
        const std::optional<TBinLayout> layout = ComputeBinLayout(b, 3);
        CountReadingsIntoBins(b, *layout, bins);
        benchmark::DoNotOptimize(bins.TotalCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BinningAndStatistics)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_RunChart(benchmark::State &state)
{
    TChartRun run;
    BenchChartsImpl::FillBatch(*run.Batches.Add(), int(state.range(0)), 2);
    QImage image(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        // Made anew on each pass and destroyed at its end, so starting and ending the painting is
        // timed too.
        QPainter p(&image);
        run.Draw(p, QRect(0, 0, 800, 600), true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunChart)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_HistogramChart(benchmark::State &state)
{
    TChartHistogram h;
    BenchChartsImpl::FillBatch(h.Batch, int(state.range(0)), 3);
    QImage image(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        // Without this, later passes could draw from statistics the first had already computed.
        h.Batch.MarkStatisticsOutOfDate();
        QPainter p(&image);
        h.Draw(p, QRect(0, 0, 800, 600));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HistogramChart)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Text needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable has to be set before it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
