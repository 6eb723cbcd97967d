// The handheld's batch files: text files of both formats and binary files of
// both versions, read field for field from files written here from the
// documented layout; cut and damaged copies never load as whole.
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchTypes.h"
#include "core/mobile/UnitMobileFile.h"
#include "platform/UnitCodePage.h"
#include "tests/common/MobileFileWriter.h"
#include "tests/core/TestFiles.h"

#include <QDir>
#include <functional>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MobileFileWriter;

namespace MobileFilesTest {

// Checks the import of handheld batch files into a TBatchList. Text cases go through a temporary
// file written by TTextFile, while binary cases are built by MobileFileWriter and mostly handed
// over in memory. Both halves rest on one rule: an import that succeeds replaces what the list
// held, and one that throws leaves it untouched, so several tests plant a batch named old or kept
// first. Text lengths are converted to millimetres on import, 150 microns becoming 0.15, whereas
// binary values come back unscaled.
struct TTextFile
{
    QTemporaryDir Dir;
    // Encodes the text as Windows-1252 and returns the full path. The name matters, because the
    // import takes the batch name from it. The file lasts only as long as Dir, which removes its
    // folder on destruction.
    QString Write(const QString &name, const QString &text)
    {
        const QString path = Dir.filePath(name);
        TestFiles::WriteFileBytes(path, ToWin1252(text));
        return path;
    }
};

TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    return EncodeDateTime(y, mo, d, h, mi, s, 0);
}

// Uses EXPECT because ASSERT works only in functions returning void. The reference points into the
// list, and a successful import replaces the batches, so call this again after each import instead
// of keeping the old reference.
const TBatchItem &Only(const TBatchList &list)
{
    EXPECT_EQ(list.Count(), 1);
    return *list[0];
}

} // namespace MobileFilesTest

using namespace MobileFilesTest;

TEST(MobileText, Format1HeaderCancelledRowAndName)
{
    TTextFile f;
    const QString path = f.Write("Deck A.txt", "Tessaly Mobile Batch\r\nUnits: um\r\nHigh Limit: 150\r\n"
                                               "High Limit Applied: Yes\r\n\r\n1\tL\t120\t*\r\n");
    TBatchList list;
    list.ImportMobileTextFile(path);
    const TBatchItem &b = Only(list);
    EXPECT_EQ(b.Name, "Deck A");
    EXPECT_EQ(b.BatchType, btCoating);
    EXPECT_EQ(b.BatchUnits, buMicrons);
    EXPECT_DOUBLE_EQ(b.HighLimit, 0.15);
    EXPECT_DOUBLE_EQ(b.GaugeHighLimit, 0.15);
    EXPECT_TRUE(b.HighLimitApplied);
    // The star in the last field cancels the row. It still takes up a place in Rows but is left
    // out of Readings.
    ASSERT_EQ(b.Rows, 1);
    EXPECT_TRUE(b.GetReadingType(0).Contains(rtCancelled));
    EXPECT_EQ(b.Readings, 0);
}

