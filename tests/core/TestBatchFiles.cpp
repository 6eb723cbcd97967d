// Batch files (".tsb", ".tsd") and tag files, byte for byte.
#include "core/xml/GmXml.h"
#include "core/xml/GmXmlWriter.h"
#include "core/text/UnitCommaText.h"
#include "core/text/UnitNumberText.h"
#include "tests/core/TestFiles.h"
#include "core/batch/UnitBatchFileText.h"
#include "core/batch/UnitBatchList.h"
#include "core/files/UnitFileList.h"
#include "platform/UnitCodePage.h"
#include "core/text/UnitUtilsNames.h"
#include "core/text/UnitUtilsText.h"
#include "core/pictures/UnitVostGraphic.h"
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string_view>

namespace TestBatchFilesImpl {

// Uses EXPECT because a gtest ASSERT can only stand in a function that returns void. A file that
// does not open marks the test as failed and gives empty bytes, so the caller's comparisons still
// run.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

using TestFiles::WriteFileBytes;

// The folder macro has to be a string literal, since it is joined with "/batch/" at compile time.
// Files under this path are shared by many tests and are only read; results go to the temporary
// folder.
QString Fixture(const char *name)
{
    return QStringLiteral(TESSALY_FIXTURES "/batch/") + QString::fromUtf8(name);
}

// A batch that uses every kind of row and every awkward text.
void FillSample(TBatchItem &b)
{
    b.Description = QString::fromUtf8("Deck & rail <aft> 'north'");
    b.Slot = -4;
    b.Readings = 4;
    b.Tagged = true;
    b.CreationDate = EncodeDateTime(2009, 3, 5, 7, 8, 9, 0);
    b.UpdateDate = EncodeDateTime(2031, 12, 31, 23, 59, 59, 0);
    b.ProbeSerialNumber = "P1";
    b.ProbeType = "F";
    b.ProbeSideType[0] = "Ferrous";
    b.ProbeSideType[1] = "Non-ferrous";
    b.MeasureType = 2;
    b.BatchType = 3;
    b.HighLimit = 0.15;
    // The limits cover the number forms of the file: 1e15 is written as 1E15 and 1.5e-7 as 1.5E-7,
    // while -40000.5 stays plain. SingleBatchRoundTripIsByteExact checks these texts, so a change
    // here must be made there too.
    b.Nominal = 1e15;
    b.LowLimit = 1.5e-7;
    b.GaugeHighLimit = -40000.5;
    b.GaugeLowLimit = 0.0001;
    b.HighLimitApplied = true;
    b.LowLimitApplied = true;
    b.Note = QString::fromUtf8("µm, ºC, m², € and \"quotes\"\r\nsecond line");
    b.GaugeSerialNumber = "G-1";
    b.BatchResolution = 2;
    b.BatchUnits = 2;
    b.BatchMiscUnits = "u";
    b.BatchMiscUnitsDesc = "units";
    b.CalibrationMethod = 9;
    b.GaugeOffset = -0.001;
    b.Offset = 0.002;
    b.GaugeTypeID = "VOSTREL_ASPEN";
    b.CountedAverageCount = 5;
    b.TimeStampedReadings = true;
    b.Sequence = "Q";
    b.Tag = "T&T";
    b.NoOffsetColumn = true;
    b.Tags.Add("Site", "North");
    b.Tags.Add("Coat", "2nd <primer> & 'seal'");
    // Eight rows whose order is repeated in the expected lists of SingleBatchRoundTripIsByteExact.
    // The texts hold doubled quotes, a comma inside an item, spaces at either end and a letter
    // outside ASCII, each of which could break a list that is split at commas or trimmed.
    const struct
    {
        TReadingTypeSet type;
        double value;
        const char *tag;
        const char *side;
    } rows[] = {
        {TReadingTypeSet{rtDateTime}, EncodeDateTime(2009, 3, 5, 7, 0, 0, 0), "Morning", ""},
        {TReadingTypeSet{rtReading}, 0.1025, "a \"quoted\", tag", "A"},
        {TReadingTypeSet{rtReading, rtOffset}, 1.5e-7, "", "µ"},
        {TReadingTypeSet{rtReading, rtCancelled}, 0.5, "3", "A"},
        {TReadingTypeSet{rtSpacer}, 0, "", "AV"},
        {TReadingTypeSet{}, 0, "", ""},
        {TReadingTypeSet{rtReading, rtOverRange}, 12345678.875, " lead", "trail "},
        {TReadingTypeSet::FromBits(0x8001), -0.25, ",", "\"\""},
    };
    // The rows have to exist before the setters below address them by index.
    b.SetRowCount(int(std::size(rows)));
    for (int i = 0; i < b.Rows; ++i) {
        b.SetReadingType(i, rows[i].type);
        b.SetReading(i, rows[i].value);
        b.SetReadingTag(i, QString::fromUtf8(rows[i].tag));
        b.SetReadingSideTag(i, QString::fromUtf8(rows[i].side));
        // The row index serves as the seconds, so every row has its own time stamp and a shifted
        // or swapped list shows up: row 0 has 07:08:00 and row 7 has 07:08:07.
        b.SetTimeStamp(i, EncodeDateTime(2009, 3, 5, 7, 8, i, 0));
    }
}

// Compares the stored fields one by one, which also catches a value that is lost on the load and
// would be missing from a second save. Name, Folder and Picture are left out: the first two follow
// from where a batch was loaded, and the picture may be dropped by a list file on purpose. Tests
// that care about those check them on their own.
void ExpectSameBatch(const TBatchItem &a, const TBatchItem &b)
{
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.Slot, b.Slot);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.Readings, b.Readings);
    EXPECT_EQ(a.Tagged, b.Tagged);
    EXPECT_EQ(a.CreationDate, b.CreationDate);
    EXPECT_EQ(a.UpdateDate, b.UpdateDate);
    EXPECT_EQ(a.ProbeSerialNumber, b.ProbeSerialNumber);
    EXPECT_EQ(a.ProbeType, b.ProbeType);
    EXPECT_EQ(a.ProbeSideType[0], b.ProbeSideType[0]);
    EXPECT_EQ(a.ProbeSideType[1], b.ProbeSideType[1]);
    EXPECT_EQ(a.MeasureType, b.MeasureType);
    EXPECT_EQ(a.BatchType, b.BatchType);
    EXPECT_EQ(a.HighLimit, b.HighLimit);
    EXPECT_EQ(a.Nominal, b.Nominal);
    EXPECT_EQ(a.LowLimit, b.LowLimit);
    EXPECT_EQ(a.GaugeHighLimit, b.GaugeHighLimit);
    EXPECT_EQ(a.GaugeLowLimit, b.GaugeLowLimit);
    EXPECT_EQ(a.HighLimitApplied, b.HighLimitApplied);
    EXPECT_EQ(a.NominalApplied, b.NominalApplied);
    EXPECT_EQ(a.LowLimitApplied, b.LowLimitApplied);
    EXPECT_EQ(a.Note, b.Note);
    EXPECT_EQ(a.GaugeSerialNumber, b.GaugeSerialNumber);
    EXPECT_EQ(a.BatchResolution, b.BatchResolution);
    EXPECT_EQ(a.BatchUnits, b.BatchUnits);
    EXPECT_EQ(a.BatchMiscUnits, b.BatchMiscUnits);
    EXPECT_EQ(a.BatchMiscUnitsDesc, b.BatchMiscUnitsDesc);
    EXPECT_EQ(a.CalibrationMethod, b.CalibrationMethod);
    EXPECT_EQ(a.GaugeOffset, b.GaugeOffset);
    EXPECT_EQ(a.Offset, b.Offset);
    EXPECT_EQ(a.GaugeTypeID, b.GaugeTypeID);
    EXPECT_EQ(a.CountedAverageCount, b.CountedAverageCount);
    EXPECT_EQ(a.TimeStampedReadings, b.TimeStampedReadings);
    EXPECT_EQ(a.Sequence, b.Sequence);
    EXPECT_EQ(a.Tag, b.Tag);
    EXPECT_EQ(a.NoOffsetColumn, b.NoOffsetColumn);
    // Fatal, because the loop below indexes both lists up to the count of the first. An ASSERT
    // only leaves this function; the calling test goes on.
    ASSERT_EQ(a.Tags.Count(), b.Tags.Count());
    for (int i = 0; i < a.Tags.Count(); ++i) {
        EXPECT_EQ(a.Tags.GetItem(i)->Tag, b.Tags.GetItem(i)->Tag);
        EXPECT_EQ(a.Tags.GetItem(i)->Value, b.Tags.GetItem(i)->Value);
    }
    ASSERT_EQ(a.Rows, b.Rows);
    for (int i = 0; i < a.Rows; ++i) {
        EXPECT_EQ(a.GetReadingType(i), b.GetReadingType(i)) << i;
        EXPECT_EQ(a.GetReadingTag(i), b.GetReadingTag(i)) << i;
        EXPECT_EQ(a.GetReadingSideTag(i), b.GetReadingSideTag(i)) << i;
        EXPECT_EQ(a.GetTimeStamp(i), b.GetTimeStamp(i)) << i;
        // The file holds an empty value for a row that is neither a reading nor a date, so a
        // number set on such a row has no counterpart after a load and is not compared.
        const TReadingTypeSet t = a.GetReadingType(i);
        if (t.Contains(rtReading) || t.Contains(rtDateTime)) {
            EXPECT_EQ(a.GetDataValue(i), b.GetDataValue(i)) << i;
        }
    }
}

// Each test gets a temporary folder of its own, removed with everything in it when the test object
// is destroyed. That is why tests can reuse short names such as "bad.tsb" and overwrite them
// inside loops.
class BatchFiles : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const char *name) const { return FDir.filePath(QString::fromUtf8(name)); }
};

