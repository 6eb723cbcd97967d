// Rows, copying, averaging and texts of a batch.
#include "core/batch/UnitBatchItem.h"
#include <gtest/gtest.h>

namespace TestBatchItemImpl {

// The kinds the tests give their rows. Cancelled keeps rtReading beside rtCancelled, so its bits
// are 0x0001 + 0x0004 = 5; DateLine and Spacer carry no rtReading at all.
const TReadingTypeSet Reading{rtReading};
const TReadingTypeSet Cancelled{rtReading, rtCancelled};
const TReadingTypeSet DateLine{rtDateTime};
const TReadingTypeSet Spacer{rtSpacer};

// Appends rows of the given kinds and values.
void AddRows(TBatchItem &b, std::initializer_list<std::pair<TReadingTypeSet, double>> rows)
{
    // The old row count is the index of the first new row, so it is read before SetRowCount raises
    // it. The row number goes into tag and time stamp: row 3 gets t3 and 103 and can still be
    // recognised after other rows are deleted.
    int row = b.Rows;
    b.SetRowCount(b.Rows + int(rows.size()));
    for (const auto &[type, value] : rows) {
        b.SetReadingType(row, type);
        b.SetReading(row, value);
        b.SetReadingTag(row, QStringLiteral("t%1").arg(row));
        b.SetTimeStamp(row, 100 + row);
        ++row;
    }
}

std::vector<double> Values(const TBatchItem &b)
{
    std::vector<double> v;
    for (int i = 0; i < b.Rows; ++i)
        v.push_back(b.GetReading(i));
    return v;
}

// Kinds are compared as raw bits, so a test can list plain numbers: 1 for a reading, 5 for a
// cancelled one, 0 for a row without a kind.
std::vector<std::uint16_t> Kinds(const TBatchItem &b)
{
    std::vector<std::uint16_t> v;
    for (int i = 0; i < b.Rows; ++i)
        v.push_back(b.GetReadingType(i).Bits());
    return v;
}

TEST(ReadingTypeSet, BitsAndCounting)
{
    // The bit positions and the two-byte size are pinned, because these tests also build sets with
    // FromBits and compare Bits with plain numbers.
    EXPECT_EQ(TReadingTypeSet{rtReading}.Bits(), 0x0001);
    EXPECT_EQ(TReadingTypeSet{rtCancelled}.Bits(), 0x0004);
    EXPECT_EQ(TReadingTypeSet{rtOffset}.Bits(), 0x0020);
    EXPECT_EQ(TReadingTypeSet{rtDateTime}.Bits(), 0x0040);
    EXPECT_EQ(TReadingTypeSet{rtSpacer}.Bits(), 0x0400);
    EXPECT_EQ(sizeof(TReadingTypeSet), 2u);
    struct Case { TReadingTypeSet set; bool counted; };
    // A set counts when it holds rtReading and none of rtCancelled, rtOverRange and rtUnderRange.
    // Being edited or offset doesn't matter, and neither does the extra high bit in 0x8001.
    const Case cases[] = {
        {{rtReading}, true}, {{rtReading, rtEdited, rtOffset}, true}, {{rtReading, rtCancelled}, false},
        {{rtReading, rtOverRange}, false}, {{rtReading, rtUnderRange}, false}, {{}, false},
        {{rtDateTime}, false}, {{rtSpacer}, false}, {TReadingTypeSet::FromBits(0x8001), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.set.IsCounted(), c.counted) << c.set.Bits();
}

// Without rows the mean and the maximum are 0 and no calculation is due. BatchType starts at 0,
// whereas Clear sets it to 3.
TEST(BatchItem, NewBatchIsEmptyAndUpToDate)
{
    TBatchItem b;
    EXPECT_EQ(b.Rows, 0);
    EXPECT_EQ(b.BatchType, 0);
    EXPECT_EQ(b.BatchUnits, 0);
    EXPECT_FALSE(b.StatisticsOutOfDate());
    EXPECT_EQ(b.GetMean(), 0);
    EXPECT_EQ(b.GetMax(), 0);
    EXPECT_EQ(b.Tags.Count(), 0);
}

TEST(BatchItem, SetRowCountKeepsRowsAndAddsEmptyOnes)
{
    TBatchItem b;
    AddRows(b, {{Reading, 1.0}, {Reading, 2.0}});
    // Readings is a field of its own beside Rows: it is set by hand and is still 2 after the batch
    // has grown to four rows.
    b.Readings = 2;
    b.CalculateStatistics();
    b.SetRowCount(4);
    EXPECT_TRUE(b.StatisticsOutOfDate());
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 0, 0}));
    EXPECT_EQ(Kinds(b), (std::vector<std::uint16_t>{1, 1, 0, 0}));
    EXPECT_EQ(b.GetReadingTag(0), "t0");
    EXPECT_TRUE(b.GetReadingTag(3).isEmpty());
    // An added row has an empty kind set, so it isn't counted and CountedReadings stays 2.
    EXPECT_FALSE(b.IsCounted(3));
    EXPECT_EQ(b.CountedReadings(), 2);
    EXPECT_EQ(b.Readings, 2);
    b.SetRowCount(1);
    EXPECT_EQ(Values(b), (std::vector<double>{1}));
    b.SetRowCount(-3);
    EXPECT_EQ(b.Rows, 0);
}