TEST(MobileText, Format1RowsOfEveryKind)
{
    TTextFile f;
    const QString path = f.Write("b.txt", "Tessaly Mobile Batch\nUnits: mil\nOffset: 1\nProbe Sub Types: Fe & NFe\n"
                                          "Measure Type: Counted Average\nCounted Average Count: 5\n"
                                          "Calibration Method: ZeroOffset\nProbe Serial: S-9\nProbe Type: F1\n"
                                          "ignored before the blank line\n\n"
                                          "1\tL\t25.5\n2009-03-04 10:20:30 Site A\n\n3\tR\t1,5\tx\n");
    TBatchList list;
    const TDateTime before = Now();
    list.ImportMobileTextFile(path);
    const TBatchItem &b = Only(list);
    EXPECT_EQ(b.BatchUnits, buMils);
    EXPECT_EQ(b.BatchResolution, UnitDefaultResolution(buMils));
    EXPECT_NEAR(b.Offset, 0.0254, 1e-12);
    EXPECT_EQ(b.GetProbeSideType(0), "Fe");
    EXPECT_EQ(b.GetProbeSideType(1), "NFe");
    EXPECT_EQ(b.MeasureType, 2);
    EXPECT_EQ(b.CountedAverageCount, 5);
    EXPECT_EQ(b.CalibrationMethod, 5);
    EXPECT_EQ(b.ProbeSerialNumber, "S-9");
    EXPECT_EQ(b.ProbeType, "F1");
    // The first blank line ends the header, so the unknown line before it makes no row. After it
    // come a reading, a date row, an empty row and another reading.
    ASSERT_EQ(b.Rows, 4);
    // 25.5 mils times 0.0254 is 0.6477. The header's offset, also 0.0254, is not added to the
    // stored value; it shows in the rtOffset flag.
    EXPECT_NEAR(b.GetReading(0), 0.6477, 1e-12);
    EXPECT_EQ(b.GetReadingSideTag(0), "L");
    EXPECT_EQ(b.GetReadingType(0), (TReadingTypeSet{rtReading, rtOffset}));
    // No date row comes before this reading and its line has no time, so its stamp is the clock at
    // import, which cannot lie before the moment noted ahead of the call.
    EXPECT_GE(b.GetTimeStamp(0), before);
    // A date row keeps its moment in the reading field, as a TDateTime, and its text as the tag.
    // The same moment becomes the batch's creation date.
    EXPECT_EQ(b.GetReadingType(1), TReadingTypeSet{rtDateTime});
    EXPECT_EQ(b.GetReadingTag(1), "Site A");
    EXPECT_DOUBLE_EQ(b.GetReading(1), At(2009, 3, 4, 10, 20, 30));
    EXPECT_DOUBLE_EQ(b.CreationDate, At(2009, 3, 4, 10, 20, 30));
    EXPECT_TRUE(b.GetReadingType(2).Empty()); // second blank line: an empty row
    // A decimal comma is read like a point. The x in the fourth field does not cancel the row, as
    // the count of two readings shows.
    EXPECT_NEAR(b.GetReading(3), 1.5 * 0.0254, 1e-12);
    EXPECT_EQ(b.Readings, 2);
}

TEST(MobileText, Format3ClimateSevenSections)
{
    QString text = "Tessaly Mobile Batch 3\r\nBatchType: climate\r\n";
    const char *units[7] = {"value", "celsius", "celsius", "celsius", "celsius", "fahrenheit", "celsius"};
    // A line holding a single dot separates sections, and each section brings its own units, blank
    // line and rows. Readings start at 10 plus the section's index, so a value that lands in the
    // wrong batch is noticed.
    for (int i = 0; i < 7; ++i) {
        if (i > 0)
            text += ".\r\n";
        text += QStringLiteral("Units: %1\r\n\r\n").arg(units[i]);
        // The exclamation mark tells a date row from a reading, which also starts with a time.
        text += "!2009-04-03 10:15:00 Site B\r\n";
        // Format 3 rows are laid out in columns, not split by tabs: the time left-aligned in 20
        // characters, the value right-aligned in 10, then a star if the row is cancelled.
        text += QStringLiteral("%1%2\r\n").arg("2009-04-03 10:15:00", -20).arg(QString::number(10 + i), 10);
        text += QStringLiteral("%1%2*\r\n").arg("2009-04-03 10:16:00", -20).arg(QString::number(20 + i), 10);
    }
    TTextFile f;
    TBatchList list;
    // This batch must be gone afterwards: the count below is 7, not 8.
    list.Add()->Name = "old";
    list.ImportMobileTextFile(f.Write("Climate.txt", text));
    ASSERT_EQ(list.Count(), 7);
    const char *names[7] = {"RH", "Ta", "Ts", "Td", "Delta T", "Tdb", "Twb"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TBatchItem &b = *list[i];
        EXPECT_EQ(b.Name, "Climate");
        EXPECT_EQ(b.Description, names[i]);
        EXPECT_TRUE(b.TimeStampedReadings);
        EXPECT_EQ(b.BatchType, i == 0 ? btClimatic : btClimaticTemperature);
        EXPECT_EQ(b.NoOffsetColumn, i == 4);
        ASSERT_EQ(b.Rows, 3);
        EXPECT_EQ(b.GetReadingTag(0), "Site B");
        // The cancelled row at 10:16 does not move the update date, which stays at 10:15.
        EXPECT_DOUBLE_EQ(b.UpdateDate, At(2009, 4, 3, 10, 15, 0));
        EXPECT_DOUBLE_EQ(b.GetTimeStamp(1), At(2009, 4, 3, 10, 15, 0));
        EXPECT_TRUE(b.GetReadingType(2).Contains(rtCancelled));
        EXPECT_EQ(b.Readings, 1);
    }
    EXPECT_EQ(list[0]->BatchMiscUnits, "%RH");
    EXPECT_EQ(list[0]->BatchMiscUnitsDesc, "Relative Humidity");
    EXPECT_DOUBLE_EQ(list[0]->GetReading(1), 10.0);
    EXPECT_DOUBLE_EQ(list[1]->GetReading(1), 11.0);
    // Section 5 is given in Fahrenheit, so its 15 becomes -17 * 5 / 9, about -9.44.
    EXPECT_NEAR(list[5]->GetReading(1), (15.0 - 32) * 5 / 9, 1e-12); // stored in ºC
}

