// The export grid and the three exports, each read back by a reader this
// project did not write: xlrd (workbook), Python's XML parser (XML
// spreadsheet) and csv module (comma text).
#include "core/export/UnitExcelList.h"
#include "core/export/UnitExcelTemplate.h"
#include "tests/common/TestEnvGuard.h"
#include "tests/core/export/ExportFixtures.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace ExportFixtures;

namespace ExportTests {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same to a comparison. A test that has to tell them apart asks QFile::exists as well, as the
// limits test does for wide.xml.
QByteArray ReadExport(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lays the whole list out as one grid, the batches side by side in blocks of five columns. The
// root passed here shortens the folder shown in the header: "/storage/Data/Site A/" comes out as
// "Data/Site A/". Callers that want the reported size pass pointers; a null pointer skips that
// result.
TGridArray GridOf(const TBatchList &list, int *columnsOut = nullptr, int *rowsOut = nullptr)
{
    TGridArray grid;
    int columns = 0, rows = 0;
    list.BuildExportGrid(QStringLiteral("/storage/Data/"), columns, grid, rows);
    if (columnsOut)
        *columnsOut = columns;
    if (rowsOut)
        *rowsOut = rows;
    return grid;
}

// The grid of one batch on a sheet of its own. It starts at column 0 and passes the batch's own
// tag count, so there are no padding rows for tags that other batches have. That is the difference
// from a block in GridOf, where the largest tag count in the list sets where the readings start.
TGridArray GridOfOne(const TBatchItem &batch)
{
    TGridArray grid;
    int column = 0, rows = 0;
    batch.FillExportGrid(QStringLiteral("/storage/Data/"), column, batch.Tags.Count(), grid, rows);
    return grid;
}

} // namespace ExportTests

using namespace ExportTests;

TEST(ExportGrid, BlockLayoutHeaderTagsAndReadingRows)
{
    // The expected dates below are day first with 24-hour times, so the default locale has to be
    // fixed before the grid is built.
    TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TBatchList list;
    TBatchItem *a = AddBatch(list, "A", 3);
    int columns = 0, rows = 0;
    TGridArray one = GridOf(list, &columns, &rows);
    // 26 header rows, no tags, 3 readings; five columns.
    EXPECT_EQ(rows, 29);
    EXPECT_EQ(one.RowCount(), 29);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(one.ColumnCount(), 5);

    // Readings of 1.25, 2.25 and 3.25 microns show as 1.3, 2.3 and 3.3 at one decimal, halves
    // going away from zero. Their mean of 2.25 shows as 2.3, the deviation is 1.0, and row 22
    // holds 100 * 1 / 2.25 = 44.4. The limits are stored in mm, so 0.25 becomes 250.0 and 0.0101
    // becomes 10.1; the low limit is shown although it was never applied.
    struct TCell
    {
        int Row, Column;
        // Cells are variants, and two variants are equal only when they hold the same type. An
        // expected count must therefore be written as std::int64_t(3) and a measured value as 1.0;
        // a plain 3.0 for the count would fail.
        TGridCell Value;
    } header[] = {
        {0, 0, QString("Batch ID")},         {0, 1, QString("A - Deck µ ½")},
        {1, 1, QString("Coating")},          {2, 0, QString("File Path")},
        {2, 1, QString("Data/Site A/")},     {3, 1, std::int64_t(3)},
        {4, 1, QString("14/03/2026 09:26:53")}, {5, 1, QString("15/03/2026")},
        {6, 1, QString("P-17")},             {12, 1, QString("Yes")},
        {13, 1, 250.0},                      {14, 1, QString("No")},
        {17, 1, 10.1},                        {18, 1, QString("Note & <more> \"quoted\", comma")},
        {20, 1, 2.3},                        {21, 0, QString("Standard Deviation")},
        {21, 1, 1.0},                        {22, 1, 44.4},
        {23, 1, 3.3},                        {24, 1, 1.3},
        {25, 0, QString("Range")},           {25, 1, 3.3 - 1.3}, // as computed: shown max - shown min
        {26, 0, std::int64_t(1)},            {26, 1, 1.3},
        {26, 4, QString("t0")},              {28, 0, std::int64_t(3)},
    };
    for (const TCell &c : header)
        EXPECT_EQ(one.Cell(c.Row, c.Column), c.Value) << c.Row << "," << c.Column << " " << GridCellText(one.Cell(c.Row, c.Column)).toStdString();

    // Rows of every kind: a cancelled reading keeps its value and letter but
    // no number, over and under range, a date line, a spacer.
    a->SetRowCount(7);
    // Rows 3 to 6 are new and get no reading tag from AddBatch, which is why the over and under
    // range rows below expect an empty tag. Row 0 stays an ordinary reading to compare against.
    a->SetReadingType(1, TReadingTypeSet{rtReading, rtCancelled});
    a->SetReadingType(3, TReadingTypeSet{rtReading, rtOverRange});
    a->SetReadingType(4, TReadingTypeSet{rtReading, rtUnderRange});
    a->SetReadingType(5, TReadingTypeSet{rtDateTime});
    a->SetTimeStamp(5, EncodeDateTime(2026, 1, 2, 3, 4, 5, 0));
    a->SetReadingTag(5, "date tag");
    a->SetReadingType(6, TReadingTypeSet{rtSpacer});
    a->SetReading(2, 0.0042);
    a->Tags.Add("Site", "North");
    AddBatch(list, "B", 1, 3); // three tags: T = 3 for every block
    // The height is 26 header rows, 3 tag rows for the batch with the most tags, and 7 rows for
    // the longest batch, 36 in total. Readings of both blocks therefore start at row 29, although
    // A has one tag and B has three.
    TGridArray two = GridOf(list, &columns, &rows);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(rows, 26 + 3 + 7);
    // {} is an empty cell and QString() is a cell holding an empty text, and the two do not
    // compare equal. Reading rows carry empty texts for side and letters, while the spacer row has
    // five empty cells. The cancelled reading does not use up a number: the row after it is 2, not
    // 3.
    struct TRow
    {
        int Row;
        TGridCell Number, Value, Side, Letters, Tag;
    } expected[] = {
        {29, std::int64_t(1), 1.3, QString(), QString(), QString("t0")},
        {30, {}, 2.3, QString(), QString("C"), QString("t1")},
        {31, std::int64_t(2), 4.2, QString(), QString(), QString("t2")},
        {32, {}, QString(">>"), QString(), QString(), QString()},
        {33, {}, QString("<<"), QString(), QString(), QString()},
        {34, {}, QString("02/01/2026 03:04:05"), QString(), QString(), QString("date tag")},
        {35, {}, {}, {}, {}, {}},
    };
    for (const TRow &r : expected) {
        SCOPED_TRACE(r.Row);
        EXPECT_EQ(two.Cell(r.Row, 0), r.Number);
        EXPECT_EQ(two.Cell(r.Row, 1), r.Value);
        EXPECT_EQ(two.Cell(r.Row, 2), r.Side);
        EXPECT_EQ(two.Cell(r.Row, 3), r.Letters);
        EXPECT_EQ(two.Cell(r.Row, 4), r.Tag);
    }
    // A's single tag fills row 26 and leaves row 27 as padding. B's block starts at column 5, so
    // its third tag value is at row 28, column 6, and its first reading is numbered 1 again at row
    // 29, column 5.
    EXPECT_EQ(two.Cell(26, 0), TGridCell(QString("Site")));
    EXPECT_EQ(two.Cell(27, 0), TGridCell());
    EXPECT_EQ(two.Cell(26, 5), TGridCell(QString("Tag 0")));
    EXPECT_EQ(two.Cell(28, 6), TGridCell(QString("Value \"2\"")));
    EXPECT_EQ(two.Cell(29, 5), TGridCell(std::int64_t(1)));

    // A time-stamped batch numbers its readings by time.
    a->TimeStampedReadings = true;
    a->SetTimeStamp(0, EncodeDateTime(2026, 1, 2, 10, 0, 1, 0));
    // The number column now holds a text, the reading's time, where the same cell held the integer
    // 1 before.
    EXPECT_EQ(GridOf(list).Cell(29, 0), TGridCell(QString("02/01/2026 10:00:01")));
}

// A reading's grid value is what its shown text reads back as, at every
// resolution and unit, for values that round up, down and to halves.
TEST(ExportGrid, ReadingValuesAreWhatTheirShownTextsReadBackAs)
{
    // A decimal comma makes sure that the grid values do not depend on reading the shown text with
    // a dot.
    TLocaleGuard locale(QLocale(QLocale::German, QLocale::Germany));
    // A fixed seed, so that a failing value turns up again at the same batch and row on the next
    // run.
    std::mt19937 random(35);
    std::uniform_real_distribution<double> magnitude(-7, 4);
    TBatchList list;
    // Three units by seven resolutions give 21 batches of 400 readings, stored with sizes from
    // 1e-7 to 1e4 mm and every third one negative unless it is replaced by a value near a rounding
    // edge.
    for (const std::uint8_t units : {std::uint8_t(buMicrons), std::uint8_t(buMillimeters), std::uint8_t(buInches)})
        for (int resolution = 0; resolution <= 6; ++resolution) {
            TBatchItem *b = AddBatch(list, "R", 400);
            b->BatchUnits = units;
            b->BatchResolution = std::uint8_t(resolution);
            // In shown units a step is 10^-resolution; rounding goes through
            // tenths of a step, so halves and the tenth below them (.45) are
            // where it turns.
            const double step = std::pow(10.0, -resolution);
            for (int i = 0; i < 400; ++i) {
                double v = std::pow(10.0, magnitude(random)) * (i % 3 == 0 ? -1 : 1);
                // A quarter of the readings are moved to where rounding turns. With a step of 0.1
                // and v = 1.23, the whole step is 12, so the shown value becomes 1.25 for the half
                // or 1.245 for .45. FromDisplayUnits then takes it back to stored mm.
                if (i % 4 == 1) {
                    const double shown = (std::round(v / step) + (i % 8 == 1 ? 0.5 : 0.45)) * step;
                    v = b->FromDisplayUnits(shown);
                    // Of each sixteen readings, number 1 goes one double above its half and number
                    // 9 one double below it, so a result that is wrong by the last bit lands on
                    // the wrong side. Numbers 5 and 13, the .45 cases, are left as they are. Up
                    // and down here mean the number line, so a negative value moved up comes
                    // nearer to zero.
                    if (i % 16 == 1)
                        v = std::nextafter(v, 1e300);
                    else if (i % 16 == 9)
                        v = std::nextafter(v, -1e300);
                }
                b->SetReading(i, v);
            }
            // The header's values on halves too: offset and limits.
            const double half = b->FromDisplayUnits((std::round(magnitude(random)) + 0.5) * step);
            // The offset takes the negative half, the high limit the half itself, and the nominal
            // and low limit the doubles just above and just below it, so four header rows cover
            // both signs and both sides of the edge.
            b->Offset = -half;
            b->SetHighLimit(half);
            b->SetNominal(std::nextafter(half, 1e300));
            b->SetLowLimit(std::nextafter(half, -1e300));
        }
    const TGridArray grid = GridOf(list);
    const auto shownText = [](const QString &shown) {
        QString text = shown;
        return text.replace(QLocale().decimalPoint(), QStringLiteral(".")).toDouble();
    };
    for (int k = 0; k < list.Count(); ++k) {
        const TBatchItem &b = *list.GetItem(k);
        for (int i = 0; i < b.Rows; ++i) {
            // None of these batches has tags, so readings start right under the 26 header rows,
            // and the value is the second of the block's five columns. For batch 2, reading 3 that
            // is row 29, column 11.
            const TGridCell &cell = grid.Cell(26 + i, k * 5 + 1);
            ASSERT_TRUE(std::holds_alternative<double>(cell)) << k << " " << i;
            // The doubles are compared exactly. A value merely rounded near to the shown one, off
            // by its last bit, would fail here.
            EXPECT_EQ(std::get<double>(cell), shownText(b.FormatReading(b.GetReading(i))))
                << b.FormatReading(b.GetReading(i)).toStdString();
        }
        // Offset, limits, mean, max and min in the header rows.
        const std::pair<int, double> header[] = {{11, b.Offset},    {13, b.HighLimit}, {15, b.Nominal},
                                                 {17, b.LowLimit},  {20, b.GetMean()}, {23, b.GetMax()},
                                                 {24, b.GetMin()}};
        for (const auto &[row, value] : header) {
            const TGridCell &cell = grid.Cell(row, k * 5 + 1);
            ASSERT_TRUE(std::holds_alternative<double>(cell)) << k << " " << row;
            EXPECT_EQ(std::get<double>(cell), shownText(b.FormatReading(value))) << k << " row " << row;
        }
    }
}

// Number texts written straight to bytes are the locale's own texts, in
// decimal or exponent form as the locale chooses, for values of every size.
TEST(ExportGrid, NumberTextsAreTheLocalesOwn)
{
    std::mt19937 random(1035);
    // The exponents go past both ends of a double, so the values include subnormal numbers, zeros
    // and infinities. The infinities and negative zeros among them are skipped in the loop below.
    std::uniform_real_distribution<double> exponent(-310, 310);
    std::uniform_int_distribution<int> digits(1, 17);
    std::vector<double> values = {0.0,    1.0,    -1.0,    0.5,      1e5,    1e4,     99999.0,  100001.0,
                                  1e-4,   1e-5,   0.00012, 0.000123, 1.2e-5, 1234567, 12345678, 1e15,
                                  1e16,   1e21,   1e100,   1e-100,   5e-324, 1.7976931348623157e308,
                                  123456789012.0, 0.1 + 0.2, -2.5e-300, 120000.0, 1.5e-5, 3.3 - 1.3};
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, exponent(random));
        const double scale = std::pow(10.0, digits(random));
        // Rounding at 1 to 17 decimals varies how many digits a value needs. Small values become
        // 0, or -0.0 when the sign is negative, and large ones can overflow in v * scale; both are
        // filtered out before they are compared.
        values.push_back((i % 2 ? -1 : 1) * std::round(v * scale) / scale);
        values.push_back(std::round(v * 1000) / 1000); // few digits
    }
    for (const QLocale &l : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedKingdom),
                             QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        SCOPED_TRACE(l.name().toStdString());
        TLocaleGuard locale(l);
        // Both writers are made after the guard has set the default locale. The first has to match
        // LocaleNumberText under that locale, while the one built with true has to give the dotted
        // C form under each of the four locales.
        const TNumberTextWriter user;
        const TNumberTextWriter c(true);
        for (const double v : values) {
            if (!std::isfinite(v) || (v == 0 && std::signbit(v)))
                continue; // the locale's own text, checked below
            QByteArray ours;
            ASSERT_TRUE(user.Append(ours, v)) << v;
            EXPECT_EQ(QString::fromLatin1(ours), LocaleNumberText(v)) << v;
            QByteArray dotted;
            ASSERT_TRUE(c.Append(dotted, v)) << v;
            // The shortest precision asks for the fewest digits that still read back as the same
            // double, so 0.1 + 0.2 needs seventeen digits and 0.5 needs one.
            EXPECT_EQ(QString::fromLatin1(dotted), QString::number(v, 'g', QLocale::FloatingPointShortest)) << v;
        }
        // From whole steps of a resolution: the text of the nearest double.
        std::uniform_int_distribution<std::int64_t> steps(-99999999999999LL, 99999999999999LL);
        // Every third count is divided by a power of ten up to 10^14, because evenly spread counts
        // would nearly all have 13 or 14 digits and leave short ones untried.
        std::uniform_int_distribution<int> scale(0, 14);
        std::vector<std::pair<std::int64_t, int>> cases;
        for (int i = 0; i < 20000; ++i)
            cases.emplace_back(i % 3 == 0 ? steps(random) / std::int64_t(std::pow(10, scale(random))) : steps(random),
                               i % 13);
        // Every length of digits around its edges, and whole numbers with
        // trailing zeros (where the exponent form may be the shorter).
        for (int decimals = 0; decimals <= 12; ++decimals)
            for (std::int64_t power = 1; power < 100000000000000LL; power *= 10)
                for (const std::int64_t k : {power - 1, power, power + 1, 5 * power, 12 * power, 99 * power})
                    for (const std::int64_t sign : {1, -1})
                        if (k < 100000000000000LL)
                            cases.emplace_back(sign * k, decimals);
        // A count of 125 with 2 decimals stands for 1.25. The counts stay below 10^14 and the
        // powers of ten at or below 10^12, both exact as doubles, so the single division on the
        // expected side gives the double nearest to the decimal value.
        for (const auto &[k, decimals] : cases) {
            char text[TNumberTextWriter::Room];
            // PutSteps returns the end of what it wrote, or null when it gives no text. The length
            // is taken from that pointer and not from a terminating zero.
            const char *end = user.PutSteps(text, k, decimals);
            ASSERT_TRUE(end) << k;
            EXPECT_EQ(QString::fromLatin1(text, end - text), LocaleNumberText(double(k) / std::pow(10.0, decimals)))
                << k << " / 10^" << decimals;
        }
        // A refused value must leave the array untouched, since a caller appends the locale's own
        // text in its place and half a number before it would spoil the cell.
        QByteArray none;
        EXPECT_FALSE(user.Append(none, std::nan(""))) << "not finite: the locale's own text";
        EXPECT_FALSE(user.Append(none, -0.0)) << "negative zero: the locale's own text";
        EXPECT_TRUE(none.isEmpty());
    }
}

