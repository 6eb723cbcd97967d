// A readings overview that flows over many pages: expand the template and
// write the PDF. Pages per second, and the peak memory the run adds, for
// 50 and 200 pages (100 readings a page): the peak should not grow with the
// page count, since outputs render through two scratch pages and the
// expanded report keeps only every 100th page in full.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "reports/UnitReportOutput.h"
#include "reports/pages/UnitPageItemChartOverview.h"
#include "reports/pages/UnitReport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <random>
#include <string>

namespace BenchReportOutputImpl {

void FillBatch(TBatchItem &b, int rows)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> microns(120.0, 15.0);
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1000.0);
    }
    b.Readings = rows;
    b.SetHighLimit(0.15);
    b.SetHighLimitApplied(true);
}

// Kilobytes of a /proc/self/status line ("VmHWM", "VmRSS").
long StatusKb(const char *name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the current size.
void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace BenchReportOutputImpl

static void BM_ExpandAndWritePdf(benchmark::State &state)
{
    using namespace BenchReportOutputImpl;
    const int pages = int(state.range(0));
    TBatchList batches;
    FillBatch(*batches.Add(), pages * 100);
    TReport Template;
    TPage *page = Template.AddPage();
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    page->BatchList = &batches;
    auto *overview = page->CreateItem<TPageItemChartOverview>();
    overview->Property(QStringLiteral("Left")).SetAsFloat(15);
    overview->Property(QStringLiteral("Top")).SetAsFloat(20);
    overview->Property(QStringLiteral("Width")).SetAsFloat(180);
    overview->Property(QStringLiteral("Height")).SetAsFloat(240);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("overview.pdf"));
    long peakAdded = 0;
    for (auto _ : state) {
        ResetPeak();
        const long before = StatusKb("VmRSS");
        TReport output;
        output.Expand(Template);
        if (output.Count() != pages) {
            state.SkipWithError("unexpected page count");
            break;
        }
        output.ExportPdf(Template, false, file, QStringLiteral("Overview"));
        peakAdded = std::max(peakAdded, StatusKb("VmHWM") - before);
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_added_kB"] = double(peakAdded);
    state.counters["pdf_kB"] = double(QFile(file).size()) / 1024.0;
}
BENCHMARK(BM_ExpandAndWritePdf)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