// Checks the writing of dates, then the parsing of single texts against a table, then the reader
// for whole lists against the parser for single ones, and last the splitting of file names.
TEST(BatchFileText, DateTimes)
{
    EXPECT_EQ(FormatBatchDateTime(EncodeDateTime(2009, 3, 5, 7, 8, 9, 0)), "2009-03-05 07:08:09");
    // Day 0 of a TDateTime is 1899-12-30, so a date that was not set is still written as a
    // complete text.
    EXPECT_EQ(FormatBatchDateTime(0), "1899-12-30 00:00:00");
    // The time goes to the millisecond first, then the seconds are cut.
    EXPECT_EQ(FormatBatchDateTime(EncodeDateTime(2009, 3, 5, 7, 8, 9, 999)), "2009-03-05 07:08:09");
    // A day has 86400000 ms, so this adds 0.4 ms. The 9.9994 seconds become 9.999 at the
    // millisecond and are then cut to 9; rounding straight to seconds would give 10.
    EXPECT_EQ(FormatBatchDateTime(EncodeDateTime(2009, 3, 5, 7, 8, 9, 999) + 0.4 / 86400000.0), "2009-03-05 07:08:09");

    struct Case { const char *text; bool ok; TDateTime value; };
    const Case cases[] = {
        {"2009-03-05 07:08:09", true, EncodeDateTime(2009, 3, 5, 7, 8, 9, 0)},
        {"2009/03/05T07.08.09", true, EncodeDateTime(2009, 3, 5, 7, 8, 9, 0)}, // separators not examined
        {"2009-03-05 07:08:09.5", true, EncodeDateTime(2009, 3, 5, 7, 8, 9, 0)},
        {"2009-02-30 07:08:09", false, 0},
        {"2009-03-05 24:00:00", false, 0},
        {"2009-03-05", false, 0},
        {"2009-03-05 07:08:x9", false, 0},
        {"", false, 0},
        {"abcd-ef-gh ij:kl:mn", false, 0},
    };
    for (const Case &c : cases) {
        // Starts at -1, which no row of the table expects, so a parser that returns true without
        // setting the value is caught.
        TDateTime v = -1;
        EXPECT_EQ(TryParseBatchDateTime(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // The list reader keeps the last day: any text after any other reads as
    // it would alone.
    const char *more[] = {"2009-03-05 23:59:59", "2009-02-30 00:00:00", "1899-12-29 06:00:00",
                          "1899-12-29 18:00:01", "2009-03-05 07:08:60", "2009-03-05\xb5" "07:08:09"};
    std::vector<QByteArray> texts;
    for (const Case &c : cases)
        texts.emplace_back(c.text);
    for (const char *text : more)
        texts.emplace_back(text);
    // The 9 texts of the table and the 6 more give 15 x 15 = 225 ordered pairs. Each pair has a
    // new reader, so anything remembered at the second text comes from the first one alone, also
    // when the first was not a valid date.
    for (const QByteArray &first : texts)
        for (const QByteArray &then : texts) {
            TFixedBatchDateReader reader;
            TDateTime v = -1, alone = -1;
            int result = 0, aloneResult = 0;
            reader.Read(first.constData(), first.size(), v, result);
            const QString chars = FromWin1252(then);
            const bool handled = reader.Read(then.constData(), then.size(), v, result);
            // Both must agree on whether they take the text at all. The result code is compared
            // only if they do, and the moment only for a result above 0, since otherwise there is
            // no date to compare.
            ASSERT_EQ(handled, TryParseFixedBatchDateTime(chars.utf16(), chars.size(), alone, aloneResult))
                << first.constData() << " then " << then.constData();
            if (handled) {
                EXPECT_EQ(result, aloneResult) << first.constData() << " then " << then.constData();
                if (result > 0) {
                    EXPECT_EQ(v, alone) << first.constData() << " then " << then.constData();
                }
            }
        }
    // Only the last extension is cut, so "a.b.tsd" gives "a.b". The folder keeps its trailing
    // slash, and a bare file name has an empty folder.
    EXPECT_EQ(BatchFileNameNoExt("/data/Site A/Batch 1.tsb"), "Batch 1");
    EXPECT_EQ(BatchFileNameNoExt("a.b.tsd"), "a.b");
    EXPECT_EQ(BatchFileFolder("/data/Site A/Batch 1.tsb"), "/data/Site A/");
    EXPECT_EQ(BatchFileFolder("Batch 1.tsb"), "");
}

// The batch files' own quick date texts agree with the program-wide helpers.
TEST(BatchFileText, AgreesWithTheGeneralHelpers)
{
    // Moments close to a change of second or day: 0.999999 of a day is 86399.9136 seconds, so
    // 40000.999999 has to stay at 23:59:59 of its day. The negative ones cover days before
    // 1899-12-30.
    const TDateTime moments[] = {0, 1.5, -1.25, 40000.999999, EncodeDateTime(2009, 3, 5, 7, 8, 9, 999),
                                 EncodeDateTime(1999, 12, 31, 23, 59, 59, 500), 2958465.5};
    for (TDateTime t : moments) {
        const QString text = FormatBatchDateTime(t);
        EXPECT_EQ(text, FormatXmlDateTime(t)) << t;
        TDateTime back = 0;
        ASSERT_TRUE(TryParseBatchDateTime(text, back));
        EXPECT_EQ(back, ParseXmlDateTime(text)) << t;
    }
    // Moments over the whole calendar, before 1899 (negative) and after.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> anyMoment(-693593.0, 2958465.99999999);
    for (int i = 0; i < 20000; ++i) {
        const TDateTime t = anyMoment(rng);
        // Fatal, so a general disagreement stops at the first of the 20000 moments instead of
        // reporting each one.
        ASSERT_EQ(FormatBatchDateTime(t), FormatXmlDateTime(t)) << t;
    }
    // The last path has its dot in the folder and none in the name, so a search for the last dot
    // that runs past the slash would cut the name away.
    for (const char *path : {"/data/Site A/Batch 1.tsb", "a.b.tsd", "noext", "/dir.x/name"})
        EXPECT_EQ(BatchFileNameNoExt(QString::fromUtf8(path)), ExtractFileNameNoExt(QString::fromUtf8(path))) << path;
}

// Saves, loads and saves again. The fields are compared after the load and the bytes after the
// second save, so a loss in a field that ExpectSameBatch leaves out can still show. The literal
// texts at the end fix the format itself, because a reader and a writer that changed together
// would pass the round trip.
TEST_F(BatchFiles, SingleBatchRoundTripIsByteExact)
{
    TBatchItem sample;
    FillSample(sample);
    sample.SaveToFile(Path("first.tsb"));
    const QByteArray first = ReadBytes(Path("first.tsb"));

    TBatchItem loaded;
    loaded.LoadFromFile(Path("first.tsb"));
    // Name and folder come from the path of the file, not from its content.
    EXPECT_EQ(loaded.Name, "first");
    EXPECT_EQ(loaded.Folder, FDir.path() + "/");
    ExpectSameBatch(sample, loaded);
    // A load leaves the statistics marked as stale, to be worked out from the new rows.
    EXPECT_TRUE(loaded.StatisticsOutOfDate());

    loaded.SaveToFile(Path("second.tsb"));
    EXPECT_EQ(ReadBytes(Path("second.tsb")), first);

    // The bytes are Windows-1252 with CR LF line ends, as on Windows.
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Batch>\r\n  <Description>"));
    // The euro sign is byte 0x80, which is Windows-1252 even though the heading names ISO-8859-1.
    // Quotes and the line break stay as they are inside element text. The literal is split after
    // \xBA because C is a hex digit and would be taken into the escape.
    EXPECT_TRUE(first.contains("<Note>\xB5m, \xBA" "C, m\xB2, \x80 and \"quotes\"\r\nsecond line</Note>"));
    // The apostrophe is written as "&pos;", not as the "&apos;" of XML. Files depend on this
    // spelling, and the reader turns it back into an apostrophe.
    EXPECT_TRUE(first.contains("<Description>Deck &amp; rail &lt;aft&gt; &pos;north&pos;</Description>"));
    EXPECT_TRUE(first.contains("<Nominal>1E15</Nominal>"));
    EXPECT_TRUE(first.contains("<LowLimit>1.5E-7</LowLimit>"));
    EXPECT_TRUE(first.contains("<GaugeHighLimit>-40000.5</GaugeHighLimit>"));
    // Every item is quoted, a quote inside an item is doubled and an empty text becomes a pair of
    // quotes, so the position in the list always gives the row.
    EXPECT_TRUE(first.contains("<DataReadingTag>\"Morning\", \"a \"\"quoted\"\", tag\", \"\", \"3\", \"\", \"\", "
                               "\" lead\", \",\"</DataReadingTag>"));
    // The kinds are written as the decimal value of their bits: reading 1, cancelled 4, over range
    // 8, offset 32, date 64, spacer 1024. A cancelled reading is 1 + 4 = 5 and one with an offset
    // 1 + 32 = 33. The last row, 0x8001, is 32769: a bit that no named kind in these rows uses is
    // kept as well.
    EXPECT_TRUE(first.contains("<DataReadingType>\"64\", \"1\", \"33\", \"5\", \"1024\", \"0\", \"9\", \"32769\"</DataReadingType>"));
    // The spacer and the row without a kind have empty items here, although their value was set to
    // 0. The value of row 0 is written as a date because of its kind.
    EXPECT_TRUE(first.contains("<DataValue>\"2009-03-05 07:00:00\", \"0.1025\", \"1.5E-7\", \"0.5\", \"\", \"\", "
                               "\"12345678.875\", \"-0.25\"</DataValue>"));
    EXPECT_TRUE(first.contains("<DataReadingTimeStamp>\"2009-03-05 07:08:00\", \"2009-03-05 07:08:01\","));
    EXPECT_TRUE(first.endsWith("</Batch>\r\n"));
}

// Uses a batch with nothing set, which shows that each element is written even when its value is
// empty or zero.
TEST_F(BatchFiles, ElementOrder)
{
    TBatchItem b;
    b.SaveToFile(Path("empty.tsb"));
    const QString text = FromWin1252(ReadBytes(Path("empty.tsb")));
    const char *order[] = {"Description", "Slot", "Rows", "Readings", "Tagged", "CreationDate", "UpdateDate",
                           "ProbeSerialNumber", "ProbeType", "MeasureType", "BatchType", "HighLimit", "Nominal",
                           "LowLimit", "GaugeHighLimit", "GaugeLowLimit", "HighLimitApplied", "NominalApplied",
                           "LowLimitApplied", "Note", "GaugeSerialNumber", "BatchUnits", "BatchResolution",
                           "BatchMiscUnits", "BatchMiscUnitsDesc", "CalibrationMethod", "GaugeOffset", "Offset",
                           "GaugeTypeID", "CountedAverageCount", "TimeStampedReadings", "Sequence", "Tag",
                           "NoOffsetColumn", "VostGraphic", "ProbeSide0Type", "ProbeSide1Type",
                           "DataReadingTimeStamp", "DataReadingTag", "DataReadingSideTag", "DataReadingType",
                           "DataValue", "Tags"};
    // Moves forward from name to name, so every element has to come at or after the place of the
    // one before. The line break and two spaces in the pattern match only direct children of the
    // batch element.
    qsizetype at = 0;
    for (const char *name : order) {
        const qsizetype next = text.indexOf(QStringLiteral("\r\n  <%1>").arg(QString::fromUtf8(name)), at);
        // The same as next >= at. The first name that is not found gives -1 and fails.
        EXPECT_GT(next, at - 1) << name;
        at = next;
    }
    // No rows: five empty lists, read back as no rows.
    for (const char *list : {"DataReadingTimeStamp", "DataReadingTag", "DataReadingSideTag", "DataReadingType", "DataValue"})
        EXPECT_TRUE(text.contains(QStringLiteral("<%1></%1>").arg(QString::fromUtf8(list)))) << list;
    EXPECT_TRUE(text.contains("<CreationDate>1899-12-30 00:00:00</CreationDate>"));
    TBatchItem back;
    back.LoadFromFile(Path("empty.tsb"));
    EXPECT_EQ(back.Rows, 0);
}

// The file was not produced by the writer, so an error that reader and writer share cannot hide
// here as it could in a round trip. The expected values follow the fixture, and
// DamagedFilesFailAndChangeNothing replaces pieces of the same file, so an edit to the fixture
// touches both tests.
TEST_F(BatchFiles, HandWrittenSingleBatchReadsFieldForField)
{
    TBatchItem b;
    b.LoadFromFile(Fixture("Deck 4.tsb"));
    EXPECT_EQ(b.Name, "Deck 4");
    EXPECT_EQ(b.Folder, QStringLiteral(TESSALY_FIXTURES "/batch/"));
    EXPECT_EQ(b.Description, "Deck & rail");
    EXPECT_EQ(b.Slot, 3);
    EXPECT_EQ(b.Rows, 6);
    EXPECT_EQ(b.Readings, 3);
    EXPECT_TRUE(b.Tagged);
    EXPECT_EQ(b.CreationDate, EncodeDateTime(2009, 3, 5, 7, 8, 9, 0));
    EXPECT_EQ(b.UpdateDate, EncodeDateTime(2009, 3, 6, 17, 45, 0, 0));
    EXPECT_EQ(b.ProbeSerialNumber, "P12345");
    EXPECT_EQ(b.ProbeType, "F1");
    EXPECT_EQ(b.MeasureType, 0);
    EXPECT_EQ(b.BatchType, 3);
    EXPECT_EQ(b.HighLimit, 0.15);
    EXPECT_EQ(b.Nominal, 0.1);
    EXPECT_EQ(b.LowLimit, 0.075);
    EXPECT_EQ(b.GaugeHighLimit, 0.2);
    EXPECT_EQ(b.GaugeLowLimit, 0.05);
    EXPECT_TRUE(b.HighLimitApplied);
    EXPECT_FALSE(b.NominalApplied);
    EXPECT_TRUE(b.LowLimitApplied);
    EXPECT_EQ(b.Note, QString::fromUtf8("Inspector's note: 25 µm min, 3 m²"));
    EXPECT_EQ(b.GaugeSerialNumber, QString::fromUtf8("G-998 €"));
    EXPECT_EQ(b.BatchUnits, 0);
    EXPECT_EQ(b.BatchResolution, 1);
    EXPECT_EQ(b.CalibrationMethod, 2);
    EXPECT_EQ(b.GaugeOffset, -0.001);
    EXPECT_EQ(b.Offset, 0.002);
    EXPECT_EQ(b.GaugeTypeID, "VOSTREL_ASPEN");
    EXPECT_TRUE(b.TimeStampedReadings);
    EXPECT_EQ(b.Tag, QString::fromUtf8("Zone 4 at 20ºC"));
    EXPECT_FALSE(b.NoOffsetColumn);
    EXPECT_EQ(b.ProbeSideType[0], "Ferrous");
    EXPECT_EQ(b.GetProbeSubTypes(), "Ferrous");
    ASSERT_EQ(b.Tags.Count(), 2);
    EXPECT_EQ(b.Tags.GetItem(1)->Value, "2nd <primer>");

    EXPECT_EQ(b.GetReadingType(0), TReadingTypeSet{rtDateTime});
    EXPECT_EQ(b.GetDataValue(0), EncodeDateTime(2009, 3, 5, 7, 0, 0, 0));
    EXPECT_EQ(b.GetReadingTag(0), "Morning");
    EXPECT_EQ(b.GetReading(1), 0.1025);
    EXPECT_EQ(b.GetReadingSideTag(1), "A");
    EXPECT_EQ(b.GetTimeStamp(1), EncodeDateTime(2009, 3, 5, 7, 8, 9, 0));
    EXPECT_EQ(b.GetReadingType(2), (TReadingTypeSet{rtReading, rtOffset}));
    EXPECT_EQ(b.GetReadingType(3), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_EQ(b.GetReadingType(4), TReadingTypeSet{rtSpacer});
    EXPECT_EQ(b.GetReadingSideTag(4), "AV");
    EXPECT_EQ(b.GetReadingTag(5), "say \"hi\", ok");
    EXPECT_EQ(b.GetReadingSideTag(5), QString::fromUtf8("µ"));
    EXPECT_EQ(b.GetReading(5), 1.5e-7);
    // The file gives this row kind 3, the reading bit plus 2, and the letter for it is "E".
    EXPECT_EQ(b.GetReadingTypeLetters(5), "E");
    // Statistics from the file's rows: 0.1025, 0.0987 and 1.5E-7 count.
    EXPECT_EQ(b.GetCount(), 3);
    // Counts rows from one: the last reading is at index 5, which is row 6. The cancelled 0.5 at
    // index 3 is not among the three that count above.
    EXPECT_EQ(b.GetLastReadingRow(), 6);
}

TEST_F(BatchFiles, HandWrittenMultiBatchFileReadsFieldForField)
{
    TBatchList list;
    list.LoadFromFile(Fixture("Site A.tsd"));
    ASSERT_EQ(list.Count(), 3);
    const TBatchItem &b1 = *list[0];
    const TBatchItem &b2 = *list[1];
    const TBatchItem &b3 = *list[2];
    // Batches inside a list file get no name or folder from the path, unlike the batch of a single
    // file.
    EXPECT_TRUE(b1.Name.isEmpty() && b1.Folder.isEmpty());
    EXPECT_EQ(b1.Rows, 2);
    EXPECT_EQ(b1.GetReading(1), 0.0315);
    EXPECT_EQ(b1.UpdateDate, EncodeDateTime(2021, 11, 2, 9, 20, 30, 0));
    ASSERT_EQ(b1.Tags.Count(), 1);
    EXPECT_EQ(b1.Tags.GetItem(0)->Value, "South");
    EXPECT_EQ(b2.Rows, 0);
    EXPECT_EQ(b2.BatchType, 12);
    EXPECT_EQ(b2.BatchUnits, buFahrenheit);
    EXPECT_TRUE(b2.NoOffsetColumn);
    EXPECT_EQ(b2.Description, "Steel temperature");
    EXPECT_EQ(b3.BatchMiscUnitsDesc, "Seconds");
    EXPECT_EQ(b3.GetUnitsCaption(), "Seconds (sec)");
    EXPECT_EQ(b3.HighLimit, 1e15);
    EXPECT_EQ(b3.Nominal, 1.5e-5);
    EXPECT_EQ(b3.LowLimit, -40000.5);
    EXPECT_EQ(b3.MeasureType, 2);
    EXPECT_EQ(b3.CountedAverageCount, 5);
    EXPECT_EQ(b3.GetReadingType(1), (TReadingTypeSet{rtReading, rtOverRange}));
    EXPECT_EQ(b3.GetCount(), 2);
    EXPECT_EQ(b3.GetCountOverRange(), 1);
    // The mean is computed, so it is compared within a few units of the last place. The values
    // above come straight from their texts and have to match exactly.
    EXPECT_DOUBLE_EQ(b3.GetMean(), 12.625);
}

TEST_F(BatchFiles, MultiBatchRoundTripAndPictureOnlyInFirstBatch)
{
    TBatchList list;
    FillSample(*list.Add());
    // This description occurs once in the file and serves below as the mark for where the second
    // batch begins.
    list.Add()->Description = "second";
    FillSample(*list.Add());
    // Cuts the third batch from 8 rows to 3, so it differs from the first and the rows given up
    // must not reach the file.
    list[2]->SetRowCount(3);
    list.SaveToFile(Path("a.tsd"), false);
    const QByteArray first = ReadBytes(Path("a.tsd"));
    // The picture element is written even though no batch here has a picture, so its count tells
    // which batches may carry one: the first alone with false, all three with true further down.
    EXPECT_EQ(first.count("<VostGraphic>"), 1);
    EXPECT_LT(first.indexOf("<VostGraphic>"), first.indexOf("<Description>second</Description>"));
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Batches>\r\n  <Batch>\r\n    <Description>"));

    TBatchList back;
    back.LoadFromFile(Path("a.tsd"));
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i)
        ExpectSameBatch(*list[i], *back[i]);
    back.SaveToFile(Path("b.tsd"), false);
    EXPECT_EQ(ReadBytes(Path("b.tsd")), first);

    list.SaveToFile(Path("every.tsd"), true);
    EXPECT_EQ(ReadBytes(Path("every.tsd")).count("<VostGraphic>"), 3);
}

// The hand-written files hold exactly what the writer writes: load and save
// reproduce them byte for byte (an empty picture included).
TEST_F(BatchFiles, HandWrittenFilesWriteBackByteForByte)
{
    TBatchItem b;
    b.LoadFromFile(Fixture("Deck 4.tsb"));
    b.SaveToFile(Path("Deck 4.tsb"));
    // Both files have the same name but lie in different folders; the fixture itself is not
    // written to.
    EXPECT_EQ(ReadBytes(Path("Deck 4.tsb")), ReadBytes(Fixture("Deck 4.tsb")));

    TBatchList list;
    list.LoadFromFile(Fixture("Site A.tsd"));
    list.SaveToFile(Path("Site A.tsd"), false);
    EXPECT_EQ(ReadBytes(Path("Site A.tsd")), ReadBytes(Fixture("Site A.tsd")));

    // Escapes, doubled quotes and Windows-1252 bytes in texts and row lists.
    TBatchList escaped;
    escaped.LoadFromFile(Fixture("Site B.tsd"));
    ASSERT_EQ(escaped.Count(), 3);
    // The decoded texts are checked before the bytes. Equal bytes alone could also come from a
    // reader and a writer that both left the escapes untouched.
    EXPECT_EQ(escaped[0]->Description, QStringLiteral(u"Hull & deck <aft> 'north'"));
    EXPECT_EQ(escaped[0]->GetReadingTag(1), QStringLiteral(u"'q' <x> \"y\", 25 \u00B5m \u20AC"));
    EXPECT_EQ(escaped[0]->GetReadingSideTag(0), QStringLiteral(u"m\u00B2"));
    escaped.SaveToFile(Path("Site B.tsd"), false);
    EXPECT_EQ(ReadBytes(Path("Site B.tsd")), ReadBytes(Fixture("Site B.tsd")));
}

// Builds a picture text in the form the picture class loads and saves: one byte for the kind, then
// a complete BMP file. The image is 3 wide and 2 high, red with one blue pixel off the centre
// line, so it is not the same when mirrored or turned.
QByteArray SmallBitmapText()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(1, 1, qRgb(0, 0, 255));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return QByteArray(1, char(TVostGraphic::KindBitmap)) + bmp;
}

TEST_F(BatchFiles, PictureTravelsWithTheFirstBatch)
{
    const QByteArray text = SmallBitmapText();
    TBatchList list;
    for (int i = 0; i < 3; ++i)
        FillSample(*list.Add());
    list[0]->Picture->LoadFromText(text);
    // The second batch has a picture too, so the single element counted below shows that the
    // writer left it out, not that there was none to write.
    list[1]->Picture->LoadFromText(text);
    list.SaveToFile(Path("p.tsd"), false);
    const QByteArray bytes = ReadBytes(Path("p.tsd"));
    EXPECT_EQ(bytes.count("<VostGraphic>"), 1);

    TBatchList back;
    back.LoadFromFile(Path("p.tsd"));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[0]->Picture->SaveToText(), text);
    EXPECT_FALSE(back[1]->Picture->HasPicture());
    EXPECT_FALSE(back[2]->Picture->HasPicture());
    // The width comes from the decoded bitmap, so the picture is usable and not just carried along
    // as bytes.
    EXPECT_EQ(back[0]->Picture->GetWidth(), 3);
    back.SaveToFile(Path("q.tsd"), false);
    EXPECT_EQ(ReadBytes(Path("q.tsd")), bytes);

    // A single-batch file always carries its picture; a copy takes it along.
    TBatchItem copy;
    // The source is the loaded batch, so this also shows that a picture read from a file can be
    // copied and then saved from the copy.
    copy.Assign(back[0]);
    EXPECT_EQ(copy.Picture->SaveToText(), text);
    copy.SaveToFile(Path("p.tsb"));
    TBatchItem single;
    single.LoadFromFile(Path("p.tsb"));
    EXPECT_EQ(single.Picture->SaveToText(), text);
}

// A damaged picture costs only the picture: the rest of the batch still loads. This differs from
// damaged rows or dates, which make the whole load fail.
TEST_F(BatchFiles, DamagedPictureReadsAsNoPicture)
{
    TBatchItem b;
    FillSample(b);
    b.Picture->LoadFromText(SmallBitmapText());
    b.SaveToFile(Path("ok.tsb"));
    QByteArray bytes = ReadBytes(Path("ok.tsb"));
    // 13 is the length of "<VostGraphic>", so start is the first byte of the element's text.
    const qsizetype start = bytes.indexOf("<VostGraphic>") + 13;
    const qsizetype end = bytes.indexOf("</VostGraphic>");
    // A picture text whose bitmap bytes are garbage.
    const QByteArray garbage = ToWin1252(EncodeGraphicText(QByteArray("\0not a bitmap at all", 20)));
    bytes.replace(start, end - start, garbage);
    WriteFileBytes(Path("bad.tsb"), bytes);
    TBatchItem back;
    back.LoadFromFile(Path("bad.tsb"));
    EXPECT_FALSE(back.Picture->HasPicture());
    EXPECT_EQ(back.Rows, b.Rows);

    // The element now holds garbage, so its size, not the size of the first picture, gives the
    // length to replace.
    bytes.replace(bytes.indexOf("<VostGraphic>") + 13, garbage.size(), "!!not base64!!");
    WriteFileBytes(Path("bad2.tsb"), bytes);
    back.LoadFromFile(Path("bad2.tsb"));
    EXPECT_FALSE(back.Picture->HasPicture());
}

// The batches as the generic document holds them, element by element: the
// batch writer writes the file's bytes directly and must give exactly the
// bytes of this document. `held` caps the rows of each batch (rows set
// without allocating them).
void AddBatchDocument(TGmXmlNodeList &nodes, const TBatchItem &b, bool withPicture, int held)
{
    // A negative count gives no rows. With Rows = 5 and held = 0 the result is min(5, 0) = 0, the
    // number of rows that the writer can really write.
    const int n = std::min(std::max(b.Rows, 0), held);
    TGmXmlNodeList &c = nodes.AddElement(u"Batch")->Children();
    const auto text = [&c](QStringView name, const QString &value) { c.AddElement(name)->SetAsString(value); };
    const auto integer = [&c](QStringView name, qint64 value) { c.AddElement(name)->SetAsInteger(value); };
    const auto real = [&c](QStringView name, double value) { c.AddElement(name)->SetAsFloat(value); };
    const auto boolean = [&c](QStringView name, bool value) { c.AddElement(name)->SetAsBoolean(value); };
    text(u"Description", b.Description);
    integer(u"Slot", b.Slot);
    // Writes n and not b.Rows, so the declared count agrees with the lists below. Readings is
    // written just as the batch holds it.
    integer(u"Rows", n);
    integer(u"Readings", b.Readings);
    boolean(u"Tagged", b.Tagged);
    text(u"CreationDate", FormatBatchDateTime(b.CreationDate));
    text(u"UpdateDate", FormatBatchDateTime(b.UpdateDate));
    text(u"ProbeSerialNumber", b.ProbeSerialNumber);
    text(u"ProbeType", b.ProbeType);
    integer(u"MeasureType", b.MeasureType);
    integer(u"BatchType", b.BatchType);
    real(u"HighLimit", b.HighLimit);
    real(u"Nominal", b.Nominal);
    real(u"LowLimit", b.LowLimit);
    real(u"GaugeHighLimit", b.GaugeHighLimit);
    real(u"GaugeLowLimit", b.GaugeLowLimit);
    boolean(u"HighLimitApplied", b.HighLimitApplied);
    boolean(u"NominalApplied", b.NominalApplied);
    boolean(u"LowLimitApplied", b.LowLimitApplied);
    text(u"Note", b.Note);
    text(u"GaugeSerialNumber", b.GaugeSerialNumber);
    integer(u"BatchUnits", b.BatchUnits);
    integer(u"BatchResolution", b.BatchResolution);
    text(u"BatchMiscUnits", b.BatchMiscUnits);
    text(u"BatchMiscUnitsDesc", b.BatchMiscUnitsDesc);
    integer(u"CalibrationMethod", b.CalibrationMethod);
    real(u"GaugeOffset", b.GaugeOffset);
    real(u"Offset", b.Offset);
    text(u"GaugeTypeID", b.GaugeTypeID);
    integer(u"CountedAverageCount", b.CountedAverageCount);
    boolean(u"TimeStampedReadings", b.TimeStampedReadings);
    text(u"Sequence", b.Sequence);
    text(u"Tag", b.Tag);
    boolean(u"NoOffsetColumn", b.NoOffsetColumn);
    if (withPicture)
        text(u"VostGraphic", EncodeGraphicText(b.Picture->SaveToText()));
    text(u"ProbeSide0Type", b.ProbeSideType[0]);
    text(u"ProbeSide1Type", b.ProbeSideType[1]);
    // Joins one quoted item for each of the n rows with a comma and a space; items "a" and "b"
    // give "a", "b", and no rows give an empty element. The quoting comes first and the escaping
    // for XML is done by the document afterwards, so a quote in a tag is doubled before anything
    // else happens to it.
    const auto list = [&](QStringView name, auto item) {
        QString all;
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                all += QStringLiteral(", ");
            AppendQuoted(all, item(i));
        }
        text(name, all);
    };
    list(u"DataReadingTimeStamp", [&](int i) { return FormatBatchDateTime(b.GetTimeStamp(i)); });
    list(u"DataReadingTag", [&](int i) { return b.GetReadingTag(i); });
    list(u"DataReadingSideTag", [&](int i) { return b.GetReadingSideTag(i); });
    list(u"DataReadingType", [&](int i) { return QString::number(b.GetReadingType(i).Bits()); });
    list(u"DataValue", [&](int i) {
        const TReadingTypeSet t = b.GetReadingType(i);
        // The reading kind is asked first, so a row that is both a reading and a date is written
        // as a number. A row that is neither has an empty item.
        return t.Contains(rtReading)    ? FloatToXmlText(b.GetReading(i))
               : t.Contains(rtDateTime) ? FormatBatchDateTime(b.GetReading(i))
                                        : QString();
    });
    // The outer and the inner element are both named "Tag": one entry holds a "Tag" and a "Value"
    // child.
    TGmXmlNodeList &tags = c.AddElement(u"Tags")->Children();
    for (int i = 0; i < b.Tags.Count(); ++i) {
        TGmXmlNodeList &tag = tags.AddElement(u"Tag")->Children();
        tag.AddElement(u"Tag")->SetAsString(b.Tags.GetItem(i)->Tag);
        tag.AddElement(u"Value")->SetAsString(b.Tags.GetItem(i)->Value);
    }
}

