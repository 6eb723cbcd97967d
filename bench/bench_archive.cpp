// Archive and restore of a data folder of 1 000 batch files (about 50 MB),
// side by side with Info-ZIP's zip -r / unzip at the same level (6, zlib's
// default). The target: within 1.5 times of Info-ZIP. The Info-ZIP cases
// are skipped when zip or unzip is not installed.
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/archive/UnitZippit.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace BenchArchive {

constexpr int FileCount = 1000;
constexpr int ReadingsPerFile = 700;

struct TTree
{
    QTemporaryDir Dir;
    QString Base;   // parent of "Data"
    QString Folder; // "Data/Site/"
    std::int64_t Bytes = 0;

    TTree()
    {
        Base = Dir.path() + "/";
        Folder = Base + "Data/Site/";
        QDir().mkpath(Folder);
        TBatchItem batch;
        batch.SetRowCount(ReadingsPerFile);
        batch.TimeStampedReadings = true;
        for (int f = 0; f < FileCount; ++f) {
            for (int i = 0; i < ReadingsPerFile; ++i) {
                batch.SetReadingType(i, TReadingTypeSet{rtReading});
                batch.SetReading(i, 0.001 * ((i * 7919 + f * 104729) % 5000));
                batch.SetTimeStamp(i, 46000.0 + f + i / 86400.0);
                batch.SetReadingTag(i, QStringLiteral("Point %1").arg(i % 37));
            }
            batch.Readings = batch.CountedReadings();
            const QString name = Folder + QStringLiteral("Batch %1.tsb").arg(f);
            batch.SaveToFile(name);
            Bytes += FileSizeOf(name);
        }
    }
};

TTree &Tree()
{
    static TTree tree;
    return tree;
}

QString Tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

bool Run(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void ArchiveTZippit(benchmark::State &state)
{
    TTree &t = Tree();
    const QString zip = t.Base + "ours.zip";
    for (auto _ : state) {
        TZippit z;
        z.BaseFolder = t.Base;
        z.ExcludedName = QStringLiteral("cache.tsc");
        z.AddByMask(t.Base + "Data/*.*", true);
        z.SaveToFile(zip);
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(ArchiveTZippit)->Unit(benchmark::kMillisecond)->UseRealTime();

void ArchiveInfoZip(benchmark::State &state)
{
    TTree &t = Tree();
    const QString zip = Tool("zip");
    if (zip.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(t.Base + "infozip.zip");
        state.ResumeTiming();
        if (!Run(zip, {"-q", "-r", "-6", "infozip.zip", "Data"}, t.Base))
            state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(ArchiveInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestoreTZipFile(benchmark::State &state)
{
    TTree &t = Tree();
    const QString zip = t.Base + "ours.zip";
    if (!QFile::exists(zip)) {
        TZippit z;
        z.BaseFolder = t.Base;
        z.AddByMask(t.Base + "Data/*.*", true);
        z.SaveToFile(zip);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QDir(t.Base + "restored").removeRecursively();
        state.ResumeTiming();
        TZipFile z;
        z.ExtractAll(zip, t.Base + "restored/");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(RestoreTZipFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void RestoreUnzip(benchmark::State &state)
{
    TTree &t = Tree();
    const QString unzip = Tool("unzip");
    const QString zip = t.Base + "ours.zip";
    if (unzip.isEmpty()) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    if (!QFile::exists(zip)) {
        TZippit z;
        z.BaseFolder = t.Base;
        z.AddByMask(t.Base + "Data/*.*", true);
        z.SaveToFile(zip);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QDir(t.Base + "unzipped").removeRecursively();
        state.ResumeTiming();
        if (!Run(unzip, {"-q", "-o", zip, "-d", t.Base + "unzipped"}, t.Base))
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(RestoreUnzip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace BenchArchive

BENCHMARK_MAIN();
