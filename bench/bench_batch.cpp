// Batch files and statistics: loading and saving a ".tsd" of 10 batches of
// 10 000 readings each, and the statistics of one batch of a million readings.
// Bytes processed are the file's bytes, so the MB/s column reads directly.
#include "bench/BenchRatios.h"
#include "core/xml/GmXml.h"
#include "core/batch/UnitBatchList.h"
#include "platform/UnitFileIO.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace BenchBatchImpl {

// Fills a batch with random but repeatable readings: the same seed gives the same values. All rows
// are plain readings, which is why Readings can be set to the row count at the end.
void FillBatch(TBatchItem &b, int rows, unsigned seed)
{
    std::mt19937 rng(seed);
    // Both ends are included, so the values run from 0.06 to 0.18 after the division by 1e6.
    std::uniform_int_distribution<int> microns(60000, 180000);
    b.BatchType = btCoating;
    b.BatchUnits = buMicrons;
    b.BatchResolution = 1;
    b.CreationDate = EncodeDateTime(2021, 11, 2, 9, 0, 0, 0);
    b.UpdateDate = b.CreationDate;
    b.TimeStampedReadings = true;
    // Creates the rows that the setters below address by index, 0 to rows - 1.
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, microns(rng) / 1e6); // e.g. 0.123456 mm
        // Tags count from 1 while rows count from 0.
        b.SetReadingTag(i, QString::number(i + 1));
        // One second per row: in a batch of 10 000 the last reading lies 2 h 46 min 39 s after the
        // first.
        b.SetTimeStamp(i, b.CreationDate + i / 86400.0);
    }
    b.Readings = rows;
}

// The file that the load and save cases share, in a temporary folder that goes away with it. Each
// batch takes its index as seed, so the ten differ from one another but not from run to run.
struct TSampleFile
{
    QTemporaryDir Dir;
    QString Path;
    qint64 Size = 0;

    TSampleFile()
    {
        TBatchList list;
        for (int i = 0; i < 10; ++i)
            FillBatch(*list.Add(), 10000, unsigned(i));
        Path = Dir.filePath(QStringLiteral("sample.tsd"));
        list.SaveToFile(Path, false);
        // Taken from the file as written, so it has to follow the save; every MB/s figure of the
        // file cases rests on it.
        Size = QFileInfo(Path).size();
    }
};

// Written on the first call, which the cases make before their timed loop. The save cases write
// under other names in the same folder, so the sample stays as it was for the cases after them.
TSampleFile &Sample()
{
    static TSampleFile sample;
    return sample;
}

} // namespace BenchBatchImpl