TEST(ExportWorkbook, TemplateIsAWholeBiff4Workbook)
{
    const QByteArray bytes = WorkbookTemplate();
    TExcelList book;
    book.LoadFromBytes(bytes);
    EXPECT_EQ(book.Count(), 144);
    EXPECT_EQ(book.SheetCount(), 1);
    // The records' sizes add up to the whole file, so loading has neither dropped bytes after the
    // last record nor skipped any between records.
    EXPECT_EQ(book.RecordsSize(0, book.Count() - 1), bytes.size());
    // The stored offset and sheet size are those the writer would set.
    EXPECT_EQ(book.SaveToBytes(), bytes);
    const int start = book.SheetStart(0);
    EXPECT_EQ(book.GetItem(start)->StreamOffset(), 372);
    // The template ends in two Eof records: the last closes the file and the one before it closes
    // the sheet, hence Count() - 2 for SheetEnd.
    EXPECT_EQ(book.GetItem(book.Count() - 1)->RecordId, BiffRecords::Eof);
    EXPECT_EQ(book.GetItem(book.SheetEnd(0))->RecordId, BiffRecords::Eof);
    EXPECT_EQ(book.SheetEnd(0), book.Count() - 2);
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and compare against nothing.
    EXPECT_EQ(book.GetItem(start + 1)->Data, QByteArray("\x00\x04\x10\x00\x75\x27", 6));

    // A template without a sheet's records makes the steps do nothing.
    TExcelList bare;
    bare.AddRecord(BiffRecords::Bof, QByteArray(6, '\0'));
    bare.AddRecord(BiffRecords::Eof);
    bare.SetSheetName(0, "x");
    bare.SetColumnWidth(0, 1, 20);
    bare.PutLabel(0, 0, true, "x", 0);
    // The count still being 2 shows that neither a width nor a label record was added when there
    // was no place for it.
    EXPECT_EQ(bare.Count(), 2);
}