// Builds the expected bytes of a whole file. `held` gives the rows each batch really has, by
// position; it may be shorter than `batches`, and a batch without an entry uses its own row count.
// With `list` false there should be one batch, which then stands at the top of the document.
QByteArray BatchDocumentBytes(const std::vector<const TBatchItem *> &batches, bool list, bool pictureWithEveryBatch,
                              const std::vector<int> &held)
{
    TGmXML doc;
    doc.SetEncoding(QStringLiteral("ISO-8859-1"));
    TGmXmlNodeList *nodes = &doc.Nodes();
    if (list)
        nodes = &doc.Nodes().AddElement(u"Batches")->Children();
    // A single batch always carries its picture. In a list the first batch does, and the others
    // only when asked for.
    for (size_t i = 0; i < batches.size(); ++i)
        AddBatchDocument(*nodes, *batches[i], !list || i == 0 || pictureWithEveryBatch,
                         i < held.size() ? held[i] : std::numeric_limits<int>::max());
    return doc.SaveToBytes();
}

// Equal bytes; else where they first differ, with a little of each side.
::testing::AssertionResult SameBytes(const QByteArray &written, const QByteArray &expected)
{
    if (written == expected)
        return ::testing::AssertionSuccess();
    // If one side is the beginning of the other, the loop stops at the end of the shorter one, and
    // that length is reported as the first difference.
    qsizetype at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at])
        ++at;
    // Shows up to 40 bytes before the difference and 40 from it on; near the start of the file it
    // begins at 0.
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    // Percent encoding makes line ends, control characters and bytes above 127 visible in the
    // message, while the characters listed stay readable.
    return ::testing::AssertionFailure() << "sizes " << written.size() << " and " << expected.size()
                                         << ", first difference at " << at << ":\n  written:  "
                                         << written.mid(from, 80).toPercentEncoding(" <>/\"=,.:-").toStdString()
                                         << "\n  expected: "
                                         << expected.mid(from, 80).toPercentEncoding(" <>/\"=,.:-").toStdString();
}

