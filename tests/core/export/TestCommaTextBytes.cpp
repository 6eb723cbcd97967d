// The comma text byte for byte. The export writes straight from the
// batches; these tests hold it to the grid every export is built from, with
// every cell quoted, quotes doubled, Windows-1252 bytes and CR LF line ends,
// on batches that take each of the export's paths, and let Python's csv
// module read what was written.
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitWorkerPool.h"
#include "tests/common/TestEnvGuard.h"
#include "tests/core/export/ExportFixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <future>
#include <latch>
#include <memory>

using namespace ExportFixtures;

namespace CommaTextBytesTests {

// A time zone for one scope.
class TZoneGuard
{
public:
    explicit TZoneGuard(const char *zone) : FEnv(std::make_unique<TEnvGuard>("TZ", zone)) { tzset(); }
    ~TZoneGuard()
    {
        FEnv.reset();
        tzset();
    }

private:
    std::unique_ptr<TEnvGuard> FEnv;
};

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Batches that take every kind of row and cell the export writes.
void FillMixed(TBatchList &list)
{
    // Readings of every kind, tags and texts that need quoting, a name
    // outside ASCII, readings on a half of the last shown decimal.
    TBatchItem *a = AddBatch(list, QStringLiteral("Ölprüfung"), 14, 2);
    a->Tags.GetItem(1)->Tag = QStringLiteral("He said \"stop\", twice");
    a->Tags.GetItem(0)->Value = QStringLiteral("Ω ≥ 5, “curly”");
    a->SetReadingType(1, TReadingTypeSet{rtReading, rtCancelled});
    a->SetReadingType(2, TReadingTypeSet{rtReading, rtEdited});
    a->SetReadingType(3, TReadingTypeSet{rtReading, rtOverRange});
    a->SetReadingType(4, TReadingTypeSet{rtReading, rtUnderRange});
    a->SetReadingType(5, TReadingTypeSet{rtReading, rtOffset});
    a->SetReadingType(6, TReadingTypeSet{rtDateTime});
    a->SetTimeStamp(6, EncodeDateTime(2026, 1, 2, 3, 4, 5, 0));
    a->SetReadingTag(6, QStringLiteral("date, \"tag\""));
    a->SetReadingType(7, TReadingTypeSet{rtSpacer});
    a->SetReading(8, -0.00125);           // -1.25 µm: halves away from zero
    a->SetReading(9, 0.00005);            // 0.05 µm: half of the last decimal
    a->SetReading(10, 123456.789);        // large
    a->SetReading(11, 1e10);              // 1e13 µm: beyond whole steps, the text's way
    a->SetReadingTag(12, QStringLiteral("Zone \"B\", north"));
    a->SetReadingSideTag(12, QStringLiteral("L"));
    a->SetReadingTag(13, QStringLiteral("µ½é"));
    a->SetReadingSideTag(13, QStringLiteral("Rückseite"));
    a->SetNominal(0.1);
    a->SetNominalApplied(true);
    a->Readings = a->CountedReadings();

    // Time-stamped readings in mils, two decimals, with limits.
    TBatchItem *b = AddBatch(list, QStringLiteral("B,\"2\""), 5);
    b->BatchUnits = buMils;
    b->BatchResolution = 2;
    b->TimeStampedReadings = true;
    b->SetLowLimit(0.0075 * 0.0254);
    b->SetLowLimitApplied(true);
    for (int i = 0; i < 5; ++i)
        b->SetTimeStamp(i, EncodeDateTime(2026, 6, 30, 23, 59, i * 10, 0));
    b->SetReading(3, 0.075 * 0.0254); // 0.075 mils: 0.08 at two decimals
    b->SetReadingType(4, TReadingTypeSet{rtReading, rtCancelled});
    b->Readings = b->CountedReadings();

    // Whole numbers, and a batch with nothing read: its block is all empty
    // cells below its header.
    TBatchItem *c = AddBatch(list, QStringLiteral("C"), 3, 1);
    c->BatchResolution = 0;
    c->SetReading(1, 0.0025); // 2.5 µm: 3
    c->Readings = c->CountedReadings();
    AddBatch(list, QStringLiteral("Empty"), 0);
}

// What the comma text of a grid is: every cell quoted with its quotes
// doubled, the cells of a row joined by commas, CR LF after every row.
QByteArray CommaTextOf(const TGridArray &grid)
{
    QByteArray out;
    for (int r = 0; r < grid.RowCount(); ++r) {
        for (int c = 0; c < grid.ColumnCount(); ++c) {
            if (c > 0)
                out += ',';
            out += '"';
            out += ToWin1252(GridCellText(grid.Cell(r, c))).replace('"', "\"\"");
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

// The rows of a comma text as Python's csv module reads them, as JSON.
const char *CsvRowsScript = "import sys, json, csv\n"
                            "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))\n";

QJsonArray CsvRows(const QString &file)
{
    const TestExternalTools::TToolResult r = TestExternalTools::RunPython({"csv"}, CsvRowsScript, {file});
    EXPECT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
    return QJsonDocument::fromJson(r.Out).array();
}

} // namespace CommaTextBytesTests

using namespace CommaTextBytesTests;

TEST(CommaTextBytes, EveryByteIsTheGridsCommaText)
{
    struct TCase
    {
        QLocale Locale;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom)},
        {QLocale(QLocale::German, QLocale::Germany)},     // decimal comma
        {QLocale(QLocale::French, QLocale::France)},      // decimal comma, space grouping
        {QLocale(QLocale::English, QLocale::UnitedStates)}, // month first, 12-hour times
        {QLocale(QLocale::Arabic, QLocale::Egypt)},       // digits outside Windows-1252
    };
    QTemporaryDir tmp;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        TLocaleGuard locale(c.Locale);
        TBatchList list;
        FillMixed(list);
        TGridArray grid;
        int columns = 0, rows = 0;
        list.BuildExportGrid(QStringLiteral("/storage/Data/"), columns, grid, rows);
        const QString file = tmp.path() + "/out.csv";
        list.ExportToCsv(QStringLiteral("/storage/Data/"), file);
        const QByteArray bytes = FileBytes(file);
        const QByteArray expected = CommaTextOf(grid);
        ASSERT_EQ(bytes.size(), expected.size());
        const QList<QByteArray> lines = bytes.split('\n'), expectedLines = expected.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i].toStdString(), expectedLines[i].toStdString()) << "line " << i + 1;

        // Python's reader sees the grid's texts, cell for cell.
        const QJsonArray read = CsvRows(file);
        ASSERT_EQ(read.size(), grid.RowCount());
        for (int r = 0; r < grid.RowCount(); ++r) {
            const QJsonArray row = read[r].toArray();
            ASSERT_EQ(row.size(), grid.ColumnCount()) << "row " << r;
            for (int k = 0; k < grid.ColumnCount(); ++k)
                EXPECT_EQ(row[k].toString(), FromWin1252(ToWin1252(GridCellText(grid.Cell(r, k)))))
                    << "row " << r << " column " << k;
        }
    }
}