TEST(ExportWorkbook, OneSheetReadByXlrdCellForCell)
{
    TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QTemporaryDir tmp;
    TBatchList list;
    AddBatch(list, "A", 40, 2);
    AddBatch(list, "Fläche", 5)->SetReadingType(2, TReadingTypeSet{rtReading, rtCancelled});
    const QString file = tmp.path() + "/out.xls";
    list.ExportToExcel("/storage/Data/", file, true);

    const auto sheets = Dump({"xlrd"}, XlrdScript, file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Name, "Sheet1");
    // Empty texts are dropped from both sides, so the comparison does not depend on whether they
    // come back as cells. ExpectSameCells stops at its own size check, but a failure there ends
    // only the helper and the test goes on to fonts and widths.
    ExpectSameCells(Normalised(GridCells(GridOf(list)), true), Normalised(sheets[0].Cells, true));
    // First column of each block bold, the others regular.
    for (const auto &c : sheets[0].Cells) {
        const QJsonArray a = c.toArray();
        // The fifth entry is the bold flag that XlrdScript adds to each cell; Normalised cuts it
        // off, so the raw cells are used here. Columns 0 and 5 start the two blocks.
        EXPECT_EQ(a[4].toInt(), a[1].toInt() % 5 == 0 ? 1 : 0) << a[0].toInt() << "," << a[1].toInt();
    }
    // Widths of 30, 40, 7, 7, 20 characters per block.
    const QJsonObject widths = sheets[0].Extra.value("widths").toObject();
    // xlrd gives widths in 1/256 of a character, so 30 characters are read as 7680.
    const int expected[] = {30, 40, 7, 7, 20};
    ASSERT_EQ(widths.size(), 10);
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(widths.value(QString::number(c)).toInt(), expected[c % 5] * 256) << c;
}

