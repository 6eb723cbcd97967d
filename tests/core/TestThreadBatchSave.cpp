#include "tests/core/FileListFixtures.h"
#include "core/xml/GmXml.h"
#include "core/files/UnitThreadBatchSave.h"
#include "platform/UnitFileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <filesystem>
#include <utility>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace ThreadBatchSaveTests {

using namespace FileListFixtures;

class BatchSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Quick.ThreadBatchSave.CycleDelayMs = 1;
    }
    QString Path(const char *name) const { return Dir.path() + "/" + QString::fromUtf8(name); }

    // Queues a copy of a single-batch file with the given number of rows.
    void QueueRows(TThreadBatchSave &saver, const QString &path, int rows)
    {
        TFileItem item;
        item.FileName = path;
        item.FileType = FileTypes::SingleBatch;
        item.LoadState = LoadStates::Loaded;
        FillBatch(*item.Batch, rows);
        saver.QueueCopy(item);
    }
    static int RowsOnDisk(const QString &path)
    {
        TBatchItem b;
        b.LoadFromFile(path);
        return b.Rows;
    }
    static int SavedRows(TThreadBatchSave &saver, const QString &path)
    {
        std::lock_guard guard(saver.Saved.LockObject());
        const int i = saver.Saved.LastIndexOf(path, FileTypes::Any);
        return i < 0 ? -1 : saver.Saved.GetItem(i)->Batch->Rows;
    }
    QTemporaryDir Dir;
    TCoreTimings Quick;
};

TEST_F(BatchSaverTest, OneWriteOfTheNewestCopy)
{
    TThreadBatchSave saver(Quick); // cycles driven by hand
    const QString a = Path("A.tsb");
    for (int rows : {1, 2, 3})
        QueueRows(saver, a, rows);
    EXPECT_TRUE(saver.Cycle());
    EXPECT_EQ(saver.Queue.Count(), 0);
    EXPECT_EQ(RowsOnDisk(a), 3);
    EXPECT_EQ(SavedRows(saver, a), 3);
    EXPECT_FALSE(saver.Cycle());
}

TEST_F(BatchSaverTest, NewestQueuedFileFirstOlderCopiesDropped)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb"), b = Path("B.tsb");
    QueueRows(saver, a, 1);
    QueueRows(saver, b, 2);
    QueueRows(saver, a, 3);
    int writes = 0;
    saver.OnTaken = [&](const QString &name) {
        ++writes;
        EXPECT_EQ(name, writes == 1 ? a : b);
    };
    EXPECT_TRUE(saver.Cycle());
    EXPECT_EQ(saver.Queue.Count(), 1);
    EXPECT_EQ(RowsOnDisk(a), 3);
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(saver.Cycle());
    EXPECT_EQ(RowsOnDisk(b), 2);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(saver.Saved.Count(), 2);
}

TEST_F(BatchSaverTest, CopyQueuedDuringTheWriteStaysForTheNextCycle)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb");
    QueueRows(saver, a, 1);
    bool once = false;
    saver.OnTaken = [&](const QString &) {
        if (!once) {
            once = true;
            QueueRows(saver, a, 5);
        }
    };
    saver.Cycle();
    ASSERT_EQ(saver.Queue.Count(), 1);
    EXPECT_EQ(saver.Queue.GetItem(0)->Batch->Rows, 5);
    EXPECT_EQ(RowsOnDisk(a), 1);
    saver.Cycle();
    EXPECT_EQ(RowsOnDisk(a), 5);
}

TEST_F(BatchSaverTest, DeletedFileIsNotWrittenAgain)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb"), b = Path("B.tsb");
    MakeSingleBatchFile(a, 1);
    QueueRows(saver, b, 1);
    QueueRows(saver, a, 2);
    // The deletion lands after the saver took its copy and before the write.
    saver.OnTaken = [&](const QString &name) {
        if (name == a) {
            EXPECT_TRUE(saver.DeleteFile(a));
        }
    };
    EXPECT_TRUE(saver.Cycle());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(SavedRows(saver, a), -1);
    // The other file's copy is untouched by the deletion and written next.
    ASSERT_EQ(saver.Queue.Count(), 1);
    saver.OnTaken = {};
    EXPECT_TRUE(saver.Cycle());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(RowsOnDisk(b), 1);
    // Producers append nothing to a file that is gone.
    EXPECT_FALSE(saver.AppendLiveReading(a, 1.0, TReadingTypeSet{rtReading}, "", 40000));
    EXPECT_EQ(saver.Queue.Count(), 0);
}

