// Archive and restore of a data folder of 1 000 batch files (about 50 MB),
// side by side with Info-ZIP's zip -r / unzip at the same level (6, zlib's
// default). The Info-ZIP cases are skipped when zip or unzip is not
// installed. Targets, printed at the end as ours / Info-ZIP:
// - each of six archives made one after the other in this process within
//   1 time zip -r -6 (the median of its runs): no archive costs more than
//   the one before;
// - restore within 1.5 times unzip;
// - a 1 GB entry (a 1 MB archive) restores with its peak memory growth
//   printed, which stays a few megabytes whatever the entry's size.
#include "core/batch/UnitBatchItem.h"
#include "core/files/UnitFileList.h"
#include "core/archive/UnitZippit.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace BenchArchive {

constexpr int FileCount = 1000;
// With FileCount this makes 700 000 readings; at about 50 MB that is roughly 70 bytes each.
constexpr int ReadingsPerFile = 700;

// The data folder that the cases archive and restore, written out once by the constructor. Dir
// removes it at the end together with the archives and restored copies, since those are put under
// Base too.
struct TTree
{
    QTemporaryDir Dir;
    QString Base;   // parent of "Data"
    QString Folder; // "Data/Site/"
    std::int64_t Bytes = 0;

    TTree()
    {
        // Base and Folder end in a slash, because file names are simply appended to them.
        Base = Dir.path() + "/";
        Folder = Base + "Data/Site/";
        QDir().mkpath(Folder);
        // One item serves for all files: each pass sets type, value, time and tag of every row
        // again, so nothing of the previous file remains.
        TBatchItem batch;
        batch.SetRowCount(ReadingsPerFile);
        batch.TimeStampedReadings = true;
        for (int f = 0; f < FileCount; ++f) {
            for (int i = 0; i < ReadingsPerFile; ++i) {
                batch.SetReadingType(i, TReadingTypeSet{rtReading});
                // Spreads the values over 0 to 4.999 without random numbers, so each run gets the
                // same files: row 1 of file 0 gives 7919 % 5000 = 2919, that is 2.919. The largest
                // sum is about 110 million, well inside an int.
                batch.SetReading(i, 0.001 * ((i * 7919 + f * 104729) % 5000));
                // Each file starts a day after the one before, and its rows are a second apart:
                // row 699 lies 11 min 39 s after row 0.
                batch.SetTimeStamp(i, 46000.0 + f + i / 86400.0);
                batch.SetReadingTag(i, QStringLiteral("Point %1").arg(i % 37));
            }
            // Has to follow the row loop, since it counts the rows as they are now.
            batch.Readings = batch.CountedReadings();
            const QString name = Folder + QStringLiteral("Batch %1.tsb").arg(f);
            batch.SaveToFile(name);
            // Sums the uncompressed sizes. Archive and restore cases both report their throughput
            // against this figure, so their rates can be compared directly.
            Bytes += FileSizeOf(name);
        }
    }
};

// Built on the first call and then shared. The cases call it ahead of their timed loop, which
// keeps the writing of 1 000 files out of the measurement.
TTree &Tree()
{
    static TTree tree;
    return tree;
}

