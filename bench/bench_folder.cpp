// Listing a data folder of 10 000 batch files: the first scan, which reads
// every file's header to learn its reading count and writes the folder cache,
// and the listing from the cache, which reads only "cache.tsc" and the
// directory. The first scan goes the file pane's way: its model shows every
// row's cells, then sorts by the Readings column. References: reading every
// file's bytes, and a plain directory walk with stat.
#include "app/panes/UnitFileListModel.h"
#include "bench/BenchRatios.h"
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitFileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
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

// The first visit: no cache. The pane's model shows every row (scrolled
// through once), the Readings column is clicked, the cache is written.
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
        TFileListModel model(list);
        model.SetItemCount(list.Count());
        std::int64_t shown = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                shown += model.data(model.index(row, column), Qt::DisplayRole).toString().size();
        model.ReadCounts();
        list.Sort(1, 1);
        list.SaveCache();
        if (list.Count() != FileCount || shown == 0)
            state.SkipWithError("the folder was not listed");
        // The pane's way: every batch file read to its header, none whole.
        for (int i = 0; i < list.Count(); ++i)
            if (list.GetItem(i)->LoadState != LoadStates::Header) {
                state.SkipWithError("a batch file was not read the pane's way");
                break;
            }
        benchmark::DoNotOptimize(shown);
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

// Reference of the first scan: every file of the folder opened, read whole
// and closed.
void BM_ReferenceReadBytes(benchmark::State &state)
{
    TFolder &folder = Folder();
    const QByteArray path = QFile::encodeName(folder.Path);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        std::int64_t total = 0;
        DIR *dir = ::opendir(path.constData());
        const int dirFd = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const int fd = ::openat(dirFd, entry->d_name, O_RDONLY);
            if (fd < 0)
                continue;
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                total += n;
            ::close(fd);
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * folder.Bytes);
}

// Reference of the cached listing: the directory walked, each entry stat'ed.
void BM_ReferenceWalkStat(benchmark::State &state)
{
    TFolder &folder = Folder();
    const QByteArray path = QFile::encodeName(folder.Path);
    for (auto _ : state) {
        std::int64_t total = 0;
        DIR *dir = ::opendir(path.constData());
        const int dirFd = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            struct stat st{};
            if (::fstatat(dirFd, entry->d_name, &st, 0) == 0)
                total += st.st_size + st.st_mtim.tv_sec;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceWalkStat)->Unit(benchmark::kMillisecond);

} // namespace BenchFolder

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The folder is written once; its flushes are the disk's time.
    FileSyncToDisk = false;
    return BenchRatios::RunWithRatios(argc, argv,
                                      {{"BM_FirstScan", "BM_ReferenceReadBytes", 3.0},
                                       {"BM_ListFromCache", "BM_ReferenceWalkStat", 2.0}});
}