TEST(MobileText, Format3CoatingAndProfile)
{
    // Outside climate files, three characters for the side stand between time and value, and the
    // time may be blank. With no Units line the 120 counts as microns and is stored as 0.12.
    const QString rows = "\r\n" + QStringLiteral("%1%2%3\r\n").arg("", 20).arg("L", -3).arg("120", 10);
    TTextFile f;
    // An unknown batch type is not an error: it falls back to code 3, the same as coating.
    for (const auto &[type, code] : {std::pair{"profile", 4}, std::pair{"coating", 3}, std::pair{"other", 3}}) {
        SCOPED_TRACE(type);
        TBatchList list;
        list.ImportMobileTextFile(
            f.Write("p.txt", QStringLiteral("Tessaly Mobile Batch 3\r\nBatchType: %1\r\n").arg(type) + rows));
        const TBatchItem &b = Only(list);
        EXPECT_EQ(b.BatchType, code);
        EXPECT_EQ(b.BatchUnits, buMicrons);
        EXPECT_NEAR(b.GetReading(0), 0.12, 1e-12);
        EXPECT_EQ(b.GetReadingSideTag(0), "L");
        EXPECT_EQ(b.Readings, 1);
    }
}

// What does not read is refused: the list is left as it was.
TEST(MobileText, BadFilesFailAndLeaveTheList)
{
    struct Case
    {
        const char *What;
        QString Text;
    };
    // Each text has a valid first line and fails further on, in a row, a header value or the
    // section count. A profile holds a single section, so the one after the dot is refused, and a
    // counted average of 2.5 fails because it is not a whole number.
    const Case cases[] = {
        {"number", "Tessaly Mobile Batch\n\n1\tL\tabc\n"},
        {"date", "Tessaly Mobile Batch\n\n2009-13-45 99:99:99\n"},
        {"counted average", "Tessaly Mobile Batch\nCounted Average Count: 2.5\n"},
        {"limit", "Tessaly Mobile Batch\nLow Limit: x\n"},
        {"too many sections", "Tessaly Mobile Batch 3\nBatchType: profile\n.\nUnits: um\n"},
        {"climate time", "Tessaly Mobile Batch 3\nBatchType: climate\n\nnot a time           12\n"},
    };
    TTextFile f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TBatchList list;
        list.Add()->Name = "kept";
        EXPECT_ANY_THROW(list.ImportMobileTextFile(f.Write("bad.txt", c.Text)));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0]->Name, "kept");
    }
}

// An unrecognised first line is not an error: the import returns without throwing and adds
// nothing, unlike a fault further down, which throws. The first sample has the right title but no
// line end, and the third only a leading blank too many.
TEST(MobileText, OtherFirstLinesGiveNoBatch)
{
    TTextFile f;
    for (const QString &text : {QString("Tessaly Mobile Batch"), QString("Tessaly Mobile Batch 2\n\n1\tL\t2\n"),
                                QString(" Tessaly Mobile Batch\n\n1\tL\t2\n"), QString()}) {
        TBatchList list;
        list.ImportMobileTextFile(f.Write("x.txt", text));
        EXPECT_EQ(list.Count(), 0) << text.toStdString();
    }
}