TEST(ExportWorkbook, SheetPerBatchNamesAndCells)
{
    QTemporaryDir tmp;
    TBatchList list;
    AddBatch(list, "Same", 3);
    // With no description the sheet is named by the batch name alone, without the dash.
    AddBatch(list, "Other", 2, 1)->Description.clear();
    AddBatch(list, "Same", 4);
    const QString file = tmp.path() + "/out.xls";
    list.ExportToExcel("/storage/Data/", file, false);
    const auto sheets = Dump({"xlrd"}, XlrdScript, file);
    ASSERT_EQ(sheets.size(), 3u);
    // The two equal names are numbered in batch order, and the unique name between them gets no
    // number.
    const QStringList names{"Same - Deck µ ½ (1)", "Other", "Same - Deck µ ½ (2)"};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(sheets[size_t(s)].Name, names[s]);
        // Each sheet is held to a grid built from its batch alone: "Other" has a row for its tag,
        // and the two "Same" sheets have none.
        ExpectSameCells(Normalised(GridCells(GridOfOne(*list.GetItem(s))), true),
                        Normalised(sheets[size_t(s)].Cells, true));
        EXPECT_EQ(sheets[size_t(s)].Extra.value("widths").toObject().size(), 5);
    }

    // No batches: the template as it stands, one empty "Sheet1".
    TBatchList empty;
    empty.ExportToExcel("/storage/Data/", file, false);
    EXPECT_EQ(ReadExport(file), WorkbookTemplate());
    const auto bare = Dump({"xlrd"}, XlrdScript, file);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].Name, "Sheet1");
    EXPECT_TRUE(bare[0].Cells.isEmpty());
}