TEST_F(BatchSaverTest, DeletionOfAnotherFileDuringAWriteKeepsNewerCopies)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb"), b = Path("B.tsb");
    QueueRows(saver, b, 1);
    QueueRows(saver, a, 1);
    saver.OnTaken = [&](const QString &) {
        saver.DeleteFile(b); // shifts the queue
        QueueRows(saver, a, 7);
    };
    saver.Cycle();
    saver.OnTaken = {};
    ASSERT_EQ(saver.Queue.Count(), 1);
    EXPECT_EQ(saver.Queue.GetItem(0)->Batch->Rows, 7);
    saver.Cycle();
    EXPECT_EQ(RowsOnDisk(a), 7);
}

// While the saver holds its copy of a file, the file is deleted, made again
// and a reading is appended to it: the old copy is not written over the new
// file, and the new content with its reading is.
TEST_F(BatchSaverTest, FileDeletedAndMadeAgainDuringAWriteKeepsItsNewContent)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb");
    MakeSingleBatchFile(a, 5);
    QueueRows(saver, a, 6); // the copy the saver takes
    saver.OnTaken = [&](const QString &) {
        saver.OnTaken = {};
        EXPECT_TRUE(saver.DeleteFile(a));
        MakeSingleBatchFile(a, 2);
        EXPECT_TRUE(saver.AppendLiveReading(a, 0.5, TReadingTypeSet{rtReading}, QString(), 0));
    };
    EXPECT_TRUE(saver.Cycle());
    EXPECT_EQ(RowsOnDisk(a), 2);
    ASSERT_EQ(saver.Queue.Count(), 1);
    EXPECT_TRUE(saver.Cycle());
    EXPECT_EQ(RowsOnDisk(a), 3);
    EXPECT_EQ(saver.Queue.Count(), 0);
}

// The deletion comes as the write begins (the write lock of its path held):
// it waits for the write to end, and the file and its saved copy stay
// deleted. A deletion that did not wait would be written over by the copy.
TEST_F(BatchSaverTest, FileDeletedDuringTheWriteStaysDeleted)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb");
    MakeSingleBatchFile(a, 1);
    QueueRows(saver, a, 5);
    bool removed = false;
    std::promise<void> asking;
    std::thread deleter;
    saver.OnWriting = [&](const QString &) {
        deleter = std::thread([&] {
            asking.set_value();
            removed = saver.DeleteFile(a);
        });
        asking.get_future().wait();
    };
    EXPECT_TRUE(saver.Cycle());
    deleter.join();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(SavedRows(saver, a), -1);
    EXPECT_EQ(saver.Queue.Count(), 0);
}

TEST_F(BatchSaverTest, LiveReadingAppendsToTheNewestContent)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tsb");
    EXPECT_FALSE(saver.AppendLiveReading(a, 1.0, TReadingTypeSet{rtReading}, "L", 40000));
    EXPECT_EQ(saver.Queue.Count(), 0);

    {
        TBatchItem b;
        FillBatch(b, 2);
        b.Offset = 0.5;
        b.SaveToFile(a);
    }
    ASSERT_TRUE(saver.AppendLiveReading(a, 10.0, TReadingTypeSet{rtReading}, "L", 40000.5));
    ASSERT_TRUE(saver.AppendLiveReading(a, 20.0, TReadingTypeSet{rtReading}, "R", 40000.75));
    ASSERT_EQ(saver.Queue.Count(), 2);
    const TFileItem &newest = *saver.Queue.GetItem(1);
    EXPECT_EQ(newest.FileType, FileTypes::SingleBatch);
    EXPECT_EQ(newest.LoadState, LoadStates::Loaded);
    const TBatchItem &batch = *newest.Batch;
    ASSERT_EQ(batch.Rows, 4);
    EXPECT_DOUBLE_EQ(batch.GetReading(2), 9.5);
    EXPECT_DOUBLE_EQ(batch.GetReading(3), 19.5);
    EXPECT_TRUE(batch.GetReadingType(3).Contains(rtOffset));
    EXPECT_TRUE(batch.GetReadingType(3).Contains(rtReading));
    EXPECT_EQ(batch.GetReadingSideTag(3), "R");
    EXPECT_EQ(batch.GetReadingTag(3), "");
    EXPECT_DOUBLE_EQ(batch.GetTimeStamp(3), 40000.75);
    EXPECT_EQ(batch.Readings, batch.CountedReadings());
    saver.Cycle();
    EXPECT_EQ(RowsOnDisk(a), 4);
}

