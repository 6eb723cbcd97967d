// Operations across the batches of a list.
#include "core/batch/UnitBatchList.h"
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace TestBatchListImpl {

// The list owns the new batch. The returned pointer serves to set it up and holds until the batch
// is deleted or the list is cleared or destroyed.
TBatchItem *AddNamed(TBatchList &list, const QString &name)
{
    TBatchItem *b = list.Add();
    b->Name = name;
    return b;
}

QStringList Names(const TBatchList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list[i]->Name);
    return names;
}

void AddTimedRows(TBatchItem &b, std::initializer_list<std::pair<double, bool>> rows)
{
    int i = b.Rows;
    b.SetRowCount(b.Rows + int(rows.size()));
    for (const auto &[time, dateLine] : rows) {
        b.SetReadingType(i, dateLine ? TReadingTypeSet{rtDateTime} : TReadingTypeSet{rtReading});
        b.SetTimeStamp(i, time);
        ++i;
    }
}

TEST(BatchList, BasicsAndIndexErrors)
{
    TBatchList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MaxReadings(), 0);
    // Holds for an empty list, because there is no batch that says otherwise.
    EXPECT_TRUE(list.AllTimeStamped());
    AddNamed(list, "A")->Readings = 3;
    AddNamed(list, "B")->Readings = 7;
    AddNamed(list, "a")->Readings = 5;
    // The case of letters matters: a is found third, not at the A in front.
    EXPECT_EQ(list.IndexOfName("a"), 2);
    EXPECT_EQ(list.IndexOfName("C"), -1);
    EXPECT_EQ(list.MaxReadings(), 7);
    EXPECT_FALSE(list.AllTimeStamped());
    EXPECT_THROW(list.GetItem(3), EListError);
    EXPECT_THROW(list.GetItem(-1), EListError);
    EXPECT_THROW(list.Delete(3), EListError);
    list.Delete(1);
    EXPECT_EQ(Names(list), QStringList({"A", "a"}));
    // Ownership passes to the caller and then back. AddItem appends at the end, which is why a
    // comes before A afterwards.
    std::unique_ptr<TBatchItem> taken = list.Extract(0);
    EXPECT_EQ(taken->Name, "A");
    EXPECT_EQ(list.Count(), 1);
    list.AddItem(std::move(taken));
    EXPECT_EQ(Names(list), QStringList({"a", "A"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(BatchList, TaggingAndTotals)
{
    TBatchList list;
    for (const char *name : {"A", "B", "A", "a"}) {
        TBatchItem *b = AddNamed(list, name);
        b->Readings = 10;
        b->SetRowCount(3);
        b->SetReadingType(0, TReadingTypeSet{rtReading});
        b->SetReadingType(1, TReadingTypeSet{rtReading, rtCancelled});
    }
    list.SetTaggedByName("A", true);
    EXPECT_EQ(list.TaggedCount(), 2);
    // The two totals have different sources: TaggedReadings adds the stored Readings, 10 + 10,
    // while TaggedCountedReadings looks at the rows, where one of three in each batch counts, 1 +
    // 1.
    EXPECT_EQ(list.TaggedReadings(), 20);
    EXPECT_EQ(list.TaggedCountedReadings(), 2);
    list.SetTaggedByName("A", false);
    EXPECT_EQ(list.TaggedCount(), 0);
}

TEST(BatchList, DistinctNames)
{
    TBatchList list;
    for (const char *name : {"Deck", "hull", "DECK", "Hull", "keel", "deck"})
        AddNamed(list, name);
    // Unlike IndexOfName and tagging, this ignores case: six batches give three names, in order of
    // first appearance and in the spelling met first.
    EXPECT_EQ(list.DistinctNameCount(), 3);
    EXPECT_EQ(list.GetDistinctName(0), "Deck");
    EXPECT_EQ(list.GetDistinctName(1), "hull");
    EXPECT_EQ(list.GetDistinctName(2), "keel");
    EXPECT_THROW(list.GetDistinctName(3), EListError);
}

TEST(BatchList, CopyAndAssignByName)
{
    TBatchList list;
    AddNamed(list, "A")->Slot = 1;
    AddNamed(list, "B")->Slot = 2;
    AddNamed(list, "A")->Slot = 3;
    TBatchList part;
    AddNamed(part, "old");
    // Replaces what the target held, so the batch named old is gone, and keeps the order of the
    // list.
    list.CopyBatchesNamed("A", &part);
    ASSERT_EQ(part.Count(), 2);
    EXPECT_EQ(part[0]->Slot, 1);
    EXPECT_EQ(part[1]->Slot, 3);

    part[0]->Slot = 11;
    part[1]->Slot = 33;
    // Pairs by order among equal names: the first A of the list takes part[0], the second takes
    // part[1], and B is passed over.
    list.AssignBatchesNamed("A", &part);
    EXPECT_EQ(list[0]->Slot, 11);
    EXPECT_EQ(list[1]->Slot, 2);
    EXPECT_EQ(list[2]->Slot, 33);

    // One batch is left for the two named A, and the shortfall raises an exception.
    part.Delete(1);
    EXPECT_THROW(list.AssignBatchesNamed("A", &part), EListError);

    TBatchList copy;
    AddNamed(copy, "x");
    // Null leaves the list as it was, whereas TBatchItem::Assign throws on it.
    copy.Assign(nullptr);
    EXPECT_EQ(Names(copy), QStringList({"x"}));
    copy.Assign(&list);
    EXPECT_EQ(Names(copy), QStringList({"A", "B", "A"}));
    EXPECT_NE(copy[0], list[0]);
}

TEST(BatchList, MakeNamesUnique)
{
    struct Case { QStringList names, unique; };
    // The first batch of a name keeps it, later ones get a number in brackets. In the third case A
    // (2) is already taken, so that name is extended in turn to A (2) (2). Names that differ in
    // case are left alone, and an empty name is numbered like the others.
    const Case cases[] = {
        {{"A", "B", "A", "A"}, {"A", "B", "A (2)", "A (3)"}},
        {{"A", "A", "A"}, {"A", "A (2)", "A (3)"}},
        {{"A", "A (2)", "A"}, {"A", "A (2)", "A (2) (2)"}},
        {{"a", "A"}, {"a", "A"}},
        {{"", ""}, {"", " (2)"}},
    };
    for (const Case &c : cases) {
        TBatchList list;
        for (const QString &n : c.names)
            AddNamed(list, n);
        list.MakeNamesUnique();
        EXPECT_EQ(Names(list), c.unique) << c.names.join(',').toStdString();
    }
}

TEST(BatchList, SortByName)
{
    struct Case { QStringList names, sorted; };
    // The expected orders go by length first, then by text without regard to case. So 10 comes
    // after b because it is longer, which also puts Batch 2 before Batch 10, and batch 1 comes
    // before Batch 2 despite its small letter.
    const Case cases[] = {
        {{"10", "9", "b", "A"}, {"9", "A", "b", "10"}},
        {{"Batch 10", "Batch 2", "batch 1"}, {"batch 1", "Batch 2", "Batch 10"}},
        {{"100", "20", "3"}, {"3", "20", "100"}},
    };
    for (const Case &c : cases) {
        TBatchList list;
        for (const QString &n : c.names)
            AddNamed(list, n);
        list.SortByName();
        EXPECT_EQ(Names(list), c.sorted) << c.names.join(',').toStdString();
    }
}

TEST(BatchList, MergedTimeStamps)
{
    TBatchList list;
    AddTimedRows(*list.Add(), {{1, false}, {3, false}});
    AddTimedRows(*list.Add(), {{2, false}, {3, false}});
    // Positions run through the time stamps of both batches in ascending order. The 3 occurs in
    // both but is given once, and 0 stands for a position past the end.
    const double expected[] = {1, 2, 3, 0, 0};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(list.GetMergedTimeStamp(false, n), expected[n]) << n;

    // Date rows: skipped unless included.
    TBatchList dated;
    AddTimedRows(*dated.Add(), {{0.5, true}, {1, false}, {4, true}});
    AddTimedRows(*dated.Add(), {{2, false}});
    EXPECT_EQ(dated.GetMergedTimeStamp(false, 0), 1);
    EXPECT_EQ(dated.GetMergedTimeStamp(false, 1), 2);
    // With date rows the order is 0.5, 1, 2, 4, so position 3 is the date line at 4.
    EXPECT_EQ(dated.GetMergedTimeStamp(true, 0), 0.5);
    EXPECT_EQ(dated.GetMergedTimeStamp(true, 3), 4);
    // Only date rows remain after the last reading: 0, not the largest double.
    EXPECT_EQ(dated.GetMergedTimeStamp(false, 2), 0);
    TBatchList onlyDates;
    AddTimedRows(*onlyDates.Add(), {{5, true}});
    EXPECT_EQ(onlyDates.GetMergedTimeStamp(false, 0), 0);
    EXPECT_EQ(TBatchList().GetMergedTimeStamp(false, 0), 0);

    // A time stamp that is not a number is passed over instead of stopping
    // the walk for good.
    TBatchList odd;
    // Comparisons with NaN are false, so a search for the next smallest time must not take one as
    // its reference value.
    AddTimedRows(*odd.Add(), {{std::nan(""), false}});
    AddTimedRows(*odd.Add(), {{7, false}});
    EXPECT_EQ(odd.GetMergedTimeStamp(false, 0), 7);
    EXPECT_EQ(odd.GetMergedTimeStamp(false, 1), 0);
}

TEST(BatchList, CombineMeasurementsKeepsStoredValues)
{
    struct Case { std::vector<int> units; int unit; int resolution; };
    const Case cases[] = {
        {{buMicrons, buMils}, buMicrons, 1},        // a tie goes to the lower code
        {{buMils, buMicrons, buMils}, buMils, 2},   // the unit used most
        {{buCelsius, buCelsius}, buCelsius, 1},
        {{buInches, buMillimeters, buInches}, buInches, 4},
    };
    for (const Case &c : cases) {
        TBatchList list;
        for (size_t i = 0; i < c.units.size(); ++i) {
            TBatchItem *b = AddNamed(list, QStringLiteral("B%1").arg(i));
            b->BatchType = c.units[i] >= buCelsius ? btClimaticTemperature : btCoating;
            b->BatchUnits = std::uint8_t(c.units[i]);
            // Differs from the expected resolutions, which shows that the combined batch takes its
            // own from the chosen unit, such as 2 for mils and 4 for inches, and not from its
            // parts.
            b->BatchResolution = 3;
            b->Readings = 1;
            b->Folder = "/data/";
            b->SetRowCount(1);
            b->SetReadingType(0, TReadingTypeSet{rtReading});
            // Gives the batches different stored values: 0.025, 0.05, 0.075. They arrive unchanged
            // even where microns and mils are mixed, because a stored value doesn't depend on the
            // unit it is shown in.
            b->SetReading(0, 0.025 * (i + 1));
            b->SetTimeStamp(0, 100);
        }
        std::unique_ptr<TBatchItem> combined = list.Combine();
        EXPECT_EQ(combined->BatchType, btCombinedMeasurements);
        EXPECT_EQ(combined->BatchUnits, c.unit);
        EXPECT_EQ(combined->BatchResolution, c.resolution);
        ASSERT_EQ(combined->Rows, int(c.units.size()));
        for (int i = 0; i < combined->Rows; ++i) {
            EXPECT_EQ(combined->GetReading(i), 0.025 * (i + 1));
            // Time stamps are not carried over when several batches are combined: the 100 set
            // above has become 0.
            EXPECT_EQ(combined->GetTimeStamp(i), 0);
        }
        EXPECT_EQ(combined->Readings, int(c.units.size()));
        // The folder survives because the parts share it; in the next test the folders differ and
        // the result has none.
        EXPECT_EQ(combined->Folder, "/data/");
    }
}

TEST(BatchList, CombineMiscellaneousTakesShownValues)
{
    TBatchList list;
    TBatchItem *coating = AddNamed(list, "Deck");
    coating->Description = "Top coat";
    coating->BatchType = btCoating;
    coating->BatchUnits = buMicrons;
    coating->BatchResolution = 1;
    coating->Readings = 1;
    coating->Folder = "/a/";
    coating->TimeStampedReadings = true;
    coating->SetRowCount(2);
    coating->SetReadingType(0, TReadingTypeSet{rtDateTime});
    coating->SetDataValue(0, 40000.5);
    coating->SetReadingType(1, TReadingTypeSet{rtReading});
    coating->SetReading(1, 0.025);
    coating->SetReadingTag(1, "t");
    coating->SetReadingSideTag(1, "s");
    coating->SetHighLimitApplied(true);
    TBatchItem *climate = AddNamed(list, "Air");
    climate->BatchType = btClimatic;
    climate->BatchMiscUnits = "%RH";
    climate->BatchResolution = 3;
    // Says 2 for a batch with one cancelled row. The combined 3 = 1 + 2 is therefore a sum of the
    // stored numbers, not a count of rows.
    climate->Readings = 2;
    climate->Folder = "/b/";
    climate->SetRowCount(1);
    climate->SetReadingType(0, TReadingTypeSet{rtReading, rtCancelled});
    climate->SetReading(0, 55.5);

    std::unique_ptr<TBatchItem> combined = list.Combine();
    EXPECT_EQ(combined->Name, "Combined (Deck - Top coat, Air)");
    EXPECT_EQ(combined->BatchType, btCombinedMiscellaneous);
    EXPECT_EQ(combined->BatchResolution, 3);
    EXPECT_EQ(combined->ProbeType, "Combined");
    EXPECT_GT(combined->CreationDate, 40000);
    EXPECT_EQ(combined->CreationDate, combined->UpdateDate);
    EXPECT_EQ(combined->HighLimit, 1.0);
    EXPECT_FALSE(combined->HighLimitApplied || combined->NominalApplied || combined->LowLimitApplied);
    EXPECT_FALSE(combined->TimeStampedReadings);
    ASSERT_EQ(combined->Rows, 3);
    EXPECT_EQ(combined->GetDataValue(0), 40000.5); // a date line stays a date
    // The stored 0.025 is shown in microns as 25, a factor of 1000. The comparison allows for
    // rounding in the conversion, while the unconverted 55.5 below has to match exactly.
    EXPECT_DOUBLE_EQ(combined->GetReading(1), 25.0);
    EXPECT_EQ(combined->GetReadingTag(1), "t");
    EXPECT_EQ(combined->GetReadingSideTag(1), "s");
    EXPECT_EQ(combined->GetReading(2), 55.5);
    EXPECT_EQ(combined->GetReadingType(2), (TReadingTypeSet{rtReading, rtCancelled}));
    EXPECT_EQ(combined->Readings, 3);
    EXPECT_EQ(combined->Folder, "");

    // Incompatible standard units combine as shown, too.
    climate->BatchType = btClimaticTemperature;
    climate->BatchUnits = buFahrenheit;
    combined = list.Combine();
    EXPECT_EQ(combined->BatchType, btCombinedMiscellaneous);
    // The stored 55.5 is shown as 55.5 * 9 / 5 + 32 = 131.9.
    EXPECT_NEAR(combined->GetReading(2), 55.5 * 9 / 5 + 32, 1e-9);
}

TEST(BatchList, CombineOfNoneOrOne)
{
    TBatchList list;
    // No batches give an empty batch rather than a null pointer, and its name isn't put in the
    // Combined form.
    std::unique_ptr<TBatchItem> none = list.Combine();
    EXPECT_EQ(none->Rows, 0);
    EXPECT_TRUE(none->Name.isEmpty());
    TBatchItem *only = AddNamed(list, "Only");
    only->BatchUnits = buMils;
    only->SetRowCount(2);
    only->SetTimeStamp(1, 5);
    // A single batch is copied as it is: it gets no Combined name, and the time stamp 5 is kept,
    // which a combination of several would set to 0.
    std::unique_ptr<TBatchItem> copy = list.Combine();
    EXPECT_EQ(copy->Name, "Only");
    EXPECT_EQ(copy->BatchUnits, buMils);
    EXPECT_EQ(copy->GetTimeStamp(1), 5);
}

TEST(BatchList, LockIsRecursiveAndExcludesOtherThreads)
{
    TBatchList list;
    list.Lock();
    list.Lock(); // the same thread may take it again
    // Written by the other thread while this one reads it, so it has to be atomic.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // lock_guard calls lock and unlock in small letters, so TBatchList has to offer these for
        // the same lock that Lock and Unlock work on.
        std::lock_guard<TBatchList> guard(list);
        entered = true;
    });
    QThread::msleep(20);
    EXPECT_FALSE(entered.load());
    // Gives back one of two holds; the lock becomes free when Unlock has been called as often as
    // Lock.
    list.Unlock();
    QThread::msleep(20);
    EXPECT_FALSE(entered.load());
    list.Unlock();
    // Until the thread has ended, entered may still be false, and neither it nor the list may go
    // out of scope while the thread uses them.
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