// A text batch holds at most 65 535 rows; one more fails clearly instead of
// writing past the rows.
// Each header value is read from its own place on its line: just after its
// label and one blank. Values whose first character matters show a read that
// starts a character late or early.
TEST(MobileText, EachHeaderValueIsReadFromItsOwnPlace)
{
    // Read tells whether the value arrived whole. Read one character late, FN2 would become N2 and
    // 15 would become 5. No Units line goes with the limits and the offset, so they count as
    // microns and 12 becomes 0.012.
    const struct
    {
        const char *Line;
        std::function<bool(const TBatchItem &)> Read;
    } cases[] = {
        {"Units: mil", [](const TBatchItem &b) { return b.BatchUnits == buMils; }},
        {"High Limit: 150", [](const TBatchItem &b) { return b.HighLimit == 0.15 && b.GaugeHighLimit == 0.15; }},
        {"Low Limit: 25", [](const TBatchItem &b) { return b.LowLimit == 0.025 && b.GaugeLowLimit == 0.025; }},
        {"High Limit Applied: Yes", [](const TBatchItem &b) { return b.HighLimitApplied; }},
        {"Low Limit Applied: Yes", [](const TBatchItem &b) { return b.LowLimitApplied; }},
        {"Probe Type: FN2", [](const TBatchItem &b) { return b.ProbeType == "FN2"; }},
        {"Probe Sub Types: Fe & NFe",
         [](const TBatchItem &b) { return b.GetProbeSideType(0) == "Fe" && b.GetProbeSideType(1) == "NFe"; }},
        {"Probe Serial: S-19", [](const TBatchItem &b) { return b.ProbeSerialNumber == "S-19"; }},
        {"Measure Type: Counted Average", [](const TBatchItem &b) { return b.MeasureType == 2; }},
        {"Counted Average Count: 15", [](const TBatchItem &b) { return b.CountedAverageCount == 15; }},
        {"Calibration Method: ZeroOffset", [](const TBatchItem &b) { return b.CalibrationMethod == 5; }},
        {"Offset: 12", [](const TBatchItem &b) { return std::abs(b.Offset - 0.012) < 1e-15; }},
    };
    TTextFile f;
    for (const auto &c : cases) {
        for (const char *format : {"Tessaly Mobile Batch", "Tessaly Mobile Batch 3"}) {
            SCOPED_TRACE(std::string(format) + ": " + c.Line);
            TBatchList list;
            // In format 3 the header line stands directly under the title, so BatchType may be
            // left out. A file that ends after the blank line still gives one batch.
            list.ImportMobileTextFile(
                f.Write("h.txt", QString::fromLatin1(format) + "\r\n" + QString::fromLatin1(c.Line) + "\r\n\r\n"));
            ASSERT_EQ(list.Count(), 1);
            EXPECT_TRUE(c.Read(*list[0]));
        }
    }
    // Format 3's batch kind, from the second line.
    TBatchList list;
    list.ImportMobileTextFile(f.Write("k.txt", "Tessaly Mobile Batch 3\r\nBatchType: profile\r\n\r\n"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->BatchType, 4);
}

TEST(MobileText, RowsPastTheCapacityFail)
{
    QString text = "Tessaly Mobile Batch\n\n";
    const QString row = "1\tL\t2\n";
    // Room for one row beyond the limit, so neither the loop nor the later append has to
    // reallocate.
    text.reserve(text.size() + row.size() * (MobileFile::TextRowCapacity + 1));
    for (int i = 0; i < MobileFile::TextRowCapacity; ++i)
        text += row;
    TTextFile f;
    TBatchList list;
    list.ImportMobileTextFile(f.Write("full.txt", text));
    EXPECT_EQ(Only(list).Rows, MobileFile::TextRowCapacity);
    text += row;
    // A fresh list, so that its count of zero shows that the rows read before the failure did not
    // come through as a shortened batch.
    TBatchList over;
    try {
        over.ImportMobileTextFile(f.Write("over.txt", text));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains("65535")) << e.what();
    }
    EXPECT_EQ(over.Count(), 0);
}

