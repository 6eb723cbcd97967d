// The report preview of a readings overview that flows over 200 pages (100
// readings a page): how long until its first page shows, against laying
// out a report of 5 such pages, and the longest turn of the event loop
// while the rest is laid out behind it (the window must answer within
// 100 ms throughout).
//
//   build/bench/bench_report_preview
//
// BM_LayOutFivePages: TReport::Expand alone of a 5-page report.
// BM_PreviewWhole/n: the preview of an n-page report, LoadReportChoices and
//   the whole layout (n = 5 is the time to compare with).
// BM_PreviewFirstPageOf200: LoadReportChoices of the 200-page report until
//   the preview shows its first page; "longest_turn_ms" is the longest turn
//   of the event loop from then until the layout is done.
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/text/UnitCommaText.h"
#include "core/settings/UnitUtilsLanguage.h"
#include "reports/UnitFormViewReport.h"
#include "reports/designer/UnitPageEditor.h"
#include "reports/pages/UnitPageItemChartOverview.h"
#include "reports/pages/UnitReport.h"
#include "tests/reports/ReportHostTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <random>

namespace BenchReportPreviewImpl {

constexpr int ReadingsPerPage = 100;

void FillBatch(TBatchItem &b, int rows)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> microns(120.0, 15.0);
    b.Name = QStringLiteral("Long batch");
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1000.0);
    }
    b.Readings = rows;
}

// An inner page with one overview of its batch.
void MakeTemplate(TReport &report)
{
    TPage *page = report.AddPage();
    page->Property(QStringLiteral("PageType")).SetAsInteger(1);
    page->Property(QStringLiteral("PaperSize")).SetAsInteger(4);
    page->Property(QStringLiteral("PageOrientation")).SetAsInteger(1);
    auto *overview = page->CreateItem<TPageItemChartOverview>();
    overview->Property(QStringLiteral("Left")).SetAsFloat(15);
    overview->Property(QStringLiteral("Top")).SetAsFloat(20);
    overview->Property(QStringLiteral("Width")).SetAsFloat(180);
    overview->Property(QStringLiteral("Height")).SetAsFloat(240);
}

static void BM_LayOutFivePages(benchmark::State &state)
{
    using namespace BenchReportPreviewImpl;
    TBatchList batches;
    FillBatch(*batches.Add(), 5 * ReadingsPerPage);
    TReport Template;
    MakeTemplate(Template);
    Template.GetPage(0)->BatchList = &batches;
    for (auto _ : state) {
        TReport output;
        output.Expand(Template);
        if (output.Count() != 5) {
            state.SkipWithError("the overview did not take 5 pages");
            break;
        }
    }
}
BENCHMARK(BM_LayOutFivePages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of a report of `pages` pages: LoadReportChoices until the first
// page shows; with `whole`, until the layout is done as well.
void RunPreview(benchmark::State &state, int pagesWanted, bool whole)
{
    ReportTest::THostGuard host;
    {
        TReport Template;
        MakeTemplate(Template);
        Template.SaveToFile(host->BarReportsFolder() + QStringLiteral("Overview.tsr"));
    }
    host->LoadBarReports();
    Settings().GetSetting(QStringLiteral("SelectedStandardReports") + GetLanguageCode())->SetAsString(
        QStringLiteral("Overview"));
    Settings().GetSetting(QStringLiteral("ShowTimeStamp"))->SetAsBoolean(true);
    TFormViewReport preview;
    preview.resize(1000, 800);
    preview.show();
    QApplication::processEvents();
    TBatchFile file;
    FillBatch(*file.Batches->Add(), pagesWanted * ReadingsPerPage);
    preview.SetBatchFile(file);

    double longestTurnMs = 0;
    int pages = 0;
    for (auto _ : state) {
        preview.LoadReportChoices();
        if (preview.SelectedPage() < 0 || preview.PreviewEditor().Page().Count() == 0) {
            state.SkipWithError("no page shown");
            break;
        }
        if (whole) {
            preview.FinishLayout();
            pages = preview.OutputReport().Count();
            QApplication::processEvents(); // the previous pages go
            continue;
        }
        state.PauseTiming();
        // A tick every turn of the event loop: the longest gap is the
        // longest the window would not answer.
        QElapsedTimer turn;
        turn.start();
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestTurnMs = std::max(longestTurnMs, turn.nsecsElapsed() / 1e6);
            turn.restart();
        });
        tick.start();
        while (preview.LayingOut())
            QApplication::processEvents(QEventLoop::AllEvents);
        pages = preview.OutputReport().Count();
        state.ResumeTiming();
    }
    if (!whole)
        state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["pages"] = pages;
}

} // namespace BenchReportPreviewImpl

static void BM_PreviewWhole(benchmark::State &state)
{
    BenchReportPreviewImpl::RunPreview(state, int(state.range(0)), true);
}
BENCHMARK(BM_PreviewWhole)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

static void BM_PreviewFirstPageOf200(benchmark::State &state)
{
    BenchReportPreviewImpl::RunPreview(state, 200, false);
}
BENCHMARK(BM_PreviewFirstPageOf200)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