TEST(ExportWorkbook, ColumnAndRowLimitsRefuseBeforeWriting)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/out.xls";
    const QString xml = tmp.path() + "/out.xml";
    TBatchList list;
    for (int i = 0; i < 51; ++i)
        AddBatch(list, QStringLiteral("B%1").arg(i), 2);
    // 51 batches fill 255 columns: that still exports.
    list.ExportToExcel("/storage/Data/", file, true);
    const auto sheets = Dump({"xlrd"}, XlrdScript, file);
    ASSERT_EQ(sheets.size(), 1u);
    // XlrdScript walks row by row, so the last cell is the rightmost one of the bottom row. It is
    // the reading tag in column 254, counted from 0.
    EXPECT_EQ(sheets[0].Cells.last().toArray()[1].toInt(), 254);
    // Besides showing that 51 batches fit the XML spreadsheet, this file provides the earlier
    // content that the refused exports below must leave alone.
    list.ExportToExcelXml("/storage/Data/", xml, true);

    // The row cases give one batch 16359 rows, which with the 26 header rows makes 16385, one too
    // many. They are tried in both layouts because a single long batch breaks the limit on a
    // shared sheet and on its own sheet alike.
    struct TCase
    {
        const char *What;
        std::function<void(TBatchList &)> Change;
        bool OneSheet;
        const char *Message;
    } cases[] = {
        {"52 batches in one sheet", [](TBatchList &l) { AddBatch(l, "B51", 2); }, true,
         "Columns exceeded, excel export is limited to 255 columns"},
        {"rows past the sheet", [](TBatchList &l) { l.GetItem(3)->SetRowCount(16384 - 26 + 1); }, true,
         "Rows exceeded, excel export is limited to 16384 rows"},
        {"rows past a batch's sheet", [](TBatchList &l) { l.GetItem(3)->SetRowCount(16384 - 26 + 1); }, false,
         "Rows exceeded, excel export is limited to 16384 rows"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TBatchList changed;
        changed.Assign(&list);
        c.Change(changed);
        // QFile::copy does not overwrite an existing file, so without the removal the copy would
        // fail and the previous content would stay.
        QFile::remove(file);
        QFile::copy(xml, file); // an earlier file of the name stays as it was
        const QByteArray before = ReadExport(file);
        try {
            changed.ExportToExcel("/storage/Data/", file, c.OneSheet);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
        // The content being unchanged shows that the limit is met before the target is replaced,
        // not after part of a workbook has gone into it.
        EXPECT_EQ(ReadExport(file), before);
    }

    // At the limit the rows are all there.
    TBatchList tall;
    // 16358 readings and 26 header rows fill the 16384 rows exactly, so the last row counted from
    // 0 is 16383.
    AddBatch(tall, "Tall", 16384 - 26);
    tall.ExportToExcel("/storage/Data/", file, true);
    const auto tallSheets = Dump({"xlrd"}, XlrdScript, file);
    ASSERT_EQ(tallSheets.size(), 1u);
    EXPECT_EQ(tallSheets[0].Cells.last().toArray()[0].toInt(), 16383);

    // The XML spreadsheet keeps the column limit, not the workbook's rows.
    TBatchList wide;
    wide.Assign(&list);
    AddBatch(wide, "B51", 2);
    // 52 blocks need 260 columns on one sheet and are refused without leaving a file. The same
    // batches on a sheet each need five columns apiece, so the next export succeeds with 52
    // sheets.
    EXPECT_THROW(wide.ExportToExcelXml("/storage/Data/", tmp.path() + "/wide.xml", true), Exception);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/wide.xml"));
    wide.ExportToExcelXml("/storage/Data/", tmp.path() + "/wide.xml", false);
    EXPECT_EQ(Dump({"xml.etree.ElementTree"}, XmlScript, tmp.path() + "/wide.xml").size(), 52u);
}

TEST(ExportXmlSpreadsheet, ParsedCellForCellWithEscapesAndDotNumbers)
{
    QTemporaryDir tmp;
    struct TCase
    {
        QLocale Locale;
        bool OneSheet;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), true},
        {QLocale(QLocale::German, QLocale::Germany), true}, // ',' as decimal separator
        {QLocale(QLocale::English, QLocale::UnitedKingdom), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString() + (c.OneSheet ? " one sheet" : " sheets"));
        TLocaleGuard locale(c.Locale);
        TBatchList list;
        // An XML parser turns a literal CR LF in text into a single LF. A grid text that keeps its
        // CR therefore matches only if the export writes that CR in a form that survives parsing.
        AddBatch(list, "A&<B>", 12, 1)->Tags.GetItem(0)->Value = "line 1\r\nline 2";
        AddBatch(list, "A&<B>", 3);
        AddBatch(list, "C", 0);
        const QString file = tmp.path() + "/out.xml";
        list.ExportToExcelXml("/storage/Data/", file, c.OneSheet);
        const QByteArray bytes = ReadExport(file);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\"?>\r\n<Workbook "));
        EXPECT_TRUE(bytes.contains("Note &amp; &lt;more&gt; &quot;quoted&quot;, comma"));
        // Numbers in the XML use a dot under the German locale too, where the shown text of the
        // same reading is 1,3.
        EXPECT_TRUE(bytes.contains("<Data ss:Type=\"Number\">1.3</Data>"));
        EXPECT_FALSE(bytes.contains("<Data ss:Type=\"Number\">1,3</Data>"));
        const auto sheets = Dump({"xml.etree.ElementTree"}, XmlScript, file);
        if (c.OneSheet) {
            ASSERT_EQ(sheets.size(), 1u);
            EXPECT_EQ(sheets[0].Name, "Sheet1");
            // Empty texts are kept in this comparison, unlike the workbook's, so a cell with an
            // empty text has to be written and a wholly empty cell has to be left out.
            ExpectSameCells(Normalised(GridCells(GridOf(list))), Normalised(sheets[0].Cells));
            // Batch C has no readings but still takes its five columns, which makes 15. Entry 6 is
            // the second column of the second block, and the file counts columns from 1, hence the
            // index 7.
            EXPECT_EQ(sheets[0].Extra.value("cols").toArray().size(), 15);
            EXPECT_EQ(sheets[0].Extra.value("cols").toArray()[6].toArray(), (QJsonArray{7, 210.0}));
        } else {
            ASSERT_EQ(sheets.size(), 3u);
            EXPECT_EQ(sheets[0].Name, "A&<B> - Deck µ ½ (1)");
            EXPECT_EQ(sheets[1].Name, "A&<B> - Deck µ ½ (2)");
            EXPECT_EQ(sheets[2].Name, "C - Deck µ ½");
            for (int s = 0; s < 3; ++s)
                ExpectSameCells(Normalised(GridCells(GridOfOne(*list.GetItem(s)))),
                                Normalised(sheets[size_t(s)].Cells));
        }
    }
}