// Leading, trailing and doubled separators give no field, so an empty column does not hold its
// place and later fields move up. Blanks inside a field stay. The second call reuses the filled
// list to show that it is emptied first.
TEST(MobileText, SplitFieldsDropsEmptyFields)
{
    QStringList fields;
    TBatchList::SplitFields("\ta\t\tb c\t", u'\t', fields);
    EXPECT_EQ(fields, QStringList({"a", "b c"}));
    TBatchList::SplitFields("", u'\t', fields);
    EXPECT_TRUE(fields.isEmpty());
}

TEST(MobileBinary, Version1FieldForField)
{
    THeaderFields h;
    h.Side0 = "Fe";
    h.Side1 = "N";
    h.Calibration = 6;
    h.Measure = 1;
    h.Serial = "PRB-0001";
    h.ProbeType = "FN2";
    h.CountedAverage = 3;
    TLimits l{0.05, 0.2, true, false, 0.001};
    // The tag of row 2 ends in a blank and that of row 3 starts with a null byte; both are
    // dropped, leaving R and X. The explicit length 2 is needed because a C string would end at
    // the null.
    const QList<TRow> rows = {Reading(0.1, "L"), DateRow(At(2006, 11, 24, 21, 20, 0), "Deck"),
                              Reading(0.12, "R ", true), Reading(0.13, QByteArray("\0X", 2))};
    // Version bytes B and 2 share one layout, so both must give the same batch.
    for (char version : {'B', '2'}) {
        TBatchList list;
        list.ImportMobileStream(Version1(rows, l, h, 0, version), "Hull");
        const TBatchItem &b = Only(list);
        EXPECT_EQ(b.Name, "Hull");
        EXPECT_EQ(b.BatchType, 0);
        EXPECT_EQ(b.BatchUnits, 0);
        EXPECT_DOUBLE_EQ(b.LowLimit, 0.05);
        EXPECT_DOUBLE_EQ(b.GaugeLowLimit, 0.05);
        EXPECT_DOUBLE_EQ(b.HighLimit, 0.2);
        EXPECT_DOUBLE_EQ(b.GaugeHighLimit, 0.2);
        EXPECT_TRUE(b.LowLimitApplied);
        EXPECT_FALSE(b.HighLimitApplied);
        EXPECT_EQ(b.GetProbeSideType(0), "Fe");
        EXPECT_EQ(b.GetProbeSideType(1), "N");
        EXPECT_DOUBLE_EQ(b.Offset, 0.001);
        EXPECT_EQ(b.CalibrationMethod, 6);
        EXPECT_EQ(b.MeasureType, 1);
        EXPECT_EQ(b.ProbeSerialNumber, "PRB-0001");
        EXPECT_EQ(b.ProbeType, "FN2");
        EXPECT_EQ(b.CountedAverageCount, 3);
        ASSERT_EQ(b.Rows, 4);
        EXPECT_DOUBLE_EQ(b.GetReading(0), 0.1);
        EXPECT_EQ(b.GetReadingSideTag(0), "L");
        EXPECT_EQ(b.GetReadingType(0), (TReadingTypeSet{rtReading, rtOffset}));
        // A version 1 reading ahead of the date row has no time and stays at 0, where a text
        // import would take the clock.
        EXPECT_EQ(b.GetTimeStamp(0), 0);
        EXPECT_EQ(b.GetReadingType(1), TReadingTypeSet{rtDateTime});
        EXPECT_DOUBLE_EQ(b.GetReading(1), At(2006, 11, 24, 21, 20, 0));
        EXPECT_EQ(b.GetReadingTag(1), "Deck");
        EXPECT_TRUE(b.GetReadingType(2).Contains(rtCancelled));
        EXPECT_EQ(b.GetReadingSideTag(2), "R");
        EXPECT_EQ(b.GetReadingSideTag(3), "X");
        // Four rows, less the date row and the cancelled one.
        EXPECT_EQ(b.Readings, 2);
    }
}