TEST_F(BatchSaverTest, LoggerStartsFromTheSavedCopy)
{
    TThreadBatchSave saver(Quick);
    const QString e = Path("Climate.tse");
    MakeMultiBatchFile(e, {1, 1});
    TFileItem own;
    auto appendRow = [](TFileItem &item) {
        for (int i = 0; i < item.Batches()->Count(); ++i) {
            TBatchItem *b = item.Batches()->GetItem(i);
            const int row = b->Rows;
            b->SetRowCount(row + 1);
            b->SetReadingType(row, TReadingTypeSet{rtReading});
            b->SetReading(row, row);
        }
        return true;
    };
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow));
    saver.Cycle();
    TFileItem fresh; // a logger that starts over finds the saved copy
    ASSERT_TRUE(saver.UpdateLoggerFile(e, fresh, appendRow));
    saver.Cycle();
    TBatchList back;
    back.LoadFromFile(e);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetItem(1)->Rows, 3);
}

// One row of `value` added to every batch of a logged file, as the logger adds it.
void AppendLoggedRow(TFileItem &item, double value)
{
    for (int i = 0; i < item.Batches()->Count(); ++i) {
        TBatchItem *b = item.Batches()->GetItem(i);
        const int row = b->Rows;
        b->SetRowCount(row + 1);
        b->SetReadingType(row, TReadingTypeSet{rtReading});
        b->SetReading(row, value);
    }
}

// Logged rows 100, 101, ..., one per append; `During` runs once, inside the
// next append (what the saver does while the logger holds its copy).
struct TNumberedRows
{
    int Next = 100;
    std::function<void()> During;
    std::function<bool(TFileItem &)> Append()
    {
        return [this](TFileItem &item) {
            if (During)
                std::exchange(During, {})();
            AppendLoggedRow(item, Next++);
            return true;
        };
    }
};

// The first batch's readings as the file holds them.
QList<double> FirstBatchOnDisk(const QString &path)
{
    TBatchList back;
    back.LoadFromFile(path);
    QList<double> out;
    for (int row = 0; row < back.GetItem(0)->Rows; ++row)
        out.append(back.GetItem(0)->GetReading(row));
    return out;
}

// A copy the logger queues while an earlier one is being written is built
// on that earlier one; once it is written, the logger goes on from the
// queued copy and does not take the disk's new stamp for an edit made
// elsewhere. A real edit made elsewhere is read before the next row.
TEST_F(BatchSaverTest, LoggerKeepsRowsQueuedDuringAWriteAndReadsEditsMadeElsewhere)
{
    TThreadBatchSave saver(Quick);
    const QString e = Path("Climate.tse");
    MakeMultiBatchFile(e, {1, 1});
    TFileItem own;
    TNumberedRows rows;
    const auto appendRow = rows.Append();
    auto values = [&] { return FirstBatchOnDisk(e); };
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 100
    // The next row is logged while the first copy is being written.
    bool once = true;
    saver.OnTaken = [&](const QString &) {
        if (std::exchange(once, false)) {
            EXPECT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 101
        }
    };
    ASSERT_TRUE(saver.Cycle());
    ASSERT_EQ(saver.Queue.Count(), 1);
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 102
    while (saver.Cycle()) {
    }
    EXPECT_EQ(values(), (QList<double>{1, 100, 101, 102}));

    // Another program rewrites the file with a row of its own.
    {
        TBatchList edited;
        edited.LoadFromFile(e);
        for (int i = 0; i < edited.Count(); ++i) {
            TBatchItem *b = edited.GetItem(i);
            b->SetRowCount(b->Rows + 1);
            b->SetReadingType(b->Rows - 1, TReadingTypeSet{rtReading});
            b->SetReading(b->Rows - 1, 7);
        }
        edited.SaveToFile(e, false);
    }
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 103
    while (saver.Cycle()) {
    }
    EXPECT_EQ(values(), (QList<double>{1, 100, 101, 102, 7, 103}));
}