// Texts that need every kind of care: escapes, quotes, Windows-1252 letters,
// letters the page lacks (one '?' each, a surrogate pair too), lone
// surrogates and control characters.
const QString AwkwardTexts[] = {
    QString(),
    QStringLiteral(u"&<>'\"&amp;&pos;\"\""),
    QStringLiteral(u"µm º² € ‰ Š œ Ÿ \u0081\u008D\u008F\u0090\u009D ÿ ¤"),
    QStringLiteral(u"Кириллица 中文 Ωμέγα ĀŁ ☃ \U0001F600!"),
    QString(QChar(0xD800)) + QStringLiteral(u"lone") + QChar(0xDC00) + QChar(0xD83D),
    QStringLiteral(u" \t\r\n\u0001 , \"a, b\" "),
};

// Saves batches with the fast writer and compares the bytes with those of the document that
// BatchDocumentBytes builds from the same batches. The contents come from one seeded generator, so
// adding a draw anywhere changes all data after it; the comparison still holds, since both sides
// read the finished batch.
TEST_F(BatchFiles, WriterBytesAreTheGenericDocumentsBytes)
{
    std::mt19937 rng(1234);
    // Gives 0 to n - 1, and n has to be above 0.
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    const auto awkward = [&]() { return AwkwardTexts[pick(int(std::size(AwkwardTexts)))]; };
    // Values at the edges of the number format: both zeros, subnormal numbers, the largest size,
    // numbers just beside 1e15 and 0.0001, and those that are not finite. Each must come out of
    // the fast writer with the same text that the document gives.
    const double specials[] = {0.0, -0.0, 1e-310, -4.9e-324, 1e300, -1.7976931348623157e308, 0.1, 1e15,
                               999999999999999.9, 0.0001, 0.00009999999999999999, 123456.789012345678,
                               std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
    // Moments from the year 1 to 9999, some on the edges of a day.
    const double edges[] = {0.0, -0.0, 1e-310, -1.5, 0.99999999, -693593.0, 2958465.99999999};
    const auto moment = [&]() -> double {
        switch (pick(3)) {
        case 0: return edges[pick(int(std::size(edges)))];
        // The day goes up to 28, so it exists in every month. The order in which the arguments
        // draw their numbers is up to the compiler, so the moments may differ between builds.
        case 1: return EncodeDateTime(1 + pick(9999), 1 + pick(12), 1 + pick(28), pick(24), pick(60), pick(60), pick(1000));
        // The generator gives up to 4294967295, so this lies between day 44000 and about day
        // 86950, with a fraction that is seldom a whole second.
        default: return 44000 + rng() / 1e5;
        }
    };
    // Rows of every kind: a random set of kinds, values of every size.
    const auto fillRows = [&](TBatchItem &b, int rows) {
        b.SetRowCount(rows);
        for (int i = 0; i < rows; ++i) {
            // Three rows in four take the low eleven bits, up to the spacer's 1024. The fourth
            // takes all sixteen, so bits beyond the spacer's are written too.
            const TReadingTypeSet type = TReadingTypeSet::FromBits(std::uint16_t(rng() & (pick(4) ? 0x7FF : 0xFFFF)));
            b.SetReadingType(i, type);
            const int kind = pick(3);
            // Only a row that will be written as a date gets a moment; a row that is also a
            // reading is written as a number. Other rows get a special value, a number of either
            // sign scaled by 2 to the power of -100 to 99, or a plain one below 0.2 with six
            // decimals.
            const double value = type.Contains(rtDateTime) && !type.Contains(rtReading) ? moment()
                                 : kind == 0 ? specials[pick(int(std::size(specials)))]
                                 : kind == 1 ? std::ldexp(double(rng()) - 2147483648.0, pick(200) - 100)
                                             : pick(200000) / 1e6;
            b.SetReading(i, value);
            b.SetTimeStamp(i, moment());
            // Two tags in three are the row number and the rest awkward, so simple items and items
            // that need care stand next to each other in one list.
            b.SetReadingTag(i, pick(3) ? QString::number(i + 1) : awkward());
            b.SetReadingSideTag(i, pick(3) ? QString() : awkward());
        }
    };
    const auto fillTexts = [&](TBatchItem &b) {
        b.Description = awkward();
        b.Note = awkward();
        b.ProbeType = awkward();
        b.BatchMiscUnits = awkward();
        b.Sequence = awkward();
        b.Tag = awkward();
        b.ProbeSideType[1] = awkward();
        b.HighLimit = specials[pick(int(std::size(specials)))];
        // Numbers from the upper half of the generator's range come out negative, so slots of both
        // signs are written.
        b.Slot = int(rng());
        for (int i = pick(4); i > 0; --i)
            b.Tags.Add(awkward(), awkward());
    };

    struct Case
    {
        const char *name;
        std::function<void(TBatchList &, std::vector<int> &held)> fill;
    };
    const Case cases[] = {
        {"no batches", [](TBatchList &, std::vector<int> &) {}},
        {"a batch with nothing set", [](TBatchList &list, std::vector<int> &) { list.Add(); }},
        {"the sample, and rows not allocated",
         [&](TBatchList &list, std::vector<int> &held) {
             FillSample(*list.Add());
             list.Add()->Rows = 5;
             // The first batch is capped far above its 8 rows and writes them all. The second
             // declares 5 but has none, so 0 are expected. The third has no entry and is limited
             // by its own Rows, 3 of the 8 it holds.
             held = {1 << 30, 0};
             TBatchItem *fewer = list.Add();
             FillSample(*fewer);
             fewer->Rows = 3; // fewer rows than the lists hold
         }},
        {"awkward texts everywhere",
         [&](TBatchList &list, std::vector<int> &) {
             for (int i = 0; i < 6; ++i) {
                 TBatchItem &b = *list.Add();
                 fillTexts(b);
                 fillRows(b, 40);
             }
         }},
        {"every batch kind, with a picture",
         [&](TBatchList &list, std::vector<int> &) {
             for (std::uint8_t kind : {btMiscellaneous, btCombinedMiscellaneous, btCombinedMeasurements, btCoating,
                                       btClimatic, btClimaticTemperature}) {
                 TBatchItem &b = *list.Add();
                 b.BatchType = kind;
                 // Every batch has the picture, so saving with and without pictures for all gives
                 // different files, and both forms are compared.
                 b.Picture->LoadFromText(SmallBitmapText());
                 fillRows(b, 5);
             }
         }},
        {"large lists",
         [&](TBatchList &list, std::vector<int> &) {
             fillRows(*list.Add(), 30000);
             TBatchItem &b = *list.Add();
             b.SetRowCount(20000);
             // 5000 quotes, one surrogate pair and 5000 ampersands make 10002 characters. As a tag
             // each quote is doubled, and each ampersand grows to the five bytes of "&amp;", so
             // the output is much longer than the input.
             const QString longText = QString(5000, u'"') + QChar(0xD83D) + QChar(0xDE00) + QString(5000, u'&');
             b.SetReadingTag(7, longText);
             // Starts one character later and then repeats the text, so the surrogate pair and the
             // escapes fall at other offsets than in the tag.
             b.Note = longText.mid(1) + longText;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBatchList list;
        std::vector<int> held;
        c.fill(list, held);
        std::vector<const TBatchItem *> batches;
        for (int i = 0; i < list.Count(); ++i)
            batches.push_back(list[i]);
        // The saved path is the same each time, so every save also has to replace a file that may
        // have been longer.
        for (const bool every : {false, true}) {
            list.SaveToFile(Path("w.tsd"), every);
            EXPECT_TRUE(SameBytes(ReadBytes(Path("w.tsd")), BatchDocumentBytes(batches, true, every, held))) << every;
        }
        for (size_t i = 0; i < batches.size(); ++i) {
            batches[i]->SaveToFile(Path("w.tsb"));
            // The cap of this one batch, moved to position 0 because the document is built from it
            // alone. Without an entry 1 << 30 stands in, which is far above the rows of any case
            // here.
            const std::vector<int> one = {i < held.size() ? held[i] : 1 << 30};
            EXPECT_TRUE(SameBytes(ReadBytes(Path("w.tsb")), BatchDocumentBytes({batches[i]}, false, false, one))) << i;
        }
    }
}

// The file has to declare 0 rows, because the reader refuses a count that its lists do not bear
// out; with 5 written above five empty lists the batch could not be loaded again.
TEST_F(BatchFiles, RowCountWithoutRowsStillGivesAReadableFile)
{
    TBatchItem b;
    b.Rows = 5; // set without allocating rows
    b.SaveToFile(Path("r.tsb"));
    EXPECT_TRUE(ReadBytes(Path("r.tsb")).contains("<Rows>0</Rows>"));
    TBatchItem back;
    back.LoadFromFile(Path("r.tsb"));
    EXPECT_EQ(back.Rows, 0);
}

// Nodes without a "Batches" element read as an empty list; a file without
// one (empty, not XML, a single batch, another document) holds no list and is
// damaged, never a list of no batches, and leaves a loaded list alone. A
// saved empty list still loads as one.
TEST_F(BatchFiles, MissingBatchesElementReadsAsEmptyListButAFileWithoutItIsDamaged)
{
    const QByteArray single = "<?xml version=\"1.0\"?>\r\n<Batch>\r\n  <Rows>0</Rows>\r\n</Batch>\r\n";
    {
        TGmXML doc;
        doc.LoadFromBytes(single);
        TBatchList list;
        // Added so that the count of 0 shows ReadXml clearing the list, and not a list that was
        // empty all along.
        list.Add();
        list.ReadXml(doc.Nodes());
        EXPECT_EQ(list.Count(), 0);
    }
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\r\n  \r\n"), QByteArray("Batch,1\r\n2,3\r\n"),
                                    QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"), single,
                                    QByteArray("<Report><Pages></Pages></Report>")}) {
        SCOPED_TRACE(bytes.toStdString());
        WriteFileBytes(Path("other.tsd"), bytes);
        TBatchList list;
        list.LoadFromFile(Fixture("Site A.tsd"));
        // Written as try and catch instead of EXPECT_THROW because the message is checked as well:
        // it has to name the element that was not found.
        try {
            list.LoadFromFile(Path("other.tsd"));
            ADD_FAILURE() << "loaded as a list of " << list.Count();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains("Batches")) << e.what();
        }
        EXPECT_EQ(list.Count(), 3);

        // A file item meets the same damage but reports it by returning false, so no exception
        // leaves Load.
        TFileItem item;
        item.FileName = Path("other.tsd");
        item.FileType = FileTypes::MultiBatch;
        EXPECT_FALSE(item.Load());
    }
    TBatchList().SaveToFile(Path("empty.tsd"), false);
    TBatchList list;
    list.LoadFromFile(Fixture("Site A.tsd"));
    // The list holds three batches at this point, so the count of 0 means the empty file replaced
    // them. It differs from the files above in having its "Batches" element.
    list.LoadFromFile(Path("empty.tsd"));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(BatchFiles, UnreadableHeaderNumbersReadAsZero)
{
    // The root element has another name and is still read as a batch. Both dates are given because
    // a batch without them fails to load, which would hide what is tested here.
    WriteFileBytes(Path("h.tsb"),
               "<Anything>\r\n"
               "  <Slot>abc</Slot>\r\n  <Readings>2.5</Readings>\r\n  <Tagged>yes</Tagged>\r\n"
               "  <HighLimit>1,5</HighLimit>\r\n  <LowLimit> 2.5 </LowLimit>\r\n  <BatchType>3</BatchType>\r\n"
               "  <CreationDate>2001-01-01 00:00:00</CreationDate>\r\n  <UpdateDate>2001-01-02 00:00:00</UpdateDate>\r\n"
               "</Anything>\r\n");
    TBatchItem b;
    // Set beforehand to show that an unreadable number becomes 0 and does not leave the old value
    // in place.
    b.Slot = 9;
    b.LoadFromFile(Path("h.tsb"));
    EXPECT_EQ(b.Slot, 0);
    EXPECT_EQ(b.Readings, 0);
    EXPECT_FALSE(b.Tagged);
    // A comma is not accepted in a header number, while ShortTagAndTimeListsLeaveThoseFieldsEmpty
    // shows that one in the list of values is read as a point. Spaces around a number do no harm,
    // as the next check shows.
    EXPECT_EQ(b.HighLimit, 0);
    EXPECT_EQ(b.LowLimit, 2.5);
    EXPECT_EQ(b.BatchType, 3);
    EXPECT_EQ(b.Rows, 0);
    EXPECT_EQ(b.Description, "");
}

// Damaged batch elements: each fails with a message that says what is wrong,
// and neither a batch nor a list that was loaded before changes.
TEST_F(BatchFiles, DamagedFilesFailAndChangeNothing)
{
    const QByteArray good = ReadBytes(Fixture("Deck 4.tsb"));
    // Each case replaces the first `from` in the whole fixture by `to`. The message only has to
    // contain `message`, so its other wording may change.
    struct Case
    {
        const char *what;
        QByteArray from, to;
        const char *message;
    };
    // Rows in the messages count from one, so "0.0987" at index 2 is row 3. The count 4294967302
    // is 2 to the power of 32 plus 6: cut to 32 bits it would be 6, the right count, and the file
    // would seem whole. A count that is too low is refused just like one that is too high, so no
    // rows are dropped silently.
    const Case cases[] = {
        {"missing creation date", "<CreationDate>2009-03-05 07:08:09</CreationDate>", "", "\"CreationDate\" is missing"},
        {"missing update date", "<UpdateDate>2009-03-06 17:45:00</UpdateDate>", "", "\"UpdateDate\" is missing"},
        {"bad creation date", "<CreationDate>2009-03-05 07:08:09</CreationDate>",
         "<CreationDate>2009-13-05 07:08:09</CreationDate>", "not a valid date"},
        {"bad reading value", "\"0.0987\"", "\"0.09x7\"", "row 3 of \"DataValue\" holds \"0.09x7\""},
        {"empty reading value", "\"0.0987\"", "\"\"", "row 3 of \"DataValue\""},
        {"bad date row value", "<DataValue>\"2009-03-05 07:00:00\"", "<DataValue>\"yesterday\"", "row 1 of \"DataValue\""},
        {"bad row kind", "\"33\"", "\"3x3\"", "row 3 of \"DataReadingType\""},
        {"bad time stamp", "\"2009-03-05 07:08:15\"", "\"2009-03-05 07:08\"", "row 3 of \"DataReadingTimeStamp\""},
        {"missing value list", "<DataValue>\"2009-03-05 07:00:00\", \"0.1025\", \"0.0987\", \"0.5\", \"\", \"1.5E-7\"</DataValue>",
         "", "row 1 of \"DataValue\""},
        {"short value list", "\"0.5\", \"\", \"1.5E-7\"</DataValue>", "\"0.5\"</DataValue>", "row 6 of \"DataValue\""},
        {"row count beyond the lists", "<Rows>6</Rows>", "<Rows>2000000000</Rows>", "2000000000 rows are declared"},
        {"row count one too many", "<Rows>6</Rows>", "<Rows>7</Rows>",
         "7 rows are declared but \"DataReadingType\" holds only 6"},
        {"row count one too few", "<Rows>6</Rows>", "<Rows>5</Rows>",
         "5 rows are declared but \"DataReadingTimeStamp\" holds 6"},
        {"row count zero", "<Rows>6</Rows>", "<Rows>0</Rows>", "0 rows are declared"},
        {"row count missing", "<Rows>6</Rows>", "", "0 rows are declared"},
        {"row count not a number", "<Rows>6</Rows>", "<Rows>6x</Rows>", "\"6x\" is not a valid row count"},
        {"row count empty", "<Rows>6</Rows>", "<Rows></Rows>", "\"\" is not a valid row count"},
        {"row count negative", "<Rows>6</Rows>", "<Rows>-6</Rows>", "\"-6\" is not a valid row count"},
        {"row count past 32 bits", "<Rows>6</Rows>", "<Rows>4294967302</Rows>", "not a valid row count"},
        {"kinds missing", "\"1024\", \"3\"</DataReadingType>", "\"1024\"</DataReadingType>",
         "6 rows are declared but \"DataReadingType\" holds only 5"},
        {"tag list too long", "ok\"</DataReadingTag>", "ok\", \"7\"</DataReadingTag>",
         "6 rows are declared but \"DataReadingTag\" holds 7"},
        {"end tag of another element", "</Slot>", "</Slit>", "\"Slit\" closes the element \"Slot\""},
        {"cut short", "</Batch>", "</Bat", "inside the tag"},
        {"batch not closed", "</Batch>", "", "\"Batch\" is closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        // If the fixture is edited and a piece no longer occurs, the test stops here and does not
        // go on with an undamaged file.
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(bytes.indexOf(c.from), c.from.size(), c.to);
        WriteFileBytes(Path("bad.tsb"), bytes);
        TBatchItem b;
        b.LoadFromFile(Fixture("Deck 4.tsb"));
        try {
            b.LoadFromFile(Path("bad.tsb"));
            ADD_FAILURE() << "loaded";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        // The batch still has the content of the first load. A load that filled the batch while
        // reading would have changed some of this before it reached the damage.
        EXPECT_EQ(b.Name, "Deck 4");
        EXPECT_EQ(b.Rows, 6);
        EXPECT_EQ(b.GetReading(2), 0.0987);
        EXPECT_EQ(b.Tags.Count(), 2);

        // The same batch inside a multi-batch file leaves a loaded list alone.
        QByteArray multi = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Batches>\r\n" +
                           bytes.mid(bytes.indexOf("<Batch>")) + "</Batches>\r\n";
        // The batch goes in without its XML heading, inside a "Batches" element. A batch that is
        // not closed now meets the end tag of the list, so the message may differ from the single
        // file's; below only the failure itself is checked.
        WriteFileBytes(Path("bad.tsd"), multi);
        TBatchList list;
        list.LoadFromFile(Fixture("Site A.tsd"));
        EXPECT_THROW(list.LoadFromFile(Path("bad.tsd")), Exception);
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list[0]->GetReading(1), 0.0315);
    }
}

// Copies cut short or with one damaged byte: each load either reads the whole
// file (every row and tag, every batch) or fails and changes nothing loaded.
TEST_F(BatchFiles, CutOrDamagedCopiesLoadWholeOrFailAndChangeNothing)
{
    // A local object, so its effect lasts for the whole test, which writes one file for every
    // spoiled copy.
    TestFiles::NoDiskSync noSync;
    TBatchItem original;
    original.LoadFromFile(Fixture("Deck 4.tsb"));
    for (const auto &copy : TestFiles::SpoiledCopies(ReadBytes(Fixture("Deck 4.tsb")))) {
        WriteFileBytes(Path("x.tsb"), copy.Bytes);
        TBatchItem b;
        b.Assign(&original);
        // Differs from every description a copy could bring, so after a failure it proves that the
        // batch was not touched.
        b.Description = "before";
        try {
            b.LoadFromFile(Path("x.tsb"));
            // A changed byte inside a text or a number can still give a valid file with another
            // value. So a successful load is checked only for all rows and tags being there, not
            // for equal content.
            EXPECT_TRUE(b.Rows == original.Rows && b.Tags.Count() == original.Tags.Count()) << copy.What;
        } catch (const Exception &) {
            EXPECT_TRUE(b.Description == "before" && b.Rows == original.Rows && b.Name == "Deck 4") << copy.What;
        }
    }

    TBatchList originals;
    originals.LoadFromFile(Fixture("Site A.tsd"));
    for (const auto &copy : TestFiles::SpoiledCopies(ReadBytes(Fixture("Site A.tsd")))) {
        WriteFileBytes(Path("x.tsd"), copy.Bytes);
        TFileItem item;
        item.FileName = Path("x.tsd");
        item.FileType = FileTypes::MultiBatch;
        if (!item.Load()) {
            // A failed load leaves the item as if it had not been loaded.
            EXPECT_EQ(item.LoadState, LoadStates::Unknown) << copy.What;
            continue;
        }
        bool whole = item.Batches()->Count() == originals.Count();
        // `whole` is part of the loop condition: when the number of batches differs, the loop does
        // not run and no index goes past the end of the shorter list.
        for (int i = 0; whole && i < originals.Count(); ++i)
            whole = item.Batches()->GetItem(i)->Rows == originals[i]->Rows &&
                    item.Batches()->GetItem(i)->Tags.Count() == originals[i]->Tags.Count();
        EXPECT_TRUE(whole) << copy.What;
    }
}

// What a document made from `bytes` reads as: the damage message, or the
// batches written back out. Long list texts of a document loaded from bytes
// stay bytes and are read in place; a document given the same text as
// characters reads every list as characters.
std::pair<QString, QByteArray> ReadAs(const QByteArray &bytes, bool fromBytes, bool singleBatch)
{
    // Gives a pair so that two readings can be compared in one step: the message and no bytes
    // after damage, an empty message and the bytes otherwise.
    try {
        TGmXML doc;
        if (fromBytes)
            doc.LoadFromBytes(bytes);
        else
            doc.SetText(FromWin1252(bytes));
        // Writing the batches out again compares everything they hold at once, without a
        // comparison field by field. It also handles a value that is not a number, which is not
        // equal to itself but has the same text.
        TGmXmlWriter out;
        if (singleBatch) {
            const TGmXmlNode *top = doc.Nodes().FirstNode();
            // ReadXml takes a node, so a document without any element needs an answer of its own.
            // Both ways of loading should arrive at it for the same bytes.
            if (!top)
                return {QStringLiteral("no element"), {}};
            TBatchItem b;
            b.ReadXml(*top);
            b.WriteXml(out, true);
        } else {
            TBatchList list;
            list.ReadXml(doc.Nodes());
            list.WriteXml(out, true);
        }
        return {QString(), out.Bytes()};
    } catch (const Exception &e) {
        return {e.Message(), {}};
    }
}

// Over cut and damaged copies of every fixture, the lists read from bytes and
// the same lists read as characters agree: the same damage, or the same
// batches.
TEST_F(BatchFiles, ListsReadFromBytesReadAsTheirCharactersWould)
{
    for (const char *name : {"Deck 4.tsb", "Site A.tsd", "Site B.tsd"}) {
        SCOPED_TRACE(name);
        const bool single = QByteArray(name).endsWith(".tsb");
        const QByteArray whole = ReadBytes(Fixture(name));
        {
            // Checks what the comparison rests on: the long list is held as bytes while the short
            // row count is not. If the lists were turned into characters on loading, both readings
            // would take the same path and agree without proving anything.
            TGmXML doc;
            doc.LoadFromBytes(whole);
            const TGmXmlNode *batch = single ? doc.Nodes().FirstNode()
                                             : doc.Nodes().FirstNode()->Children().FirstNode();
            ASSERT_TRUE(batch->Children().FindByName(u"DataReadingTimeStamp")->TextIsBytes());
            EXPECT_FALSE(batch->Children().FindByName(u"Rows")->TextIsBytes());
        }
        const auto wholeRead = ReadAs(whole, true, single);
        // The undamaged file has to load. Otherwise two equal damage messages would pass the
        // comparison below.
        ASSERT_TRUE(wholeRead.first.isEmpty()) << wholeRead.first.toStdString();
        EXPECT_EQ(wholeRead, ReadAs(whole, false, single));
        for (const auto &copy : TestFiles::SpoiledCopies(whole))
            ASSERT_EQ(ReadAs(copy.Bytes, true, single), ReadAs(copy.Bytes, false, single)) << copy.What;
    }

    using namespace std::literals;
    // Items the spoiled copies do not reach: every form a number, a date or a
    // tag can take, put in place of one item of a long list.
    const QByteArray good = ReadBytes(Fixture("Deck 4.tsb"));
    // Several numbers sit just past a limit. 65569 is 65536 + 33 and would turn into the valid
    // kind 33 if cut to 16 bits. 9223372036854775808 is one above the largest signed 64-bit
    // number. 2e-324 is less than half of the smallest double and rounds to 0. 1900 was not a leap
    // year but 2000 was, so 29 February exists only in the latter.
    const struct
    {
        // Views carry their length, so the item with a zero byte, written with the sv suffix,
        // keeps what follows the zero; a plain C string would end there.
        std::string_view from, to;
    } cases[] = {
        {"\"0.0987\"", "\" 0.0987 \""},        {"\"0.0987\"", "\"+0.0987\""},
        {"\"0.0987\"", "\"-0.0987\""},         {"\"0.0987\"", "\"0,0987\""},
        {"\"0.0987\"", "\"9.87E-2\""},          {"\"0.0987\"", "\"9.87e+2\""},
        {"\"0.0987\"", "\".5\""},               {"\"0.0987\"", "\"5.\""},
        {"\"0.0987\"", "\"1E\""},               {"\"0.0987\"", "\"1e400\""},
        {"\"0.0987\"", "\"NAN\""},              {"\"0.0987\"", "\"-INF\""},
        {"\"0.0987\"", "\"0.09\xb5\""},         {"\"0.0987\"", "\"0.0987&amp;\""},
        {"\"0.0987\"", "0.0987"},               {"\"0.0987\"", "\"0.0\"\"987\""},
        {"\"0.0987\"", "\"0.0987"},             {"\"0.0987\"", "\"0.0987\","},
        {"\"0.0987\"", "\"0.0\x00" "987\""sv},    {"\"0.0987\"", "\"--1\""},
        {"\"0.0987\"", "\"1..2\""},             {"\"0.0987\"", "\"00000000000000000000000000000000000000000000000000000000000000000001.5\""},
        {"\"33\"", "\" 33\""},                  {"\"33\"", "\"+33\""},
        {"\"33\"", "\"-33\""},                  {"\"33\"", "\"99999999999999999999\""},
        {"\"33\"", "\"3\x80\""},                {"\"33\"", "\"\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-03-05 7:08:15\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-02-30 07:08:15\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-03-05T07:08:15.250\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-03-05 07:08:1\xb9\""},
        {"ok\"</DataReadingTag>", "o\xe9k\xb5\x80\"</DataReadingTag>"},
        {"ok\"</DataReadingTag>", "o\"\"k\"</DataReadingTag>"},
        {"ok\"</DataReadingTag>", "o&lt;k&pos;\"</DataReadingTag>"},
        // Bytes Windows-1252 leaves undefined, numbers at their limits,
        // days that do not exist.
        {"ok\"</DataReadingTag>", "\x81o\x8d\x8f\x90k\x9d\"</DataReadingTag>"},
        {"\"33\"", "\"3\x81\""},                {"\"33\"", "\"9223372036854775807\""},
        {"\"33\"", "\"-9223372036854775808\""},  {"\"33\"", "\"9223372036854775808\""},
        {"\"33\"", "\"65569\""},
        {"\"0.0987\"", "\"1.7976931348623157e308\""}, {"\"0.0987\"", "\"1.7976931348623159e308\""},
        {"\"0.0987\"", "\"4.9e-324\""},          {"\"0.0987\"", "\"2e-324\""},
        {"\"0.0987\"", "\"-0\""},                {"\"0.0987\"", "\"0.0987\x9d\""},
        {"\"2009-03-05 07:08:15\"", "\"0000-00-00 00:00:00\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-02-29 07:08:15\""},
        {"\"2009-03-05 07:08:15\"", "\"1900-02-29 07:08:15\""},
        {"\"2009-03-05 07:08:15\"", "\"2000-02-29 07:08:15\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-03-05 24:00:00\""},
        {"\"2009-03-05 07:08:15\"", "\"2009-03-05 07:08:60\""},
        {"\"2009-03-05 07:08:15\"", "\"9999-12-31 23:59:59\""},
        {"\"2009-03-05 07:08:15\"", "\"2009\x81\x30\x33-05 07:08:15\""},
    };
    for (const auto &c : cases) {
        // Built from pointer and size for the same reason: the constructor that takes only a
        // pointer would stop at the zero byte.
        const QByteArray from(c.from.data(), qsizetype(c.from.size())), to(c.to.data(), qsizetype(c.to.size()));
        SCOPED_TRACE(to.toStdString());
        QByteArray bytes = good;
        ASSERT_TRUE(bytes.contains(from));
        bytes.replace(bytes.indexOf(from), from.size(), to);
        // Only agreement is asked for, whether the item is valid or not. What a form should read
        // as is not fixed here, so a change that affects both readers alike passes.
        EXPECT_EQ(ReadAs(bytes, true, true), ReadAs(bytes, false, true));
    }
}

// The lists for tags and time stamps may be shorter than the row count, though not longer. The
// list of kinds has to be complete. The values may stop early only where the remaining rows need
// none: here rows 2 and 3 have kind 0, so the single value for row 1 is enough.
TEST_F(BatchFiles, ShortTagAndTimeListsLeaveThoseFieldsEmpty)
{
    // Three rows; the tag list is short and there are no time stamps. Rows
    // without kind need no value.
    WriteFileBytes(Path("s.tsb"),
               "<Batch>\r\n  <Rows>3</Rows>\r\n"
               "  <CreationDate>2001-01-01 00:00:00</CreationDate>\r\n  <UpdateDate>2001-01-02 00:00:00</UpdateDate>\r\n"
               "  <DataReadingTag>\"x\"</DataReadingTag>\r\n"
               "  <DataReadingType>\"1\", \"0\", \"0\"</DataReadingType>\r\n"
               "  <DataValue>\"1,5\"</DataValue>\r\n"
               "</Batch>\r\n");
    TBatchItem b;
    b.LoadFromFile(Path("s.tsb"));
    ASSERT_EQ(b.Rows, 3);
    EXPECT_EQ(b.GetReading(0), 1.5); // a ',' is read as '.'
    EXPECT_EQ(b.GetReadingTag(0), "x");
    EXPECT_EQ(b.GetReadingTag(2), "");
    EXPECT_EQ(b.GetTimeStamp(2), 0);
    EXPECT_EQ(b.GetReadingType(2), TReadingTypeSet());
}

// The empty file opens but has no element that could be a batch, and the other does not open at
// all. Both have to throw, and the description set before shows that the batch stays as it was.
TEST_F(BatchFiles, NoElementOrNoFileFails)
{
    WriteFileBytes(Path("empty.tsb"), "");
    TBatchItem b;
    b.Description = "kept";
    EXPECT_THROW(b.LoadFromFile(Path("empty.tsb")), Exception);
    EXPECT_THROW(b.LoadFromFile(Path("absent.tsb")), Exception);
    EXPECT_EQ(b.Description, "kept");
}

// NaN and infinity have to survive as texts in the list of values. NaN is checked with isnan
// because it does not compare equal to anything, itself included.
TEST_F(BatchFiles, NotANumberReadingsReadBack)
{
    TBatchItem b;
    b.SetRowCount(2);
    b.SetReadingType(0, TReadingTypeSet{rtReading});
    b.SetReading(0, std::numeric_limits<double>::quiet_NaN());
    b.SetReadingType(1, TReadingTypeSet{rtReading});
    b.SetReading(1, -std::numeric_limits<double>::infinity());
    b.SaveToFile(Path("nan.tsb"));
    TBatchItem back;
    back.LoadFromFile(Path("nan.tsb"));
    EXPECT_TRUE(std::isnan(back.GetReading(0)));
    EXPECT_EQ(back.GetReading(1), -std::numeric_limits<double>::infinity());
}

// The first comparison covers the whole file, which fixes the heading without an encoding, the
// indentation and the order of the two parts. A change in any of them fails here.
TEST_F(BatchFiles, TagFiles)
{
    TBatchTagList tags;
    tags.Add("Site", "North");
    tags.Add("Coat", "2");
    tags.SaveToFile(Path("tags.xml"));
    EXPECT_EQ(ReadBytes(Path("tags.xml")),
              "<?xml version=\"1.0\"?>\r\n<Tags>\r\n  <Tag>\r\n    <Tag>Site</Tag>\r\n    <Value>North</Value>\r\n"
              "  </Tag>\r\n  <Tag>\r\n    <Tag>Coat</Tag>\r\n    <Value>2</Value>\r\n  </Tag>\r\n</Tags>\r\n");

    tags.Add("Limit", "a & b < c");
    tags.SaveToFile(Path("report_tags.xml"));
    EXPECT_TRUE(ReadBytes(Path("report_tags.xml")).contains("<Value>a &amp; b &lt; c</Value>"));
    TBatchTagList back;
    // Must be gone after the load: the file replaces the list and is not added to it.
    back.Add("old", "gone");
    back.LoadFromFile(Path("report_tags.xml"));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetItem(0)->Tag, "Site");
    EXPECT_EQ(back.GetItem(2)->Value, "a & b < c");

    // Items are read whatever their element name; missing parts read empty.
    WriteFileBytes(Path("odd.xml"), "<Other></Other>\r\n<Tags>\r\n  <Item>\r\n    <Value>v</Value>\r\n  </Item>\r\n</Tags>\r\n");
    // The "Tags" element is found although another one stands before it at the top level.
    back.LoadFromFile(Path("odd.xml"));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetItem(0)->Tag, "");
    EXPECT_EQ(back.GetItem(0)->Value, "v");
    // A tag file without a "Tags" element gives an empty list and no error, unlike a batch list
    // file without "Batches", which is refused as damaged.
    WriteFileBytes(Path("none.xml"), "<Other></Other>\r\n");
    back.LoadFromFile(Path("none.xml"));
    EXPECT_EQ(back.Count(), 0);
}