TEST(MobileBinary, Version1RowFormat1ReadsElevenBytesARow)
{
    const QByteArray bytes = Version1({Reading(1), Reading(2), Reading(3)}, {}, {}, 1);
    // A header of 79 bytes and three rows of 11 make 112. The check on the last row matters most,
    // since a wrong row width moves each later row further off its place.
    ASSERT_EQ(bytes.size(), 79 + 33);
    TBatchList list;
    list.ImportMobileStream(bytes, "n");
    const TBatchItem &b = Only(list);
    ASSERT_EQ(b.Rows, 3);
    EXPECT_DOUBLE_EQ(b.GetReading(2), 3);
    EXPECT_EQ(b.GetReadingType(2), TReadingTypeSet{rtReading});
    EXPECT_EQ(b.Readings, 3);
}

TEST(MobileBinary, Version3ClimateFieldForField)
{
    std::array<TLimits, 7> limits;
    // The first four batches cover each pairing of the flags: both on, both off, low only, high
    // only. Batch 3, for example, gets limits 3 and 13 with only the high one applied.
    for (int i = 0; i < 7; ++i)
        limits[size_t(i)] = {double(i), double(10 + i), i % 2 == 0, i % 3 == 0, i == 2 ? 0.5 : 0};
    TRow r1;
    r1.Stamp = At(2010, 1, 2, 3, 4, 5);
    // One climate row carries seven values, and value i goes to batch i. All differ, so two that
    // changed places would be noticed.
    r1.Values = {50, 20, 15, 9.3, 5.7, 21, 17};
    r1.Side = "S1";
    TRow r2 = r1;
    r2.Cancelled = true;
    THeaderFields h;
    h.Serial = "CLIM";
    // The date row takes 32 bytes and each reading row 71, so a row's position depends on the
    // kinds of the rows before it. With the 247 bytes ahead of them the file has 421.
    const QByteArray bytes = Version3(2, {DateRow(At(2010, 1, 2, 0, 0, 0), "Tank 4"), r1, r2}, limits, h);
    ASSERT_EQ(bytes.size(), 247 + 32 + 71 * 2);
    TBatchList list;
    list.ImportMobileStream(bytes, "Tank");
    ASSERT_EQ(list.Count(), 7);
    const char *names[7] = {"RH", "Ta", "Ts", "Td", "Delta T", "Tdb", "Twb"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const TBatchItem &b = *list[i];
        EXPECT_EQ(b.Name, "Tank");
        EXPECT_EQ(b.Description, names[i]);
        EXPECT_DOUBLE_EQ(b.LowLimit, i);
        EXPECT_DOUBLE_EQ(b.HighLimit, 10 + i);
        EXPECT_EQ(b.LowLimitApplied, i % 2 == 0); // set up without touching the flags
        EXPECT_EQ(b.HighLimitApplied, i % 3 == 0);
        EXPECT_EQ(b.ProbeSerialNumber, "CLIM");
        EXPECT_TRUE(b.TimeStampedReadings);
        ASSERT_EQ(b.Rows, 3);
        EXPECT_EQ(b.GetReadingTag(0), "Tank 4");
        EXPECT_EQ(b.GetReadingType(0), TReadingTypeSet{rtDateTime});
        EXPECT_DOUBLE_EQ(b.GetReading(1), r1.Values[size_t(i)]);
        EXPECT_DOUBLE_EQ(b.GetTimeStamp(1), At(2010, 1, 2, 3, 4, 5));
        EXPECT_EQ(b.GetReadingSideTag(1), "S1");
        // Batch 2 is the one with a non-zero offset, 0.5, so its reading alone carries rtOffset.
        EXPECT_EQ(b.GetReadingType(1).Contains(rtOffset), i == 2);
        EXPECT_TRUE(b.GetReadingType(2).Contains(rtCancelled));
        EXPECT_EQ(b.Readings, 1);
    }
    EXPECT_EQ(list[0]->BatchType, btClimatic);
    EXPECT_EQ(list[4]->NoOffsetColumn, true);
    EXPECT_EQ(list[6]->BatchUnits, buCelsius);
}