// The logger takes the newest copy, and while it adds its row the saver
// writes an earlier copy and updates the stamps of the copies queued: the
// row queued just after carries the stamp of the disk before that write. The
// next row still goes on from it, rather than from the disk, which lacks it.
TEST_F(BatchSaverTest, RowQueuedJustAfterAWriteIsKeptByTheNextOne)
{
    TThreadBatchSave saver(Quick);
    const QString e = Path("Climate.tse");
    MakeMultiBatchFile(e, {1, 1});
    TFileItem own;
    TNumberedRows rows;
    const auto appendRow = rows.Append();
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 100
    rows.During = [&] { EXPECT_TRUE(saver.Cycle()); }; // writes 100 meanwhile
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 101
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 102
    while (saver.Cycle()) {
    }
    EXPECT_EQ(FirstBatchOnDisk(e), (QList<double>{1, 100, 101, 102}));
}

// The file is held elsewhere, so a write fails; a row the logger adds just
// as that write is recorded goes on from the rows of the failed write, not
// from the copy saved before it (which still matches the untouched disk), and
// once the file is free every row reaches it.
TEST_F(BatchSaverTest, LoggerKeepsTheRowsOfAWriteThatFailedWhileTheFileWasHeld)
{
    Quick.GmXml.FileRetryMs = 1;
    TThreadBatchSave saver(Quick);
    const QString e = Path("Climate.tse");
    MakeMultiBatchFile(e, {1, 1});
    TFileItem own;
    TNumberedRows rows;
    const auto appendRow = rows.Append();
    auto values = [&] { return FirstBatchOnDisk(e); };
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 100
    ASSERT_TRUE(saver.Cycle());
    ASSERT_EQ(values(), (QList<double>{1, 100}));
    {
        auto held = TPathLock::Acquire(e, TPathLock::Shared);
        ASSERT_TRUE(held);
        ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 101
        // The write fails; the disk keeps its stamps, so the logger reads
        // nothing from it (it takes no write lock, which the saver holds).
        bool once = true;
        saver.OnRecorded = [&](const QString &) {
            if (std::exchange(once, false)) {
                EXPECT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 102
            }
        };
        ASSERT_TRUE(saver.Cycle());
        saver.OnRecorded = {};
        EXPECT_EQ(values(), (QList<double>{1, 100}));
    }
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 103
    while (saver.Cycle()) {
    }
    EXPECT_EQ(values(), (QList<double>{1, 100, 101, 102, 103}));
}

// A row queued just after a write carries the stamp of the disk before it;
// when the next write of that row fails (the file held elsewhere), the disk
// is still what the saver wrote last, and the next row goes on from the row
// that failed to reach it rather than reading the disk, which lacks it.
TEST_F(BatchSaverTest, AFailedWriteOfARowQueuedJustAfterAWriteLosesNoRow)
{
    Quick.GmXml.FileRetryMs = 1;
    TThreadBatchSave saver(Quick);
    const QString e = Path("Climate.tse");
    MakeMultiBatchFile(e, {1, 1});
    TFileItem own;
    TNumberedRows rows;
    const auto appendRow = rows.Append();
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 100
    rows.During = [&] { EXPECT_TRUE(saver.Cycle()); }; // writes 100 meanwhile
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 101
    {
        auto held = TPathLock::Acquire(e, TPathLock::Shared);
        ASSERT_TRUE(held);
        ASSERT_TRUE(saver.Cycle()); // 101 does not get in
        EXPECT_EQ(FirstBatchOnDisk(e), (QList<double>{1, 100}));
    }
    ASSERT_TRUE(saver.UpdateLoggerFile(e, own, appendRow)); // 102
    while (saver.Cycle()) {
    }
    EXPECT_EQ(FirstBatchOnDisk(e), (QList<double>{1, 100, 101, 102}));
}

