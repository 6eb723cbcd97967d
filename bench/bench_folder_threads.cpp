// The folder threads under load.
//
// BM_SearchWarmCaches: a name search over 10 000 batch files in 100 folders
// whose caches are up to date (target: under 150 ms).
// BM_SearchHeaders: the same tree searched in a header field (the note),
// which opens every batch file; target: at most twice BM_ReferenceGrep,
// `grep -rli` of the same text over the same files, printed as a ratio.
// BM_WatcherBurst: 10 000 files created in a watched folder as fast as
// possible. Counters: the events posted (target: a handful) and the
// watcher's CPU time in per cent of the burst's wall time (target: under 5).
#include "bench/BenchRatios.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/folders/UnitThreadBatchSearch.h"
#include "core/folders/UnitThreadDirectory.h"
#include "platform/UnitThreadHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace BenchFolderThreads {

constexpr int FolderCount = 100;
constexpr int FilesPerFolder = 100;

struct TTree
{
    QTemporaryDir Dir;
    QString Root;

    TTree()
    {
        Root = Dir.path() + "/Data/";
        TBatchItem batch;
        batch.SetRowCount(30);
        for (int i = 0; i < 30; ++i) {
            batch.SetReadingType(i, TReadingTypeSet{rtReading});
            batch.SetReading(i, 0.1 * i);
        }
        batch.Readings = batch.CountedReadings();
        batch.Note = QStringLiteral("Deck plates, second coat");
        for (int f = 0; f < FolderCount; ++f) {
            const QString folder = Root + QStringLiteral("Folder %1/").arg(f);
            QDir().mkpath(folder);
            for (int i = 0; i < FilesPerFolder; ++i) {
                // One file in a hundred has "Site" in its name.
                const QString name = i == 7 ? QStringLiteral("Site %1.tsb").arg(f) : QStringLiteral("Batch %1.tsb").arg(i);
                batch.SaveToFile(folder + name);
            }
            // Warm cache: every entry known, headers read.
            TFileList list;
            list.SetFolder(folder);
            list.Reconcile();
            for (int i = 0; i < list.Count(); ++i)
                list.GetItem(i)->Load();
            list.SaveCache();
        }
    }
};

TTree &Tree()
{
    static TTree tree;
    return tree;
}

int RunSearch(std::uint16_t criteria, const QString &text)
{
    int hits = 0;
    TThreadBatchSearch search(Tree().Root, criteria, text);
    search.OnFound = [&hits] { ++hits; };
    search.Start();
    search.WaitFor();
    return hits;
}

void BM_SearchWarmCaches(benchmark::State &state)
{
    Tree();
    // The search reports inline: no main thread to wait for.
    TSynchronizeInvoker *previous = SetSynchronizeInvoker(NoMainThreadInvoker());
    int hits = 0;
    for (auto _ : state)
        hits = RunSearch(SearchCriteria::FileName, QStringLiteral("site"));
    SetSynchronizeInvoker(previous);
    if (hits != FolderCount)
        state.SkipWithError("the search missed files");
    state.counters["files_per_second"] =
        benchmark::Counter(double(FolderCount * FilesPerFolder), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["hits"] = hits;
}

void BM_SearchHeaders(benchmark::State &state)
{
    Tree();
    TSynchronizeInvoker *previous = SetSynchronizeInvoker(NoMainThreadInvoker());
    int hits = 0;
    for (auto _ : state)
        hits = RunSearch(SearchCriteria::Note, QStringLiteral("third coat"));
    SetSynchronizeInvoker(previous);
    if (hits != 0)
        state.SkipWithError("unexpected hits");
    state.counters["files_per_second"] =
        benchmark::Counter(double(FolderCount * FilesPerFolder), benchmark::Counter::kIsIterationInvariantRate);
}

// grep -rli over the tree, its output thrown away; the exit status (1: no
// file matched) is the result.
int Grep(const QString &text)
{
    const QByteArray pattern = text.toUtf8(), root = QFile::encodeName(Tree().Root);
    char *const argv[] = {const_cast<char *>("grep"), const_cast<char *>("-rli"), const_cast<char *>(pattern.constData()),
                          const_cast<char *>(root.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ReferenceGrep(benchmark::State &state)
{
    Tree();
    int status = 0;
    for (auto _ : state)
        status = Grep(QStringLiteral("third coat"));
    if (status != 1)
        state.SkipWithError("grep did not run, or found the text");
}

class TCounter : public QObject
{
public:
    bool event(QEvent *e) override
    {
        HandOverReceived(e);
        if (e->type() != TFolderChangeEvent::EventType)
            return QObject::event(e);
        ++Events;
        return true;
    }
    int Events = 0;
};

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_WatcherBurst(benchmark::State &state)
{
    constexpr int Files = 10000;
    double events = 0, cpuPercent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString folder = dir.path();
        TCounter window;
        auto watcher = std::make_unique<TThreadDirectory>(&window, folder, 1);
        watcher->Start();
        while (watcher->WatchedPath() != folder)
            QThread::msleep(1);
        const double process0 = CpuSeconds(RUSAGE_SELF), own0 = CpuSeconds(RUSAGE_THREAD);
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        const QByteArray base = QFile::encodeName(folder + "/Batch ");
        for (int i = 0; i < Files; ++i) {
            const QByteArray name = base + QByteArray::number(i) + ".tsb";
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                benchmark::DoNotOptimize(::write(fd, "<Batch/>", 8));
                ::close(fd);
            }
        }
        const double burstSeconds = wall.nsecsElapsed() / 1e9;

        state.PauseTiming();
        // The last burst ends after the watcher's quiet time.
        QElapsedTimer tail;
        tail.start();
        while (tail.elapsed() < 3 * watcher->Timings().QuietMs + 200) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        const double watcherCpu = (CpuSeconds(RUSAGE_SELF) - process0) - (CpuSeconds(RUSAGE_THREAD) - own0);
        events += window.Events;
        cpuPercent += 100.0 * watcherCpu / burstSeconds;
        watcher.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = benchmark::Counter(events, benchmark::Counter::kAvgIterations);
    state.counters["watcher_cpu_pct"] = benchmark::Counter(cpuPercent, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_SearchWarmCaches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchHeaders)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ReferenceGrep)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_WatcherBurst)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace BenchFolderThreads

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return BenchRatios::RunWithRatios(argc, argv, {{"BM_SearchHeaders", "BM_ReferenceGrep", 2.0}});
}
