// Merging an edited batch file with what reached the file meanwhile: one
// side's changes are taken, both sides' appended rows kept, clashes named
// and settled by the preferred side; and the saver's edit step, which
// writes the result in place of every queued copy.
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/batch/UnitBatchMerge.h"
#include "core/files/UnitThreadBatchSave.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace BatchMergeTests {

void Fill(TBatchItem &b, const std::vector<double> &values)
{
    b.BatchType = 3;
    b.SetRowCount(int(values.size()));
    for (int i = 0; i < int(values.size()); ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, values[size_t(i)]);
        b.SetTimeStamp(i, 45000 + i);
    }
    // Brings Readings in line with the rows just set, as changing rows doesn't do so.
    b.Readings = b.CountedReadings();
}

std::vector<double> Values(const TBatchItem &b)
{
    std::vector<double> v;
    for (int i = 0; i < b.Rows; ++i)
        v.push_back(b.GetReading(i));
    return v;
}

// Readings isn't touched, so a correct number in the merged batch shows that the merge counts
// anew: 5 in the first case, though both inputs say 3. The time stamp comes from the value, so a 4
// appended on both sides gives two equal rows with 46004, which can be recognised as one.
void Append(TBatchItem &b, double value)
{
    const int row = b.Rows;
    b.SetRowCount(row + 1);
    b.SetReadingType(row, TReadingTypeSet{rtReading});
    b.SetReading(row, value);
    b.SetTimeStamp(row, 46000 + value);
}

TEST(BatchMerge, ChangesOfEachSideAreKept)
{
    struct TCase
    {
        const char *What;
        // Each function changes its own copy of the base rows {1, 2, 3}; the fields after it say
        // what the merged batch must hold.
        std::function<void(TBatchItem &)> Mine, Theirs;
        std::vector<double> Rows;
        QString Note;
        double HighLimit;
    };
    // No pair clashes: where one side differs from the base its version is taken, and an equal
    // change on both sides counts once.
    const TCase cases[] = {
        {"a reading edited here, readings appended there",
         [](TBatchItem &m) { m.SetReading(1, 9); }, [](TBatchItem &t) { Append(t, 4); Append(t, 5); },
         {1, 9, 3, 4, 5}, QString(), 0},
        {"appended on both sides: theirs, then these",
         [](TBatchItem &m) { Append(m, 7); }, [](TBatchItem &t) { Append(t, 4); },
         {1, 2, 3, 4, 7}, QString(), 0},
        {"the same row appended on both sides is one row",
         [](TBatchItem &m) { Append(m, 4); }, [](TBatchItem &t) { Append(t, 4); },
         {1, 2, 3, 4}, QString(), 0},
        {"header fields changed apart",
         [](TBatchItem &m) { m.SetHighLimit(0.08); }, [](TBatchItem &t) { t.Note = QStringLiteral("dock"); },
         {1, 2, 3}, QStringLiteral("dock"), 0.08},
        {"rows cleared there, rows untouched here",
         [](TBatchItem &m) { m.SetHighLimit(0.08); }, [](TBatchItem &t) { t.SetRowCount(0); },
         {}, QString(), 0.08},
        {"the same change on both sides",
         [](TBatchItem &m) { m.SetReading(0, 5); }, [](TBatchItem &t) { t.SetReading(0, 5); },
         {5, 2, 3}, QString(), 0},
    };
    for (const TCase &c : cases) {
        TBatchList base, mine, theirs, result;
        Fill(*base.Add(), {1, 2, 3});
        // Both sides are copied from the base before they are changed, because the merge knows a
        // change by its difference from the base.
        mine.Assign(&base);
        theirs.Assign(&base);
        c.Mine(*mine.GetItem(0));
        c.Theirs(*theirs.GetItem(0));
        QList<TMergeClash> clashes;
        // Ends the test on a refusal, since the result would then have no batch for GetItem to
        // return.
        ASSERT_TRUE(MergeBatchLists(base, mine, theirs, TMergePreference::None, result, clashes)) << c.What;
        EXPECT_TRUE(clashes.isEmpty()) << c.What;
        EXPECT_EQ(Values(*result.GetItem(0)), c.Rows) << c.What;
        EXPECT_EQ(result.GetItem(0)->Note, c.Note) << c.What;
        EXPECT_EQ(result.GetItem(0)->HighLimit, c.HighLimit) << c.What;
        EXPECT_EQ(result.GetItem(0)->Readings, int(c.Rows.size())) << c.What;
    }
}