TEST(ExportCommaText, ReadByPythonCsvAsTheGrid)
{
    QTemporaryDir tmp;
    for (const QLocale &l : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(l.name().toStdString());
        TLocaleGuard locale(l);
        TBatchList list;
        AddBatch(list, "A", 4, 2)->Tags.GetItem(1)->Tag = "He said \"stop\", twice";
        AddBatch(list, "Ölprüfung", 7);
        const QString file = tmp.path() + "/out.csv";
        list.ExportToCsv("/storage/Data/", file);
        const QByteArray bytes = ReadExport(file);
        EXPECT_TRUE(bytes.contains("\"He said \"\"stop\"\", twice\""));
        EXPECT_TRUE(bytes.contains("\r\n"));
        const auto dump = Dump({"csv"}, CsvScript, file);
        ASSERT_EQ(dump.size(), 1u);
        const TGridArray grid = GridOf(list);
        EXPECT_EQ(dump[0].Extra.value("rows").toInt(), grid.RowCount());
        // CsvScript gives the set of different row lengths. A single entry of 10 means that each
        // row has the fields of both blocks, with the shorter block padded to the end.
        EXPECT_EQ(dump[0].Extra.value("widths").toArray(), QJsonArray{10});
        // Every cell, empty ones included, as the locale writes it.
        QJsonArray expected;
        for (int c = 0; c < grid.ColumnCount(); ++c)
            for (int r = 0; r < grid.RowCount(); ++r)
                expected.append(QJsonArray{r, c, "s", GridCellText(grid.Cell(r, c))});
        // The expected cells are listed column by column, the order Normalised sorts into, because
        // ExpectSameCells compares by position.
        ExpectSameCells(expected, Normalised(dump[0].Cells));
        EXPECT_EQ(GridCellText(grid.Cell(26 + 2, 1)),
                  l.language() == QLocale::German ? QString("1,3") : QString("1.3"));
    }
}