static void BM_LoadTsd(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    for (auto _ : state) {
        // A new list for each iteration, so its destruction is part of the time, as it is for the
        // document in the reference.
        TBatchList list;
        list.LoadFromFile(sample.Path);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
    state.counters["file_bytes"] = double(sample.Size);
}
BENCHMARK(BM_LoadTsd)->Unit(benchmark::kMillisecond);

// The two halves of loading: parsing the document, and reading the batches
// out of the parsed document.
static void BM_LoadTsdParseOnly(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    for (auto _ : state) {
        TGmXML doc;
        doc.LoadFromFile(sample.Path);
        benchmark::DoNotOptimize(doc.Nodes().Count());
    }
    // Counts the full file size, as the other load cases do, so that the times of the two halves
    // can be set against BM_LoadTsd.
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_LoadTsdParseOnly)->Unit(benchmark::kMillisecond);

static void BM_LoadTsdReadOnly(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    TGmXML doc;
    // Parsed once, outside the loop; each iteration reads the same nodes into a new list, so
    // parsing is not in the time.
    doc.LoadFromFile(sample.Path);
    for (auto _ : state) {
        TBatchList list;
        list.ReadXml(doc.Nodes());
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_LoadTsdReadOnly)->Unit(benchmark::kMillisecond);

// The list is loaded once, and each iteration writes it to out.tsd; from the second on, that file
// already exists.
static void BM_SaveTsd(benchmark::State &state)
{
    auto &sample = BenchBatchImpl::Sample();
    TBatchList list;
    list.LoadFromFile(sample.Path);
    const QString out = sample.Dir.filePath(QStringLiteral("out.tsd"));
    for (auto _ : state)
        list.SaveToFile(out, false);
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_SaveTsd)->Unit(benchmark::kMillisecond);

static void BM_Statistics1M(benchmark::State &state)
{
    TBatchItem b;
    BenchBatchImpl::FillBatch(b, 1000000, 42);
    const bool limits = state.range(0) != 0;
    // The limits are set in both variants and only the three "applied" flags differ. With values
    // from 0.06 to 0.18, the limits 0.075 and 0.15 leave readings on both sides.
    b.SetLowLimit(0.075);
    b.SetNominal(0.1);
    b.SetHighLimit(0.15);
    b.SetLowLimitApplied(limits);
    b.SetNominalApplied(limits);
    b.SetHighLimitApplied(limits);
    Set8020Parameters(1, 0.8);
    for (auto _ : state) {
        // Asks for new statistics in each pass, so that an iteration does not just return the
        // result of the one before.
        b.MarkStatisticsOutOfDate();
        benchmark::DoNotOptimize(b.GetStdDev());
    }
    state.SetItemsProcessed(state.iterations() * b.Rows);
    state.SetLabel(limits ? "three limits applied" : "no limits");
}
BENCHMARK(BM_Statistics1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// References: the same bytes through pugixml and std::from_chars, and the
// same numbers through std::to_chars and one write.
namespace BenchBatchImpl {

// Reads in pieces of 64 KiB until the end or an error. If the file cannot be opened, the first
// read fails and the result is empty.
std::string ReadAll(const QString &path)
{
    std::string bytes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    char chunk[1 << 16];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, size_t(n));
    ::close(fd);
    return bytes;
}

// Every quoted item of a list, handed to f(begin, end).
template <typename F>
void ForEachItem(const char *p, F f)
{
    // Takes the quotes in pairs: the list "1", "2" hands over 1 and then 2, and whatever stands
    // between the items is ignored. An item without its closing quote ends the walk. The pointers
    // lead into the caller's text, which must be null-terminated and outlive the call; nothing is
    // copied.
    while ((p = std::strchr(p, '"'))) {
        const char *end = std::strchr(p + 1, '"');
        if (!end)
            return;
        f(p + 1, end);
        p = end + 1;
    }
}

} // namespace BenchBatchImpl

static void BM_ReferenceLoadPugixmlFromChars(benchmark::State &state)
{
    using namespace BenchBatchImpl;
    auto &sample = Sample();
    for (auto _ : state) {
        // Read anew in each iteration because pugixml parses in place and changes the buffer. It
        // is declared before the document, so it is destroyed after it, as the nodes point into
        // it.
        std::string bytes = ReadAll(sample.Path);
        pugi::xml_document doc;
        doc.load_buffer_inplace(bytes.data(), bytes.size());
        // Every parsed item goes into one of the two sums, which are handed to DoNotOptimize;
        // otherwise the compiler could drop the parsing.
        double sum = 0;
        long items = 0;
        for (pugi::xml_node batch : doc.child("Batches").children()) {
            for (pugi::xml_node field : batch.children())
                sum += field.text().as_double(); // the header fields
            ForEachItem(batch.child_value("DataValue"), [&](const char *b, const char *e) {
                double v = 0;
                std::from_chars(b, e, v);
                sum += v;
            });
            ForEachItem(batch.child_value("DataReadingType"), [&](const char *b, const char *e) {
                int v = 0;
                std::from_chars(b, e, v);
                items += v;
            });
            ForEachItem(batch.child_value("DataReadingTimeStamp"), [&](const char *b, const char *e) {
                int parts[6] = {};
                // Start and length of the six parts of a stamp such as "2021-11-02 09:00:05": 2021
                // at 0, 11 at 5, 02 at 8, 09 at 11, 00 at 14 and 05 at 17. The loop stops at the
                // first part that does not fit, so a bare date of 10 characters fills three and
                // leaves the rest 0.
                const int at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
                for (int i = 0; i < 6 && at[i] + len[i] <= e - b; ++i)
                    std::from_chars(b + at[i], b + at[i] + len[i], parts[i]);
                items += parts[5];
            });
            for (const char *list : {"DataReadingTag", "DataReadingSideTag"})
                ForEachItem(batch.child_value(list), [&](const char *b, const char *e) {
                    // Makes a string of each tag, so the reference pays for a copy of it too.
                    std::string tag(b, size_t(e - b));
                    items += long(tag.size());
                });
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(items);
    }
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_ReferenceLoadPugixmlFromChars)->Unit(benchmark::kMillisecond);

static void BM_ReferenceSaveToCharsWrite(benchmark::State &state)
{
    using namespace BenchBatchImpl;
    auto &sample = Sample();
    TBatchList list;
    list.LoadFromFile(sample.Path);
    const QByteArray out = QFile::encodeName(sample.Dir.filePath(QStringLiteral("reference.tsd")));
    // Lies next to the final file, so the rename stays within one file system and replaces the old
    // file in one step.
    const QByteArray temporary = out + ".tmp";
    for (auto _ : state) {
        std::string text;
        // Sized from the sample, so the text seldom or never has to grow while it is built.
        text.reserve(size_t(sample.Size));
        char buffer[32];
        // The shortest form of a double takes at most 24 characters and a long at most 20, so 32
        // are enough and the error code needs no look. The text is appended up to the end pointer,
        // as to_chars writes no terminating null.
        auto number = [&](double v) { text.append(buffer, std::to_chars(buffer, buffer + 32, v).ptr); };
        auto integer = [&](long v) { text.append(buffer, std::to_chars(buffer, buffer + 32, v).ptr); };
        text += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Batches>\r\n";
        for (int b = 0; b < list.Count(); ++b) {
            const TBatchItem &batch = *list[b];
            text += "  <Batch>\r\n";
            // Each batch gets 34 numbers, its high limit plus 0 to 33. The text is written for its
            // cost and is not read back.
            for (int field = 0; field < 34; ++field) {
                text += "    <Field>";
                number(batch.HighLimit + field);
                text += "</Field>\r\n";
            }
            for (const char *name : {"DataReadingTimeStamp", "DataReadingTag", "DataReadingSideTag",
                                     "DataReadingType", "DataValue"}) {
                text += "    <";
                text += name;
                text += '>';
                for (int i = 0; i < batch.Rows; ++i) {
                    if (i)
                        text += ", ";
                    text += '"';
                    if (name[11] == 'T' && name[12] == 'i') { // time stamps: six numbers
                        // Writes six rising numbers from the whole part of the stamp: a remainder
                        // of 12 gives "12-13-14 15:16:17". It has the shape of a date and time but
                        // not the value.
                        for (int part = 0; part < 6; ++part) {
                            if (part)
                                text += part < 3 ? '-' : part == 3 ? ' ' : ':';
                            integer(long(batch.GetTimeStamp(i)) % 60 + part);
                        }
                    } else if (name[11] == 'T' && name[12] == 'a') {
                        text += batch.GetReadingTag(i).toStdString();
                    } else if (name[11] == 'S') {
                        text += batch.GetReadingSideTag(i).toStdString();
                    } else if (name[11] == 'T') {
                        integer(batch.GetReadingType(i).Bits());
                    } else {
                        number(batch.GetReading(i));
                    }
                    text += '"';
                }
                text += "</";
                text += name;
                text += ">\r\n";
            }
            text += "  </Batch>\r\n";
        }
        text += "</Batches>\r\n";
        // One write of a new file renamed over the old, as a save does.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
        ::close(fd);
        ::rename(temporary.constData(), out.constData());
    }
    // Uses the sample's size and not that of the text built here, so the rate stands on the same
    // footing as BM_SaveTsd.
    state.SetBytesProcessed(state.iterations() * sample.Size);
}
BENCHMARK(BM_ReferenceSaveToCharsWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Saves are compared with a plain write: the flush to the disk that a
    // real save ends with is the disk's time, not the code's.
    FileSyncToDisk = false;
    // The names must be those of the benchmark functions, letter for letter: a pair with a name
    // that has no recorded time is printed as "not run". A load of 120 ms against a reference of
    // 100 ms gives 1.20, within the bound of 1.5.
    return BenchRatios::RunWithRatios(argc, argv,
                                      {{"BM_LoadTsd", "BM_ReferenceLoadPugixmlFromChars", 1.5},
                                       {"BM_SaveTsd", "BM_ReferenceSaveToCharsWrite", 1.5}});
}