// The kind codes in the file are not the batch types: 1 becomes type 4 and 0 becomes btCoating. An
// unknown kind has its own message, while a wrong or short signature gets the general one.
TEST(MobileBinary, Version3KindsAndHeaders)
{
    TRow r;
    // A coating or profile batch takes the first value; a 9 would show a read from one of the
    // other six places.
    r.Values = {0.1, 9, 9, 9, 9, 9, 9};
    TBatchList list;
    list.ImportMobileStream(Version3(1, {r}), "P");
    EXPECT_EQ(Only(list).BatchType, 4);
    EXPECT_DOUBLE_EQ(list[0]->GetReading(0), 0.1);
    list.ImportMobileStream(Version3(0, {r}), "C");
    EXPECT_EQ(Only(list).BatchType, btCoating);
    try {
        list.ImportMobileStream(Version3(5, {r}), "X");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Invalid Batch Type");
    }
    // Letters, case and version digit must all match. The 300 zero bytes make the TS4 sample
    // longer than a whole version 3 header of 247 bytes, so its length alone cannot explain the
    // refusal.
    const QByteArray bads[] = {QByteArray("XS3"), QByteArray("TS4") + QByteArray(300, '\0'), QByteArray("ts3"),
                               QByteArray("T")};
    for (const QByteArray &bad : bads) {
        try {
            list.ImportMobileStream(bad, "X");
            FAIL() << bad.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), "Unable to import");
        }
    }
    EXPECT_EQ(Only(list).Name, "C"); // failures left the list as it was
}

TEST(MobileBinary, DatesFromHundredNanosecondTicks)
{
    // Ticks count from the start of year 1. 633000000000000000 of them are 63,300,000,000 seconds,
    // or 732,638 days and 76,800 seconds, and those seconds are 21:20. One millisecond is 10,000
    // ticks, so the 9,999 added further down must vanish.
    EXPECT_DOUBLE_EQ(MobileFile::TicksToDateTime(633000000000000000LL), At(2006, 11, 24, 21, 20, 0));
    EXPECT_EQ(MobileFile::DateTimeToTicks(At(2006, 11, 24, 21, 20, 0)), 633000000000000000LL);
    // Whole milliseconds: the rest is dropped.
    EXPECT_DOUBLE_EQ(MobileFile::TicksToDateTime(633000000000009999LL), At(2006, 11, 24, 21, 20, 0));
}

// The reading count the handheld link lists comes from the header's last
// word, not from the row count.
TEST(MobileBinary, HeaderReadingCount)
{
    // Two rows against a header count of 1234, so the two numbers cannot be confused.
    const QByteArray bytes = Version1({Reading(1), Reading(2)}, {}, {}, 0, 'B', RealCount, 1234);
    EXPECT_EQ(MobileFile::HeaderReadingCount(bytes.left(13)), 1234);
    // The count ends with the thirteenth byte. A shorter header gives 0 instead of an exception,
    // so the caller cannot tell it from a true count of zero.
    EXPECT_EQ(MobileFile::HeaderReadingCount(bytes.left(12)), 0);
}

// A declared row count the bytes cannot back is refused before any row is
// allocated (a count of two thousand million would otherwise take tens of
// gigabytes); a negative one too.
TEST(MobileBinary, DeclaredRowsTheFileCannotHoldAreRefused)
{
    TRow r;
    // The size sum needs more than 32 bits: 0x10000000 rows of 32 bytes, the size of a date row,
    // come to 0x200000000, whose low 32 bits are zero. Four declared climate rows need at least
    // 128 bytes where 71 are present, while two would still fit by that measure.
    const struct
    {
        QByteArray Bytes;
        int Declared;
    } cases[] = {
        {Version1({Reading(1)}, {}, {}, 0, 'B', 0x7FFFFFFF), 0x7FFFFFFF},
        {Version1({Reading(1)}, {}, {}, 1, 'B', 2), 2},
        {Version1({}, {}, {}, 0, 'B', -1 - 0x7FFF), -1 - 0x7FFF},
        {Version3(2, {r}, {}, {}, 0x10000000), 0x10000000},
        {Version3(2, {r}, {}, {}, 4), 4},
        {Version3(0, {}, {}, {}, -5), -5},
    };
    for (const auto &c : cases) {
        TBatchList list;
        try {
            list.ImportMobileStream(c.Bytes, "x");
            FAIL() << c.Declared;
        } catch (const Exception &e) {
            // The message must quote the declared count, minus sign included.
            EXPECT_TRUE(e.Message().contains(QString::number(c.Declared))) << e.what();
        }
        EXPECT_EQ(list.Count(), 0);
    }
}