// The logger's copy of one file is never taken for another file that
// happens to have the same time and size (the gauge was linked anew).
TEST_F(BatchSaverTest, LoggerLinkedAnewReadsTheNewFile)
{
    TThreadBatchSave saver(Quick);
    const QString a = Path("A.tse"), b = Path("B.tse");
    {
        TBatchList l;
        FillBatch(*l.Add(), 2, 1);
        l.SaveToFile(a, false);
        TBatchList m;
        FillBatch(*m.Add(), 2, 5);
        m.SaveToFile(b, false);
    }
    ASSERT_EQ(QFileInfo(a).size(), QFileInfo(b).size());
    const auto when = std::filesystem::last_write_time(a.toStdString());
    std::filesystem::last_write_time(b.toStdString(), when);
    TFileItem own;
    auto appendRow = [](TFileItem &item) {
        TBatchItem *batch = item.Batches()->GetItem(0);
        batch->SetRowCount(batch->Rows + 1);
        batch->SetReadingType(batch->Rows - 1, TReadingTypeSet{rtReading});
        batch->SetReading(batch->Rows - 1, 9);
        return true;
    };
    ASSERT_TRUE(saver.UpdateLoggerFile(a, own, appendRow));
    ASSERT_TRUE(saver.UpdateLoggerFile(b, own, appendRow));
    while (saver.Cycle()) {
    }
    TBatchList back;
    back.LoadFromFile(b);
    ASSERT_EQ(back.GetItem(0)->Rows, 3);
    EXPECT_EQ(back.GetItem(0)->GetReading(0), 5);
    EXPECT_EQ(back.GetItem(0)->GetReading(2), 9);
}

TEST_F(BatchSaverTest, StoppingWritesEverythingQueued)
{
    TCoreTimings slow = Quick;
    slow.ThreadBatchSave.CycleDelayMs = 10000; // only the stop drains the queue
    auto saver = std::make_unique<TThreadBatchSave>(slow);
    saver->Start();
    for (int i = 0; i < 5; ++i)
        QueueRows(*saver, Path(QByteArray::number(i).append(".tsb").constData()), i + 1);
    saver->Terminate();
    saver->WaitFor();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RowsOnDisk(Path(QByteArray::number(i).append(".tsb").constData())), i + 1);
    EXPECT_EQ(saver->Queue.Count(), 0);
}

// Several gauges linked to the same files append at once while the saver
// writes: no reading may be lost.
TEST_F(BatchSaverTest, ConcurrentProducersLoseNoReading)
{
    const QString files[] = {Path("Shared.tsb"), Path("Other.tsb")};
    for (const QString &f : files)
        MakeSingleBatchFile(f, 0);
    auto saver = std::make_unique<TThreadBatchSave>(Quick);
    saver->Start();
    constexpr int Producers = 4;
    constexpr int Readings = 40;
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p)
        threads.emplace_back([&, p] {
            for (int r = 0; r < Readings; ++r)
                EXPECT_TRUE(saver->AppendLiveReading(files[(p + r) % 2], p * 1000 + r, TReadingTypeSet{rtReading},
                                                     "", 40000 + r));
        });
    std::thread deleter([&] {
        // Deletions of unrelated files run alongside.
        for (int i = 0; i < 10; ++i) {
            const QString extra = Path("extra.tsb");
            MakeSingleBatchFile(extra, 1);
            saver->DeleteFile(extra);
        }
    });
    for (auto &t : threads)
        t.join();
    deleter.join();
    saver->Terminate();
    saver->WaitFor();
    TBatchItem shared, other;
    shared.LoadFromFile(files[0]);
    other.LoadFromFile(files[1]);
    EXPECT_EQ(shared.Rows + other.Rows, Producers * Readings);
    EXPECT_EQ(shared.Rows, Producers * Readings / 2);
    EXPECT_EQ(shared.Readings, shared.Rows);
    EXPECT_FALSE(QFileInfo::exists(Path("extra.tsb")));
}

} // namespace ThreadBatchSaveTests