TEST(BatchItem, SettersMarkStatisticsOnlyOnChange)
{
    TBatchItem b;
    AddRows(b, {{Reading, 1.0}});
    // Starting from fresh statistics, the next five calls store an equal value or kind, or touch
    // tags and the time stamp; none of them makes a recalculation due.
    b.CalculateStatistics();
    b.SetReading(0, 1.0);
    b.SetReadingType(0, Reading);
    b.SetReadingTag(0, "x");
    b.SetReadingSideTag(0, "y");
    b.SetTimeStamp(0, 5);
    EXPECT_FALSE(b.StatisticsOutOfDate());
    b.SetDataValue(0, 2.0);
    EXPECT_TRUE(b.StatisticsOutOfDate());
    // GetMean answers 2.0 with no call of CalculateStatistics in between, so the getter itself
    // deals with outdated statistics.
    EXPECT_EQ(b.GetMean(), 2.0);
    b.SetReadingType(0, Cancelled);
    EXPECT_TRUE(b.StatisticsOutOfDate());
    // Without this, the mark left by SetReadingType would hide what the limit setter does.
    b.CalculateStatistics();
    b.SetLowLimit(b.LowLimit); // limit setters always invalidate
    EXPECT_TRUE(b.StatisticsOutOfDate());
}

TEST(BatchItem, DeleteFirstRowsAndRemoveDateTimeRows)
{
    TBatchItem b;
    AddRows(b, {{DateLine, 40000.5}, {Reading, 1.0}, {DateLine, 40001.5}, {Reading, 2.0}});
    b.Readings = 2;
    TBatchItem copy;
    copy.Assign(&b);

    b.RemoveDateTimeRows();
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2}));
    // Rows 1 and 3 survive and move up to 0 and 1. Tag and time stamp move with the value: the new
    // row 1 has t3 and 100 + 3 = 103.
    EXPECT_EQ(b.GetReadingTag(0), "t1");
    EXPECT_EQ(b.GetReadingTag(1), "t3");
    EXPECT_EQ(b.GetTimeStamp(1), 103);
    EXPECT_EQ(b.Readings, 2);

    copy.DeleteFirstRows(3);
    EXPECT_EQ(Values(copy), (std::vector<double>{2}));
    EXPECT_EQ(copy.GetReadingTag(0), "t3");
    copy.DeleteFirstRows(1);
    EXPECT_EQ(copy.Rows, 0);
}