// The texts themselves, as a reader finds them: what the grid could get
// wrong along with the export.
TEST(CommaTextBytes, ReadersFindTheValuesAsShown)
{
    TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QTemporaryDir tmp;
    TBatchList list;
    FillMixed(list);
    const QString file = tmp.path() + "/out.csv";
    list.ExportToCsv(QStringLiteral("/storage/Data/"), file);
    const QByteArray bytes = FileBytes(file);
    EXPECT_TRUE(bytes.startsWith("\"Batch ID\",\"\xD6lpr\xFC" "fung - Deck \xB5 \xBD\",\"\",\"\",\"\",\"Batch ID\",\"B,\"\"2\"\" - Deck"))
        << bytes.left(120).toStdString();
    // Row 28: the first reading of each batch; a time-stamped batch shows
    // the time where the others count.
    EXPECT_TRUE(bytes.contains("\r\n\"1\",\"1.3\",\"\",\"\",\"t0\",\"30/06/2026 23:59:00\",\"0.05\",\"\",\"\",\"t0\","
                               "\"1\",\"1\",\"\",\"\",\"t0\",\"\",\"\",\"\",\"\",\"\"\r\n"))
        << bytes.toStdString();

    const QJsonArray rows = CsvRows(file);
    ASSERT_EQ(rows.size(), 26 + 2 + 14);
    const auto cell = [&](int r, int c) { return rows[r].toArray()[c].toString(); };
    struct TCell
    {
        int Row, Column;
        QString Text;
    } expected[] = {
        {0, 1, QStringLiteral("Ölprüfung - Deck µ ½")},
        {0, 6, QStringLiteral("B,\"2\" - Deck µ ½")},
        {15, 1, QStringLiteral("100")},  // nominal 0.1 mm in microns
        {17, 6, QStringLiteral("0.01")}, // low limit 0.0075 mils at two decimals
        {18, 1, QStringLiteral("Note & <more> \"quoted\", comma")},
        {26, 0, QStringLiteral("Tag 0")},
        {26, 1, QStringLiteral("? ? 5, “curly”")},
        {27, 0, QStringLiteral("He said \"stop\", twice")},
        {27, 10, QString()}, // below the one tag of C
        {29, 0, QString()},  // cancelled: no number
        {29, 1, QStringLiteral("2.3")},
        {29, 3, QStringLiteral("C")},
        {30, 3, QStringLiteral("E")},
        {31, 1, QStringLiteral(">>")},
        {32, 1, QStringLiteral("<<")},
        {34, 1, QStringLiteral("02/01/2026 03:04:05")},
        {34, 4, QStringLiteral("date, \"tag\"")},
        {35, 1, QString()}, // spacer
        {36, 1, QStringLiteral("-1.3")},
        {37, 1, QStringLiteral("0.1")},
        {38, 1, QStringLiteral("123456789")},
        {39, 1, QStringLiteral("1E+13")},
        {40, 2, QStringLiteral("L")},
        {40, 4, QStringLiteral("Zone \"B\", north")},
        {41, 2, QStringLiteral("Rückseite")},
        {41, 4, QStringLiteral("µ½é")},
        {31, 5, QStringLiteral("30/06/2026 23:59:30")},
        {31, 6, QStringLiteral("0.08")},
        {32, 5, QString()}, // cancelled, time-stamped
        {29, 11, QStringLiteral("3")},
        {30, 15, QString()}, // nothing read
    };
    for (const TCell &c : expected)
        EXPECT_EQ(cell(c.Row, c.Column), c.Text) << c.Row << "," << c.Column;
}

