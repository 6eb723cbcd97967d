// The batch viewer on a batch of 100 000 readings: opening it with every
// tab and pane built against reading the file alone (also pair by pair,
// each open beside a load taken just before it), the memory the viewer
// takes against the batch's own, and the measurements grid scrolled from
// end to end, one page a frame, rendered offscreen.
#include "app/viewer/UnitFormViewBatch.h"
#include "app/viewer/UnitFormViewMeasurements.h"
#include "bench/BenchRatios.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "core/settings/UnitSettings.h"
#include "platform/UnitHeapPolicy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <malloc.h>
#include <random>
#include <sys/resource.h>

namespace BenchViewerImpl {

constexpr int Readings = 100000;

QTemporaryDir &Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Two files, so that each opening is of a file the viewer does not show.
QString FileName(int which)
{
    return Folder().filePath(QStringLiteral("large %1.tsb").arg(which));
}

void WriteLargeBatch(const QString &path, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> microns(120.0, 15.0);
    TBatchItem b;
    b.BatchType = 3;
    b.BatchUnits = 0;
    b.BatchResolution = 1;
    b.TimeStampedReadings = false;
    b.SetRowCount(Readings);
    for (int i = 0; i < Readings; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1000.0);
        b.SetTimeStamp(i, 45000 + i / 86400.0);
    }
    b.Readings = Readings;
    b.SetLowLimit(0.09);
    b.SetLowLimitApplied(true);
    b.SetHighLimit(0.15);
    b.SetHighLimitApplied(true);
    b.SaveToFile(path);
}

std::unique_ptr<TFileItem> Load(const QString &path)
{
    auto item = std::make_unique<TFileItem>();
    item->FileName = path;
    item->FileType = FileTypes::SingleBatch;
    item->Load();
    return item;
}

// Minor page faults of the calling thread so far: memory taken anew from
// the system costs a fault per page touched.
double PageFaults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return double(use.ru_minflt);
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void ShowEverything()
{
    TSettings &s = Settings();
    s.GetSetting(QStringLiteral("SelectedAnalysisCharts"))->SetAsString(QStringLiteral("1,2,3,4,6,5"));
    s.GetSetting(QStringLiteral("BatchTab"))->SetAsInteger(2);
    s.GetSetting(QStringLiteral("NumberOfSdev"))->SetAsInteger(3);
    s.GetSetting(QStringLiteral("AnalysisPieLabels"))->SetAsBoolean(true);
    s.GetSetting(QStringLiteral("AnalysisPieColour"))->SetAsBoolean(true);
    s.GetSetting(QStringLiteral("AnalysisRunChartColour"))->SetAsBoolean(true);
}

TFormViewBatch &Viewer()
{
    static TFormViewBatch *viewer = [] {
        ShowEverything();
        auto *v = new TFormViewBatch;
        v->resize(1280, 900);
        v->show();
        return v;
    }();
    return *viewer;
}

void Open(TFormViewBatch &viewer, int which)
{
    std::vector<std::unique_ptr<TFileItem>> files;
    files.push_back(Load(FileName(which)));
    viewer.SetBatchFiles(std::move(files), false);
    // What shows is painted: the analysis tab with the grid and every chart.
    QImage frame(viewer.size(), QImage::Format_RGB32);
    QPainter p(&frame);
    viewer.render(&p);
}

} // namespace BenchViewerImpl

static void BM_LoadBatchFile(benchmark::State &state)
{
    using namespace BenchViewerImpl;
    int which = 0;
    const double faults = PageFaults();
    for (auto _ : state) {
        auto item = Load(FileName(which));
        benchmark::DoNotOptimize(item->Batch->Rows);
        which ^= 1;
    }
    state.counters["faults"] = benchmark::Counter(PageFaults() - faults, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * Readings);
}
BENCHMARK(BM_LoadBatchFile)->Unit(benchmark::kMillisecond);

static void BM_OpenInViewer(benchmark::State &state)
{
    using namespace BenchViewerImpl;
    TFormViewBatch &viewer = Viewer();
    int which = 0;
    const double faults = PageFaults();
    for (auto _ : state) {
        // Reading the file is part of opening it, as when the pane's entry
        // is read on selection.
        Open(viewer, which);
        which ^= 1;
    }
    state.counters["faults"] = benchmark::Counter(PageFaults() - faults, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * Readings);
}
BENCHMARK(BM_OpenInViewer)->Unit(benchmark::kMillisecond);