// Values whose count of resolution steps does not fit 64 bits are shown and
// exported as they are, not cut at the largest count; tiny ones as zero.
// Each export is read back by its outside reader.
TEST(ExportGrid, ValuesBeyondTheStepCountAreShownAndExportedWhole)
{
    TLocaleGuard locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Rounding goes through tenths of a step, so the 64-bit limit of about 9.22e18 is reached ten
    // times sooner than the steps alone suggest: 9.3e17 mm at no decimals is 9.3e17 steps but
    // 9.3e18 tenths. The last rows are at the other end, tiny values that show as zero without a
    // minus sign and a half, -2.5 microns, that goes to -3.
    struct TCase
    {
        std::uint8_t Units;
        int Resolution;
        double Stored; // mm
        const char *Shown;
    } cases[] = {
        {buMillimeters, 1, 1e17, "100000000000000000.0"},
        {buMillimeters, 2, -1e17, "-100000000000000000.00"},
        {buMicrons, 1, 1e17, "100000000000000000000.0"},
        {buMillimeters, 0, 9.3e17, "930000000000000000"},
        {buMillimeters, 0, -5e18, "-5000000000000000000"},
        {buMillimeters, 3, 27021597764222976.0, "27021597764222976.000"},
        {buMillimeters, 6, 123456789.123456, "123456789.123456"},
        {buMillimeters, 2, 1e-17, "0.00"},
        {buMillimeters, 2, -1e-17, "0.00"},
        {buMicrons, 0, -2.5e-3, "-3"},
    };
    TBatchList list;
    for (const TCase &c : cases) {
        TBatchItem *b = AddBatch(list, "H", 1);
        b->BatchUnits = c.Units;
        b->BatchResolution = std::uint8_t(c.Resolution);
        b->SetReading(0, c.Stored);
        b->Readings = b->CountedReadings();
        // The text is checked as well as the number, since 0.0 and -0.0 compare equal as doubles
        // and a stray minus sign would not show in the grid checks below.
        EXPECT_EQ(b->FormatReading(c.Stored).toStdString(), c.Shown) << c.Stored;
    }
    const TGridArray grid = GridOf(list);
    // Reading row, max and min of each block: the shown text's value.
    const int rows[] = {26, 23, 24};
    for (size_t k = 0; k < std::size(cases); ++k)
        for (const int r : rows)
            EXPECT_EQ(grid.Cell(r, int(k) * 5 + 1), TGridCell(QString(cases[k].Shown).toDouble()))
                << cases[k].Shown << " row " << r;

    QTemporaryDir tmp;
    list.ExportToCsv("/storage/Data/", tmp.path() + "/out.csv");
    list.ExportToExcelXml("/storage/Data/", tmp.path() + "/out.xml", true);
    list.ExportToExcel("/storage/Data/", tmp.path() + "/out.xls", true);
    // The csv reader returns each cell as text, the other two return numbers as numbers, so both
    // kinds are brought to a double. An exponent form reads back to the same value as the long
    // form.
    const auto cellValue = [](const QJsonArray &cells, int row, int column) {
        for (const auto &c : cells) {
            const QJsonArray a = c.toArray();
            if (a[0].toInt() == row && a[1].toInt() == column)
                return a[2].toString() == "n" ? a[3].toDouble() : a[3].toString().toDouble();
        }
        // NaN equals nothing, itself included, so a missing cell fails the comparison and cannot
        // pass for a zero.
        return std::nan("");
    };
    const struct TReader
    {
        const char *Module, *Script, *File;
    } readers[] = {{"csv", CsvScript, "/out.csv"}, {"xml.etree.ElementTree", XmlScript, "/out.xml"},
                   {"xlrd", XlrdScript, "/out.xls"}};
    for (const TReader &reader : readers) {
        SCOPED_TRACE(reader.Module);
        const auto sheets = Dump({reader.Module}, reader.Script, tmp.path() + reader.File);
        ASSERT_EQ(sheets.size(), 1u);
        for (size_t k = 0; k < std::size(cases); ++k)
            for (const int r : rows)
                EXPECT_EQ(cellValue(sheets[0].Cells, r, int(k) * 5 + 1), QString(cases[k].Shown).toDouble())
                    << cases[k].Shown << " row " << r;
    }
}
