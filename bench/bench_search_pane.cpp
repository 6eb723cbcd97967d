// The file pane searching a folder of 20 000 files whose cache is warm,
// offscreen, with the event loop measured while it runs: the longest time
// between two turns of the loop (the window must keep answering: target at
// most 100 ms) and the time from Find Now to the first result in the list
// (target at most 100 ms). Both are printed as counters, in milliseconds.
#include "app/panes/UnitBatchSearchRunner.h"
#include "app/panes/UnitFileListModel.h"
#include "app/panes/UnitFormLocal.h"
#include "app/panes/UnitPanelSearch.h"
#include "controls/combos/RUDCheckedCombo.h"
#include "core/files/UnitFileList.h"
#include "core/settings/UnitApplicationSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace BenchSearchPane {

constexpr int FileCount = 20000;

struct TFolder
{
    QTemporaryDir Dir;
    QString Path;

    TFolder()
    {
        Path = Dir.path() + "/";
        for (int i = 0; i < FileCount; ++i) {
            QFile file(Path + QStringLiteral("site %1 spot.txt").arg(i));
            file.open(QIODevice::WriteOnly);
        }
        // Warm: the folder's cache is written, as the pane leaves it.
        TFileList list;
        list.SetFolder(Path);
        list.Reconcile();
        list.SaveCache();
    }
};

void BM_SearchKeepsTheWindowAnswering(benchmark::State &state)
{
    static TFolder folder;
    Settings().AutoSave = false;
    TFormLocal pane;
    pane.resize(900, 600);
    pane.show();
    pane.SetSearchMode(true);
    pane.PanelSearch->CheckedComboReports->SetChecked(0, true); // names, as by default
    double worstStall = 0;
    double worstFirst = 0;
    for (auto _ : state) {
        pane.PanelSearch->EditSearchIn->setText(folder.Path);
        pane.PanelSearch->SetSearchText(QStringLiteral("spot"));
        QElapsedTimer clock;
        QElapsedTimer turn;
        double stall = 0;
        double first = -1;
        // A turn of the loop every millisecond tells how long the loop was away.
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, turn.nsecsElapsed() / 1e6);
            turn.restart();
            if (first < 0 && pane.Model->rowCount() > 0)
                first = clock.nsecsElapsed() / 1e6;
        });
        clock.start();
        turn.start();
        ticker.start();
        pane.ActionFindNowExecute();
        while (pane.SearchRunning() || pane.ReloadPending() || pane.SearchThread().Stopping() > 0)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ticker.stop();
        if (pane.FileList.Count() != FileCount)
            state.SkipWithError("not every file was found");
        worstStall = std::max(worstStall, stall);
        worstFirst = std::max(worstFirst, first);
    }
    state.counters["max_stall_ms"] = worstStall;
    state.counters["first_result_ms"] = worstFirst;
    std::printf("search of %d files: longest stall of the event loop %.1f ms (target <= 100), first result after "
                "%.1f ms (target <= 100)\n",
                FileCount, worstStall, worstFirst);
}

BENCHMARK(BM_SearchKeepsTheWindowAnswering)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace BenchSearchPane

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