// Dates are the stored wall-clock times, whatever the zone's clock did:
// a time that the change to summer time skips is written as it was stored.
TEST(CommaTextBytes, TimesAreWrittenAsStoredAcrossAClockChange)
{
    TZoneGuard zone("Europe/London");
    TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QTemporaryDir tmp;
    TBatchList list;
    TBatchItem *b = AddBatch(list, QStringLiteral("Spring"), 2);
    b->CreationDate = EncodeDateTime(2026, 3, 29, 1, 30, 0, 0); // clocks go from 01:00 to 02:00
    b->UpdateDate = EncodeDateTime(2026, 10, 25, 1, 30, 0, 0);  // 01:00 to 02:00 twice
    b->TimeStampedReadings = true;
    b->SetTimeStamp(0, EncodeDateTime(2026, 3, 29, 1, 0, 0, 0));
    b->SetTimeStamp(1, EncodeDateTime(2026, 3, 29, 1, 59, 59, 0));
    const QString file = tmp.path() + "/out.csv";
    list.ExportToCsv(QStringLiteral("/storage/Data/"), file);
    const QJsonArray rows = CsvRows(file);
    ASSERT_EQ(rows.size(), 26 + 2);
    EXPECT_EQ(rows[4].toArray()[1].toString(), QStringLiteral("29/03/2026 01:30:00"));
    EXPECT_EQ(rows[5].toArray()[1].toString(), QStringLiteral("25/10/2026 01:30:00"));
    EXPECT_EQ(rows[26].toArray()[0].toString(), QStringLiteral("29/03/2026 01:00:00"));
    EXPECT_EQ(rows[27].toArray()[0].toString(), QStringLiteral("29/03/2026 01:59:59"));
}

namespace CommaTextBytesTests {

// Many long batches with rows of every kind strewn through them, of unlike
// lengths: big enough for the export to be made on several threads, with
// rows of the general way inside the tiles and blocks ending inside them.
void FillLarge(TBatchList &list)
{
    FillMixed(list);
    for (int n = 0; n < 30; ++n) {
        TBatchItem *b = AddBatch(list, QStringLiteral("Long %1").arg(n), 700 + 37 * n, n % 3);
        b->TimeStampedReadings = n % 7 == 3;
        for (int i = 0; i < b->Rows; ++i) {
            if (b->TimeStampedReadings)
                b->SetTimeStamp(i, EncodeDateTime(2026, 5, 1 + i % 28, 8, i % 60, n, 0));
            b->SetReading(i, 0.0001 * ((i * 7919 + n * 104729) % 50000) - 0.5);
            if ((i + n) % 53 == 0)
                b->SetReadingType(i, TReadingTypeSet{rtReading, rtCancelled});
            else if ((i + n) % 71 == 0)
                b->SetReadingType(i, TReadingTypeSet{rtReading, rtOverRange});
            if ((i + 2 * n) % 61 == 0)
                b->SetReadingTag(i, QStringLiteral("Süd \"%1\", Ω").arg(i));
            if (i % 89 == 5)
                b->SetReadingSideTag(i, QStringLiteral("R"));
        }
        b->Readings = b->CountedReadings();
    }
}

} // namespace CommaTextBytesTests