// Gives an empty string when the program is not on the search path; callers test for that to skip
// their case.
QString Tool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// True only if the program started, ended by itself within ten minutes and returned 0. A program
// still running after that is killed when the QProcess goes out of scope.
bool Run(const QString &program, const QStringList &args, const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Leaves ours.zip behind, which the two restore cases pick up.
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
// One iteration per repetition makes each of the six archives a run of its own, so PrintRatios can
// tell whether later ones take longer. Real time is also what makes the Info-ZIP cases comparable,
// as their work is done in a child process.
BENCHMARK(ArchiveTZippit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(6);

void ArchiveInfoZip(benchmark::State &state)
{
    TTree &t = Tree();
    const QString zip = Tool("zip");
    if (zip.isEmpty()) {
        // A skipped run is marked as an error; TRecorder leaves it out, and the pair is then not
        // printed.
        state.SkipWithError("zip is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // zip updates an archive that already exists, so a leftover would change the work
        // measured. The removal itself is not timed.
        QFile::remove(t.Base + "infozip.zip");
        state.ResumeTiming();
        if (!Run(zip, {"-q", "-r", "-6", "infozip.zip", "Data"}, t.Base))
            state.SkipWithError("zip failed");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(ArchiveInfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void RestoreTZipFile(benchmark::State &state)
{
    TTree &t = Tree();
    const QString zip = t.Base + "ours.zip";
    // The archive is missing when a filter left out ArchiveTZippit, so the case then makes its
    // own, before timing starts.
    if (!QFile::exists(zip)) {
        TZippit z;
        z.BaseFolder = t.Base;
        z.AddByMask(t.Base + "Data/*.*", true);
        z.SaveToFile(zip);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration restores into a folder that is not there yet, so none of them spends time
        // replacing files.
        QDir(t.Base + "restored").removeRecursively();
        state.ResumeTiming();
        TZipFile z;
        z.ExtractAll(zip, t.Base + "restored/");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(RestoreTZipFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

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
        // -o keeps unzip from stopping to ask about existing files, and -q keeps it from listing
        // each file.
        if (!Run(unzip, {"-q", "-o", zip, "-d", t.Base + "unzipped"}, t.Base))
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * t.Bytes);
}
BENCHMARK(RestoreUnzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// Kilobytes of a "/proc/self/status" field; -1 when not there.
long long StatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field must be given with its colon: for "VmRSS:" the line "VmRSS:   5120 kB" leaves
    // "5120 kB" after trimming, and the part before the space gives 5120.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A 1 MB archive holding one entry of 1 GB of zeros, made by Python's zipfile.
QString LargeEntryArchive()
{
    // Made once per process, and a failure is remembered too: the path stays empty and python3 is
    // not tried again. The script writes 1024 pieces of 1 MiB, so Python does not hold the whole
    // entry in memory.
    static const QString zip = [] {
        const QString path = Tree().Base + "large.zip";
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        const bool made = !python.isEmpty() &&
                          Run(python,
                              {"-c",
                               "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    with z.open('Large.tsb', 'w') as f:\n"
                               "        for i in range(1024): f.write(bytes(1 << 20))\n",
                               path},
                              Tree().Base);
        return made ? path : QString();
    }();
    return zip;
}

void RestoreLargeEntry(benchmark::State &state)
{
    const QString zip = LargeEntryArchive();
    if (zip.isEmpty()) {
        state.SkipWithError("python3 could not make the archive");
        return;
    }
    // The largest growth over the iterations. Where the status file cannot be read, both readings
    // are -1 and the growth stays 0.
    long long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(Tree().Base + "large").removeRecursively();
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Without the reset, the peak left by earlier cases could hide or inflate the growth of
        // this one.
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from what is resident now
        // QFile buffers what is written, so the reset reaches the kernel no later than here, ahead
        // of the reading that follows.
        clear.close();
        const long long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        TZipFile z;
        z.ExtractAll(zip, Tree().Base + "large/");
        state.PauseTiming();
        // Peak since the reset less what was resident before the restore, both in kilobytes.
        growth = std::max(growth, StatusKb("VmHWM:") - before);
        // Frees the 1 GB on disk at once and not just when the whole folder goes.
        QDir(Tree().Base + "large").removeRecursively();
        state.ResumeTiming();
    }
    state.counters["peak_growth_kB"] = double(growth);
    state.SetBytesProcessed(state.iterations() * (1ll << 30));
}
BENCHMARK(RestoreLargeEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Keeps every run's real time per benchmark, repetitions included.
class TRecorder : public benchmark::ConsoleReporter
{
public:
    // Seconds by function name, in the order the runs came in, which the archive lines rely on.
    // The name leaves out suffixes such as the repetition count, so all repetitions land in one
    // list.
    std::map<std::string, std::vector<double>> Times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Passes over the mean, median and deviation rows that the library adds for repeated
        // cases, which would otherwise count as runs. Dividing by the unit's multiplier gives
        // seconds: 2500 ms / 1000 = 2.5.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                Times[run.run_name.function_name].push_back(run.GetAdjustedRealTime() /
                                                            benchmark::GetTimeUnitMultiplier(run.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }
};

// Sorts its own copy, so the caller's list keeps its run order. Of an even number it takes the
// upper middle one: {1, 2, 3, 4} gives 3. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void PrintRatios(const std::map<std::string, std::vector<double>> &times)
{
    // A case that was skipped or filtered out gives an empty list; a pair is printed only when
    // both lists hold something, which also keeps an empty median out of the division.
    const auto find = [&](const char *name) {
        const auto it = times.find(name);
        return it == times.end() ? std::vector<double>() : it->second;
    };
    const std::vector<double> ours = find("ArchiveTZippit"), zip = find("ArchiveInfoZip");
    std::printf("\n%-34s %10s %10s %8s %8s\n", "pair", "ours s", "ref s", "ratio", "bound");
    if (!ours.empty() && !zip.empty())
        for (size_t k = 0; k < ours.size(); ++k) {
            // Each archive is set against the same median, so a rise from line to line comes from
            // our side alone: 1.8 s against 2.0 s gives 0.90.
            const double ratio = ours[k] / Median(zip);
            const std::string pair = "archive " + std::to_string(k + 1) + " of " + std::to_string(ours.size()) +
                                     " / zip -r -6";
            std::printf("%-34s %10.3f %10.3f %8.2f %8.2f %s\n", pair.c_str(), ours[k], Median(zip), ratio, 1.0,
                        ratio <= 1.0 ? "within" : "OVER");
        }
    const std::vector<double> restore = find("RestoreTZipFile"), unzip = find("RestoreUnzip");
    if (!restore.empty() && !unzip.empty()) {
        const double ratio = Median(restore) / Median(unzip);
        std::printf("%-34s %10.3f %10.3f %8.2f %8.2f %s\n", "restore / unzip", Median(restore), Median(unzip), ratio,
                    1.5, ratio <= 1.5 ? "within" : "OVER");
    }
}

} // namespace BenchArchive

// The ratios come after the library's own table because they need the times of all cases. A ratio
// over its bound is printed but does not change the exit code.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    BenchArchive::TRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    BenchArchive::PrintRatios(recorder.Times);
    return 0;
}