TEST(BatchTags, LookUps)
{
    TBatchTagList tags;
    tags.Add("Site", "North");
    tags.Add("Coat", "2");
    // The same tag twice is allowed, and looking it up gives the first, index 0. Tags are compared
    // with regard to case, so "site" is not found.
    tags.Add("Site", "Second");
    EXPECT_EQ(tags.IndexOfTag("Site"), 0);
    EXPECT_EQ(tags.IndexOfTag("site"), -1);
    struct Case { const char *text; bool found; };
    // The search looks for a part of a value and ignores case, so "nor" finds "North". It does not
    // look at the tags, which is why "Site" fails, and an empty text finds nothing.
    const Case cases[] = {{"nor", true}, {"NORTH", true}, {"", false}, {"Site", false}, {"2", true}, {"x", false}};
    for (const Case &c : cases)
        EXPECT_EQ(tags.ContainsValue(c.text), c.found) << c.text;

    TBatchTagList copy;
    copy.Add("a", "b");
    // Assigning null leaves the list as it is; the entry added above is still there.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 1);
    copy.Assign(&tags);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetItem(2)->Value, "Second");
    copy.Delete(0);
    EXPECT_EQ(copy.GetItem(0)->Tag, "Coat");
    // Two entries are left after the deletion above, so index 5 is outside the list and has to
    // throw.
    EXPECT_THROW(copy.Delete(5), EListError);
    TBatchTagItem item;
    item.Assign(tags.GetItem(1));
    // Joins both parts, "Coat" and "2", to check in one step that each was copied.
    EXPECT_EQ(item.Tag + item.Value, "Coat2");
}

} // namespace