// However many threads make the rows, the bytes are the grid's comma text;
// the export leaves no call of its own running on the pool.
TEST(CommaTextBytes, TheSameBytesWhateverTheThreads)
{
    QTemporaryDir tmp;
    for (const QLocale &l : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(l.name().toStdString());
        TLocaleGuard locale(l);
        TBatchList list;
        FillLarge(list);
        TGridArray grid;
        int columns = 0, rows = 0;
        list.BuildExportGrid(QStringLiteral("/storage/Data/"), columns, grid, rows);
        const QByteArray expected = CommaTextOf(grid);
        for (const int threads : {0, 1, 2, 8, -1}) {
            SCOPED_TRACE(threads);
            const QString file = tmp.path() + "/out.csv";
            list.ExportToCsv(QStringLiteral("/storage/Data/"), file, threads);
            EXPECT_EQ(SharedWorkers().CallsRunning(), 0);
            EXPECT_LE(SharedWorkers().ThreadsStarted(), SharedWorkers().Size());
            const QByteArray bytes = FileBytes(file);
            ASSERT_EQ(bytes.size(), expected.size());
            EXPECT_TRUE(bytes == expected) << "first difference at byte "
                                           << std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first -
                                                  bytes.begin();
        }
    }
}

// With every thread of the pool busy elsewhere, an export is made by its
// caller alone, whole, and does not wait for the pool.
TEST(CommaTextBytes, AnExportWhileThePoolIsBusyIsMadeWhole)
{
    QTemporaryDir tmp;
    TBatchList list;
    FillLarge(list);
    TGridArray grid;
    int columns = 0, rows = 0;
    list.BuildExportGrid(QStringLiteral("/storage/Data/"), columns, grid, rows);
    TWorkerPool &pool = SharedWorkers();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch begun(pool.Size());
    auto busy = pool.Lend(pool.Size(), [&](int) {
        begun.count_down();
        released.wait();
    });
    begun.wait();
    const QString file = tmp.path() + "/out.csv";
    list.ExportToCsv(QStringLiteral("/storage/Data/"), file, 2);
    EXPECT_EQ(pool.CallsRunning(), pool.Size());
    release.set_value();
    busy->Join();
    EXPECT_TRUE(FileBytes(file) == CommaTextOf(grid));
}

// A small export lends no work to the pool.
TEST(CommaTextBytes, ASmallExportIsMadeWithoutThreads)
{
    QTemporaryDir tmp;
    TBatchList list;
    FillMixed(list);
    TWorkerPool &pool = SharedWorkers();
    const long lent = pool.CallsLent();
    list.ExportToCsv(QStringLiteral("/storage/Data/"), tmp.path() + "/out.csv");
    EXPECT_EQ(pool.CallsLent(), lent);
}

// A write that fails part way (a file-size limit, as a full disk would) is
// reported with the system's reason; the file written before stays as it
// was, nothing is left beside it, no call of the export is left running on
// the pool, and the next export has its threads.
TEST(CommaTextBytes, AFailedWriteKeepsThePreviousFileAndLeavesNoThread)
{
    QTemporaryDir tmp;
    TBatchList list;
    FillLarge(list);
    const QString file = tmp.path() + "/out.csv";
    const QByteArray old = "\"previous\",\"export\"\r\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved;
        limit.rlim_cur = 300 * 1024; // a few tiles in
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        bool failed = false;
        try {
            list.ExportToCsv(QStringLiteral("/storage/Data/"), file, threads);
        } catch (const EWriteError &e) {
            failed = true;
            EXPECT_EQ(e.FileName(), file);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("File too large"))) << e.what();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(failed);
        EXPECT_EQ(SharedWorkers().CallsRunning(), 0);
        EXPECT_EQ(FileBytes(file), old);
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }
    list.ExportToCsv(QStringLiteral("/storage/Data/"), tmp.path() + "/next.csv", 2);
    TGridArray grid;
    int columns = 0, rows = 0;
    list.BuildExportGrid(QStringLiteral("/storage/Data/"), columns, grid, rows);
    EXPECT_TRUE(FileBytes(tmp.path() + "/next.csv") == CommaTextOf(grid));
}