TEST(BatchMerge, ClashesAreNamedAndSettledByThePreferredSide)
{
    TBatchList base, mine, theirs, result;
    Fill(*base.Add(), {1, 2, 3});
    Fill(*base.Add(), {4, 5});
    mine.Assign(&base);
    theirs.Assign(&base);
    // Sets up one clash of each kind: both sides change row 0 of the second batch and the
    // description of the first. The 6 appended on one side is no clash and appears in both settled
    // results.
    mine.GetItem(1)->SetReading(0, 40);
    theirs.GetItem(1)->SetReading(0, 41);
    mine.GetItem(0)->Description = QStringLiteral("mine");
    theirs.GetItem(0)->Description = QStringLiteral("theirs");
    Append(*theirs.GetItem(1), 6);
    QList<TMergeClash> clashes;
    EXPECT_FALSE(MergeBatchLists(base, mine, theirs, TMergePreference::None, result, clashes));
    // A refused merge hands back no batches, just the clashes, in batch order.
    EXPECT_EQ(result.Count(), 0);
    ASSERT_EQ(clashes.size(), 2);
    EXPECT_EQ(clashes[0].Batch, 0);
    EXPECT_TRUE(clashes[0].Header);
    EXPECT_EQ(clashes[1].Batch, 1);
    EXPECT_EQ(clashes[1].Row, 0);
    ASSERT_TRUE(MergeBatchLists(base, mine, theirs, TMergePreference::Mine, result, clashes));
    EXPECT_EQ(result.GetItem(0)->Description, QStringLiteral("mine"));
    EXPECT_EQ(Values(*result.GetItem(1)), (std::vector<double>{40, 5, 6}));
    // The result and the clashes are passed in again without being emptied, so the merge has to
    // replace what they held.
    ASSERT_TRUE(MergeBatchLists(base, mine, theirs, TMergePreference::Theirs, result, clashes));
    EXPECT_EQ(result.GetItem(0)->Description, QStringLiteral("theirs"));
    EXPECT_EQ(Values(*result.GetItem(1)), (std::vector<double>{41, 5, 6}));
    // Batches added on one side while the other changed something clash too.
    TBatchList more;
    more.Assign(&base);
    more.Add();
    EXPECT_FALSE(MergeBatchLists(base, mine, more, TMergePreference::None, result, clashes));
    ASSERT_EQ(clashes.size(), 1);
    // -1 marks a clash over the list of batches as a whole, not over a particular batch.
    EXPECT_EQ(clashes[0].Batch, -1);
    // ... but not when the other side left the file alone.
    ASSERT_TRUE(MergeBatchLists(base, base, more, TMergePreference::None, result, clashes));
    // The two batches of the base and the added one.
    EXPECT_EQ(result.Count(), 3);
}

TEST(BatchMerge, TheSaversEditStepStartsFromTheNewestCopyAndReplacesTheQueue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("live.tsb"));
    TBatchItem disk;
    Fill(disk, {1, 2, 3});
    disk.SaveToFile(path);
    TThreadBatchSave saver; // never started: only the edit step runs
    // Two live readings are queued, not yet written.
    ASSERT_TRUE(saver.AppendLiveReading(path, 4, TReadingTypeSet{rtReading}, QString(), 45010));
    ASSERT_TRUE(saver.AppendLiveReading(path, 5, TReadingTypeSet{rtReading}, QString(), 45011));
    TBatchFile out;
    int newestRows = -1;
    // The callback fills the last argument, and its return value decides whether that is written.
    // It starts from newest, as an edit based on the file alone would lose the queued readings.
    // gtest's ASSERT macros don't fit inside it because they return void.
    ASSERT_TRUE(saver.SaveEdit(path, out, [&](const TBatchFile *newest, const QString &problem, TBatchFile &to) {
        EXPECT_TRUE(problem.isEmpty());
        newestRows = newest ? newest->FirstBatch()->Rows : -1;
        to.Assign(newest);
        to.FirstBatch()->Note = QStringLiteral("edited");
        return true;
    }));
    // Three rows on disk plus the two queued readings.
    EXPECT_EQ(newestRows, 5);
    {
        // Queue and Saved are each read under their own lock, and the inner block releases it
        // before the test goes on.
        std::lock_guard guard(saver.Queue.LockObject());
        // The queued copy has to go: written later, it would undo the edit. Its readings are
        // already in the file.
        EXPECT_EQ(saver.Queue.Count(), 0);
    }
    TBatchItem back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Rows, 5);
    EXPECT_EQ(back.Note, QStringLiteral("edited"));
    // SaveEdit also brings the caller's object up to date with the size of the file as written.
    EXPECT_EQ(out.FileSize, FileSizeOf(path));
    {
        std::lock_guard guard(saver.Saved.LockObject());
        ASSERT_EQ(saver.Saved.Count(), 1);
        EXPECT_EQ(saver.Saved.GetItem(0)->Batch->Note, QStringLiteral("edited"));
    }
    // A damaged file and a missing one reach the edit as null, with and
    // without a reason; declining writes nothing.
    QFile::resize(path, 40);
    QString reason;
    const bool written = saver.SaveEdit(path, out, [&](const TBatchFile *newest, const QString &problem, TBatchFile &) {
        EXPECT_EQ(newest, nullptr);
        reason = problem;
        return false;
    });
    EXPECT_FALSE(written);
    EXPECT_FALSE(reason.isEmpty());
    // Declining leaves even a damaged file as it was, at its 40 bytes.
    EXPECT_EQ(QFileInfo(path).size(), 40);
    QFile::remove(path);
    saver.SaveEdit(path, out, [&](const TBatchFile *newest, const QString &problem, TBatchFile &) {
        EXPECT_EQ(newest, nullptr);
        EXPECT_TRUE(problem.isEmpty());
        return false;
    });
    // Nor does declining create a file that was missing.
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace BatchMergeTests