namespace BenchViewerImpl {

void PrintMemory()
{
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    std::size_t batch = 0;
    {
        auto item = Load(FileName(0));
        batch = HeapInUse() - before;
    }
    malloc_trim(0);
    // A viewer of its own: its empty cost first, then with the batch shown.
    ShowEverything();
    const std::size_t bare = HeapInUse();
    auto viewer = std::make_unique<TFormViewBatch>();
    viewer->resize(1280, 900);
    viewer->show();
    {
        auto empty = std::make_shared<TBatchFile>();
        QImage frame(viewer->size(), QImage::Format_RGB32);
        QPainter p(&frame);
        viewer->render(&p);
    }
    const std::size_t empty = HeapInUse();
    Open(*viewer, 0);
    malloc_trim(0);
    const std::size_t shown = HeapInUse();
    const double forBatch = double(shown) - double(empty);
    std::printf("\nmemory: batch file loaded %.1f MB; viewer without a batch %.1f MB; viewer's growth with the "
                "batch shown (all tabs and panes) %.1f MB = %.2f x the batch's own (bound 2)\n",
                batch / 1e6, (double(empty) - double(bare)) / 1e6, forBatch / 1e6, forBatch / double(batch));
}

// The same ratio from opens and loads taken back to back, pair by pair. On
// a shared machine whose speed changes from one moment to the next, the two
// benchmarks above may each run at a different speed; a pair sees one.
void PrintPairedRatio()
{
    constexpr int Pairs = 41;
    TFormViewBatch &viewer = Viewer();
    std::vector<double> ratios;
    ratios.reserve(Pairs);
    QElapsedTimer clock;
    for (int i = 0; i < Pairs; ++i) {
        // The viewer shows file `shown`: the load reads that one, the open the other.
        const int shown = i & 1;
        clock.start();
        {
            auto item = Load(FileName(shown));
            benchmark::DoNotOptimize(item->Batch->Rows);
        }
        const double load = double(clock.nsecsElapsed());
        clock.start();
        Open(viewer, shown ^ 1);
        const double open = double(clock.nsecsElapsed());
        ratios.push_back(open / load);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("\nopen / load in %d back-to-back pairs: median %.2f (quartiles %.2f-%.2f, bound 2.00) %s\n", Pairs,
                ratios[Pairs / 2], ratios[Pairs / 4], ratios[3 * Pairs / 4],
                ratios[Pairs / 2] <= 2.0 ? "within" : "OVER");
}

void PrintGridScroll()
{
    TFormViewMeasurements grid;
    grid.resize(420, 900);
    grid.show();
    auto file = std::make_shared<TBatchFile>();
    file->LoadFromFile(FileName(1));
    grid.SetBatchFile(file, true);
    TMeasurementsStringGrid &g = *grid.StringGridData;
    QApplication::processEvents();
    QImage frame(g.viewport()->size(), QImage::Format_RGB32);
    const int page = std::max(1, g.VisibleRowCount());
    int frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (int top = 1; top < g.RowCount(); top += page) {
        g.SetTopRow(top);
        QPainter p(&frame);
        g.viewport()->render(&p);
        ++frames;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("grid scroll: %d rows end to end in %d frames of %d rows, %.3f s, %.0f frames a second "
                "(bound: at least 60)\n",
                g.RowCount(), frames, page, seconds, frames / seconds);
}

} // namespace BenchViewerImpl

int main(int argc, char **argv)
{
    // As the program starts.
    KeepHeapForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Settings().AutoSave = false;
    BenchViewerImpl::WriteLargeBatch(BenchViewerImpl::FileName(0), 1);
    BenchViewerImpl::WriteLargeBatch(BenchViewerImpl::FileName(1), 2);
    const int result = BenchRatios::RunWithRatios(argc, argv, {{"BM_OpenInViewer", "BM_LoadBatchFile", 2.0}});
    BenchViewerImpl::PrintPairedRatio();
    BenchViewerImpl::PrintMemory();
    BenchViewerImpl::PrintGridScroll();
    return result;
}