TEST(BatchItem, AssignCopiesEverythingAndDropsOldRows)
{
    TBatchItem source;
    source.Name = "B1";
    source.Description = "Top coat";
    source.Folder = "/data/";
    source.Slot = 7;
    source.Readings = 3;
    source.Tagged = true;
    source.CreationDate = 40000.25;
    source.UpdateDate = 40001.75;
    source.ProbeSerialNumber = "PS";
    source.ProbeType = "PT";
    source.ProbeSideType[0] = "S0";
    source.ProbeSideType[1] = "S1";
    source.MeasureType = 2;
    source.BatchType = 5;
    source.HighLimit = 3;
    source.Nominal = 2;
    source.LowLimit = 1;
    source.GaugeHighLimit = 4;
    source.GaugeLowLimit = 0.5;
    source.LowLimitApplied = source.NominalApplied = source.HighLimitApplied = true;
    source.Note = "N";
    source.GaugeSerialNumber = "G";
    source.BatchResolution = 2;
    source.BatchUnits = 1;
    source.BatchMiscUnits = "u";
    source.BatchMiscUnitsDesc = "units";
    source.Tags.Add("Site", "North");
    source.GaugeOffset = 0.1;
    source.Offset = 0.2;
    source.GaugeTypeID = "VOSTREL_X";
    source.TimeStampedReadings = true;
    source.Sequence = "Q";
    source.Tag = "T";
    source.CalibrationMethod = 4;
    source.CountedAverageCount = 5;
    source.NoOffsetColumn = true;
    AddRows(source, {{Reading, 1.5}, {Reading, 2.5}, {Cancelled, 9}});
    source.SetReadingSideTag(1, "A");
    source.CalculateStatistics();

    TBatchItem target;
    // Four rows against the source's three: a row left over from before, 96, would appear in
    // Values.
    AddRows(target, {{Reading, 99}, {Reading, 98}, {Reading, 97}, {Reading, 96}});
    target.Assign(&source);
    EXPECT_EQ(target.Name, "B1");
    EXPECT_EQ(target.GetTitle(), "B1 - Top coat");
    EXPECT_EQ(target.Folder, "/data/");
    EXPECT_EQ(target.Slot, 7);
    // Copied as stored, not recounted: two of the three rows count, the third is cancelled.
    EXPECT_EQ(target.Readings, 3);
    EXPECT_TRUE(target.Tagged);
    EXPECT_EQ(target.CreationDate, 40000.25);
    EXPECT_EQ(target.UpdateDate, 40001.75);
    EXPECT_EQ(target.GetProbeSubTypes(), "S0 & S1");
    EXPECT_EQ(target.ProbeSerialNumber + target.ProbeType, "PSPT");
    EXPECT_EQ(target.MeasureType, 2);
    EXPECT_EQ(target.BatchType, 5);
    EXPECT_EQ(target.HighLimit + target.Nominal + target.LowLimit + target.GaugeHighLimit + target.GaugeLowLimit, 10.5);
    EXPECT_TRUE(target.LowLimitApplied && target.NominalApplied && target.HighLimitApplied);
    EXPECT_EQ(target.Note + target.GaugeSerialNumber, "NG");
    EXPECT_EQ(target.BatchResolution, 2);
    EXPECT_EQ(target.BatchUnits, 1);
    EXPECT_EQ(target.BatchMiscUnits + target.BatchMiscUnitsDesc, "uunits");
    ASSERT_EQ(target.Tags.Count(), 1);
    EXPECT_EQ(target.Tags.GetItem(0)->Value, "North");
    EXPECT_EQ(target.GaugeOffset, 0.1);
    EXPECT_EQ(target.Offset, 0.2);
    EXPECT_EQ(target.GaugeTypeID, "VOSTREL_X");
    EXPECT_TRUE(target.TimeStampedReadings && target.NoOffsetColumn);
    EXPECT_EQ(target.Sequence + target.Tag, "QT");
    EXPECT_EQ(target.CalibrationMethod, 4);
    EXPECT_EQ(target.CountedAverageCount, 5);
    EXPECT_EQ(Values(target), (std::vector<double>{1.5, 2.5, 9}));
    EXPECT_EQ(target.GetReadingSideTag(1), "A");
    EXPECT_EQ(target.GetTimeStamp(2), 102);
    // The statistics came along: no recalculation is due.
    EXPECT_FALSE(target.StatisticsOutOfDate());
    // (1.5 + 2.5) / 2, without the cancelled 9.
    EXPECT_EQ(target.GetMean(), 2.0);

    // Tags are copied, not shared.
    source.Tags.GetItem(0)->Value = "South";
    EXPECT_EQ(target.Tags.GetItem(0)->Value, "North");

    TBatchItem empty;
    target.Assign(&empty);
    EXPECT_EQ(target.Rows, 0);
    // Without rows the answer is 0 and not -1, so a caller has to look at Rows before using it as
    // an index.
    EXPECT_EQ(target.GetLastReadingRow(), 0);

    try {
        target.Assign(nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot assign object to Batch item");
    }
    target.Assign(&target);
    EXPECT_EQ(target.Rows, 0);
}

TEST(BatchItem, ClearKeepsDescriptionAndTags)
{
    TBatchItem b;
    b.Name = "N";
    b.Description = "D";
    b.Tags.Add("a", "b");
    b.BatchType = 8;
    b.BatchUnits = 5;
    b.Offset = 1.5;
    b.CountedAverageCount = 3;
    AddRows(b, {{Reading, 1}});
    b.Readings = 1;
    // A cleared batch differs from a new one: BatchType becomes 3 instead of 0, and Offset and
    // CountedAverageCount keep their values along with the description and the tags.
    b.Clear();
    EXPECT_EQ(b.BatchType, 3);
    EXPECT_EQ(b.BatchUnits, 0);
    EXPECT_TRUE(b.Name.isEmpty());
    EXPECT_EQ(b.Description, "D");
    EXPECT_EQ(b.Tags.Count(), 1);
    EXPECT_EQ(b.Offset, 1.5);
    EXPECT_EQ(b.CountedAverageCount, 3);
    EXPECT_EQ(b.Rows, 0);
    EXPECT_EQ(b.Readings, 0);
    EXPECT_EQ(b.GetCount(), 0);
}

TEST(BatchItem, TitlesAndLetters)
{
    struct Case { const char *name, *description, *title; };
    const Case cases[] = {{"B1", "", "B1"}, {"B1", "Top coat", "B1 - Top coat"}, {"", "Top coat", "Top coat"}, {"", "", ""}};
    for (const Case &c : cases) {
        TBatchItem b;
        b.Name = c.name;
        b.Description = c.description;
        EXPECT_EQ(b.GetTitle(), c.title);
    }
    TBatchItem b;
    // The letters come in the order E, C, O. rtReading has no letter, so an ordinary reading gives
    // an empty text.
    AddRows(b, {{TReadingTypeSet{rtReading, rtCancelled, rtOffset}, 1},
                {TReadingTypeSet{rtReading, rtEdited, rtCancelled, rtOffset}, 1},
                {Reading, 1}});
    EXPECT_EQ(b.GetReadingTypeLetters(0), "CO");
    EXPECT_EQ(b.GetReadingTypeLetters(1), "ECO");
    EXPECT_EQ(b.GetReadingTypeLetters(2), "");
    b.ProbeSideType[1] = "Only";
    EXPECT_EQ(b.GetProbeSubTypes(), "Only");
}

TEST(BatchItem, RowOfCountedAndNearestTime)
{
    TBatchItem b;
    AddRows(b, {{DateLine, 1}, {Reading, 1}, {Cancelled, 2}, {DateLine, 1}, {Reading, 3}});
    struct Case { bool dates; int n; int row; };
    // The counted rows are 1 and 4. With dates set, the answer is that true row index. Without it,
    // the answer is the index the row would have if the date lines at 0 and 3 were not there: 1
    // becomes 0 and 4 becomes 2, the cancelled row still taking its place. An n past the last
    // counted row gives -1.
    const Case cases[] = {{false, 0, 0}, {false, 1, 2}, {true, 0, 1}, {true, 1, 4}, {false, 2, -1}, {true, 2, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(b.RowOfCounted(c.dates, c.n), c.row) << c.dates << " " << c.n;

    TBatchItem t;
    AddRows(t, {{Reading, 0}, {Reading, 0}});
    // Replaces the 100 and 101 from AddRows with 0 and 10, which puts 5 exactly midway. The tie
    // goes to the earlier row, and -1 is the answer for a batch without rows.
    t.SetTimeStamp(0, 0);
    t.SetTimeStamp(1, 10);
    EXPECT_EQ(t.IndexOfNearestTime(4), 0);
    EXPECT_EQ(t.IndexOfNearestTime(6), 1);
    EXPECT_EQ(t.IndexOfNearestTime(5), 0);
    EXPECT_EQ(t.IndexOfNearestTime(-100), 0);
    EXPECT_EQ(TBatchItem().IndexOfNearestTime(1), -1);
}

TEST(BatchItem, AverageReadingsLayouts)
{
    struct Case
    {
        // Readings per average. A last group that isn't full is dropped, and 0 or a negative
        // number leaves the batch empty.
        int group;
        // Lets cancelled readings fill places in a group without entering the mean.
        bool includeNonCounted;
        // Follows each average with group - 1 spacer rows, so a group keeps its length.
        bool keepLayout;
        std::vector<double> values;
        std::vector<std::uint16_t> kinds;
    };
    const std::uint16_t R = 0x0001, S = 0x0400;
    // The batch holds the readings 1 to 7; the date line and the spacer among them take no place
    // in a group. Groups of 3 give (1+2+3)/3 = 2 and (4+5+6)/3 = 5, and the 7 is dropped. One
    // group of 7 gives 28/7 = 4, and for 8 there are too few readings.
    const Case cases[] = {
        {3, false, false, {2, 5}, {R, R}},
        {3, false, true, {2, 0, 0, 5, 0, 0}, {R, S, S, R, S, S}},
        {2, false, false, {1.5, 3.5, 5.5}, {R, R, R}},
        {7, false, false, {4}, {R}},
        {8, false, false, {}, {}},
        {0, false, false, {}, {}},
        {-1, false, true, {}, {}},
        // The cancelled reading (100) takes a place, not a share.
        {3, true, false, {2, 5}, {R, R}},
    };
    for (const Case &c : cases) {
        TBatchItem b;
        AddRows(b, {{Reading, 1}, {DateLine, 40000}, {Reading, 2}, {Reading, 3}, {Reading, 4},
                    {Spacer, 0}, {Reading, 5}, {Reading, 6}, {Reading, 7}});
        // Makes the first group 1, cancelled 100, 3. Its mean is (1 + 3) / 2 = 2, since the
        // divisor is the number of counted readings and not the group size.
        if (c.includeNonCounted) {
            b.SetReadingType(2, Cancelled);
            b.SetReading(2, 100);
            b.SetReading(3, 3);
            // rows now: 1, date, cancelled 100, 3, 4, spacer, 5, 6, 7
        }
        b.TimeStampedReadings = true;
        b.AverageReadings(c.group, c.includeNonCounted, c.keepLayout);
        EXPECT_EQ(Values(b), c.values) << c.group << " " << c.keepLayout << " " << c.includeNonCounted;
        EXPECT_EQ(Kinds(b), c.kinds);
        for (int i = 0; i < b.Rows; ++i) {
            EXPECT_EQ(b.GetReadingSideTag(i), "AV");
            EXPECT_TRUE(b.GetReadingTag(i).isEmpty());
        }
        // Readings is renewed and leaves out the spacers: the kept layout has six rows but 2
        // readings.
        EXPECT_EQ(b.Readings, int(std::count(c.kinds.begin(), c.kinds.end(), R)));
        EXPECT_FALSE(b.TimeStampedReadings);
    }
}

TEST(BatchItem, AverageOfOnlyCancelledReadingsFailsWithoutChange)
{
    TBatchItem b;
    AddRows(b, {{Reading, 1}, {Reading, 2}, {Cancelled, 3}, {Cancelled, 4}});
    b.Readings = 2;
    // The first pair has a mean of 1.5, but the second has no counted reading to divide by. Rows,
    // kinds and tags are still the old ones after the throw, so a good first group must not be
    // written before the later ones are worked out.
    EXPECT_THROW(b.AverageReadings(2, true, false), EInvalidOp);
    EXPECT_EQ(Values(b), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Kinds(b), (std::vector<std::uint16_t>{1, 1, 5, 5}));
    EXPECT_EQ(b.GetReadingTag(0), "t0");
    EXPECT_EQ(b.Readings, 2);
}

} // namespace