// The declared rows end the file: bytes after them are damage, never rows
// quietly left unread.
TEST(MobileBinary, BytesAfterTheDeclaredRowsAreDamage)
{
    TRow r;
    r.Values = {1, 2, 3, 4, 5, 6, 7};
    const QList<TRow> three = {Reading(1), DateRow(At(2009, 1, 1, 0, 0, 0), "D"), Reading(3)};
    const struct
    {
        const char *What;
        QByteArray Bytes;
        // Bytes left once the declared rows are read: 15 for a full version 1 reading, 11 for one
        // in row format 1, 71 for a version 3 reading. The error message must give this exact
        // number.
        qsizetype Left;
    } cases[] = {
        {"version 1, two of three rows declared", Version1(three, {}, {}, 0, 'B', 2), 15},
        {"version 1 readings only, one of two declared", Version1({Reading(1), Reading(2)}, {}, {}, 1, '2', 1), 11},
        {"version 1, one byte more", Version1(three) + QByteArray(1, '\0'), 1},
        {"version 3, one of two rows declared", Version3(2, {r, r}, {}, {}, 1), 71},
        {"version 3, none of one declared", Version3(0, {r}, {}, {}, 0), 71},
        {"version 3, a stray byte", Version3(1, {r}) + "x", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TBatchList list;
        list.Add()->Name = "kept";
        try {
            list.ImportMobileStream(c.Bytes, "x");
            ADD_FAILURE() << "loaded";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Handheld batch file is damaged: %1 bytes follow its declared rows")
                                       .arg(c.Left));
        }
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0]->Name, "kept");
    }
}

// Every cut copy fails; every damaged copy either fails or reads into a
// whole list - never a crash, never rows read past the bytes.
TEST(MobileBinary, CutAndDamagedCopies)
{
    TRow r;
    r.Values = {1, 2, 3, 4, 5, 6, 7};
    // One file for each row layout: version 1 with a date row among readings, version 1 with
    // readings only, and climate.
    const QByteArray files[] = {
        Version1({Reading(0.1, "L"), DateRow(At(2009, 1, 1, 0, 0, 0), "D"), Reading(0.2)}),
        Version1({Reading(1), Reading(2)}, {}, {}, 1),
        Version3(2, {r, DateRow(At(2009, 1, 1, 0, 0, 0), "D"), r}),
    };
    for (const QByteArray &file : files) {
        for (const TestFiles::TSpoiledCopy &copy : TestFiles::SpoiledCopies(file)) {
            TBatchList list;
            list.Add()->Name = "kept";
            // A copy shorter than its original must throw. One of full length may load, since a
            // changed byte can still leave a readable value.
            const bool cut = copy.Bytes.size() < file.size();
            try {
                list.ImportMobileStream(copy.Bytes, "x");
                ASSERT_FALSE(cut) << copy.What;
                // The number of batches is left open. What counts is that each bears the new name,
                // so the planted batch is gone and the old and new contents are not mixed.
                for (int i = 0; i < list.Count(); ++i)
                    EXPECT_EQ(list[i]->Name, "x") << copy.What;
            } catch (const Exception &) {
                ASSERT_EQ(list.Count(), 1) << copy.What;
                EXPECT_EQ(list[0]->Name, "kept") << copy.What;
            }
        }
    }
}

// The batch name is the file name without folder and extension. A path with no file behind it and
// a path to a folder both throw, and the batch loaded before them stays in the list.
TEST(MobileBinary, ImportMobileFileNamesTheBatchAfterTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Hold 3.tsm");
    TestFiles::WriteFileBytes(path, Version1({Reading(1)}));
    TBatchList list;
    list.ImportMobileFile(path);
    EXPECT_EQ(Only(list).Name, "Hold 3");
    EXPECT_ANY_THROW(list.ImportMobileFile(dir.filePath("missing.tsm")));
    EXPECT_ANY_THROW(list.ImportMobileFile(dir.path()));
    EXPECT_EQ(Only(list).Name, "Hold 3");
}
