/*
 * Checks how a monitor follows the batch file linked to one gauge and hands its content to
 * OnChange after a load. Each case writes files into a temporary data folder, links one of them to
 * a gauge id and sets OnChange before the first look, so that no load goes uncounted. The first
 * cases call Pass by hand, where OnChange has already run when Pass returns. The later ones call
 * Start and must serve the main thread, because the monitor's thread waits there for OnChange to
 * run.
 */
#include "core/folders/UnitThreadBatchMonitor.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "tests/core/FileListFixtures.h"
#include "tests/core/folders/FolderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <utime.h>

namespace ThreadBatchMonitorTests {

using namespace FileListFixtures;
using namespace FolderTestSupport;

class BatchMonitor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // A short period, so that the threaded case sees a changed file after about 20 ms.
        Quick.PeriodMs = 20;
        QDir().mkpath(Data + "Site");
    }

    // Records each OnChange: the gauge, the batch count and the first batch's rows.
    void Record(TThreadBatchMonitor &monitor)
    {
        // The handler writes into the fixture, so a monitor must be gone before the fixture is;
        // the cases keep theirs as locals of the test body.
        monitor.OnChange = [this](TFileItem *item, std::int32_t gaugeId) {
            Gauges.push_back(gaugeId);
            Batches.push_back(item->Batches()->Count());
            // -1 marks an item without batches and keeps it apart from a first batch that has 0
            // rows.
            Rows.push_back(item->Batches()->Count() ? item->Batches()->GetItem(0)->Rows : -1);
        };
    }
    // OnChange adds one entry to Rows per call, so its size is the number of events since the last
    // clear.
    int Events() const { return static_cast<int>(Rows.size()); }
    // Sets a file's last-write time (seconds since the epoch).
    static void SetTime(const QString &path, std::time_t t)
    {
        utimbuf times{t, t};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // Order matters here: Data is built from Dir, and Gauges_ from Data. Destruction runs
    // backwards, so the gauge list scope ends before the folder is removed.
    QTemporaryDir Dir;
    QString Data = Dir.path() + "/Data/";
    TGaugeListScope Gauges_{Data, QString()};
    std::vector<std::int32_t> Gauges;
    std::vector<int> Batches;
    std::vector<int> Rows;
    TThreadBatchMonitorTimings Quick;
};

// Every kind of batch file reaches OnChange with its batches in Batches().
TEST_F(BatchMonitor, EveryFileKindArrivesInBatches)
{
    // Batches also picks the writer: 1 makes a single batch file, 3 makes batches of 4, 2 and 1
    // rows, and 2 makes batches of 4 and 5 rows. The first batch has 4 rows in each, so one check
    // on Rows fits all.
    const struct
    {
        const char *Name;
        int Batches;
    } cases[] = {{"Site/One.tsb", 1}, {"Site/Several.tsd", 3}, {"Site/Climate.tse", 2}};
    for (const auto &c : cases) {
        const QString path = Data + c.Name;
        if (c.Batches == 1)
            MakeSingleBatchFile(path, 4);
        else
            MakeMultiBatchFile(path, c.Batches == 3 ? std::initializer_list<int>{4, 2, 1}
                                                     : std::initializer_list<int>{4, 5});
        TGaugeListScope::Link(9, c.Name);
        TThreadBatchMonitor monitor(Data, 9, Quick);
        Record(monitor);
        monitor.Pass();
        // Must stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_EQ(Events(), 1) << c.Name;
        EXPECT_EQ(Gauges.back(), 9);
        EXPECT_EQ(Batches.back(), c.Batches) << c.Name;
        EXPECT_EQ(Rows.back(), 4) << c.Name;
        EXPECT_EQ(monitor.FileItem->FileName, path);
        // The monitor is new in each turn but the records belong to the fixture; left uncleared,
        // the next turn would count 2 events.
        Gauges.clear();
        Batches.clear();
        Rows.clear();
    }
}

// Passes driven by hand: what reloads the file and what does not.
TEST_F(BatchMonitor, ReloadsOnlyWhenTimeOrSizeMoved)
{
    const QString path = Data + "Site/Linked.tsb";
    MakeSingleBatchFile(path, 3, 1.0);
    // Integer division drops the odd second: 1700000001 gives 1700000000, less an hour 1699996400.
    // That time and the one a second later fall in the same two-second step.
    const std::time_t even = (std::time(nullptr) / 2) * 2 - 3600;
    SetTime(path, even);
    TGaugeListScope::Link(5, "Site/Linked.tsb");
    TThreadBatchMonitor monitor(Data, 5, Quick);
    Record(monitor);

    monitor.Pass();
    ASSERT_EQ(Events(), 1) << "the first pass loads";
    monitor.Pass();
    EXPECT_EQ(Events(), 1) << "nothing changed";

    // Rewritten with the same size within the same two-second DOS step.
    MakeSingleBatchFile(path, 3, 2.0);
    // Writing the file moved its time to now, which alone would reload it, so the time is put back
    // into the old step.
    SetTime(path, even + 1);
    monitor.Pass();
    EXPECT_EQ(Events(), 1) << "same size, same DOS time: not reloaded";
    // The reading is still 1.0 and not the 2.0 now on disk, so the content was kept and not just
    // the event left out.
    EXPECT_EQ(monitor.FileItem->Batches()->GetItem(0)->GetReading(0), 1.0);

    // 5 rows instead of 3 change the size while the time stays in its step, so the size alone has
    // to cause the reload.
    MakeSingleBatchFile(path, 5);
    SetTime(path, even + 1);
    monitor.Pass();
    ASSERT_EQ(Events(), 2) << "a new size reloads";
    EXPECT_EQ(Rows.back(), 5);

    // A damaged file keeps the last content and raises nothing, until it is whole again.
    WriteText(path, "<?xml version=\"1.0\"?>\r\n<Batch><Rows>9</Rows>");
    monitor.Pass();
    monitor.Pass();
    EXPECT_EQ(Events(), 2);
    EXPECT_EQ(monitor.FileItem->Batches()->GetItem(0)->Rows, 5);
    MakeSingleBatchFile(path, 6);
    monitor.Pass();
    ASSERT_EQ(Events(), 3);
    EXPECT_EQ(Rows.back(), 6);
}

// The steps run in order on one monitor, each starting from the state the last one left. A link
// that cannot be loaded raises nothing and leaves the last content in place.
TEST_F(BatchMonitor, LinkChangesAndLostLinks)
{
    MakeSingleBatchFile(Data + "Site/A.tsb", 2);
    MakeSingleBatchFile(Data + "Site/B.tsb", 7);
    // A loadable file beside the data folder, so the step that links to it is refused for its
    // place and not because the file is missing.
    MakeSingleBatchFile(Dir.path() + "/Outside.tsb", 1);
    TGaugeListScope::Link(5, "Site/A.tsb");
    TThreadBatchMonitor monitor(Data, 5, Quick);
    Record(monitor);
    monitor.Pass();
    ASSERT_EQ(Events(), 1);

    const struct
    {
        const char *What;
        std::function<void()> Change;
        // The running total since the test began, not the events of this step.
        int Events;
        int Rows; // of the monitor's content afterwards
    } steps[] = {
        {"relinked to another file", [] { TGaugeListScope::Link(5, "Site/B.tsb"); }, 2, 7},
        {"linked file deleted", [&] { QFile::remove(Data + "Site/B.tsb"); }, 2, 7},
        {"link to a name outside the data folder", [] { TGaugeListScope::Link(5, "../Outside.tsb"); }, 2, 7},
        {"unlinked", [] { TGaugeListScope::Link(5, QString()); }, 2, 7},
        {"linked again", [] { TGaugeListScope::Link(5, "Site/A.tsb"); }, 3, 2},
        {"gauge removed", [&] {
             // The file is rewritten after its gauge is gone: a monitor still following it would
             // show 8 rows instead of 2.
             TGaugeListScope::Remove(5);
             MakeSingleBatchFile(Data + "Site/A.tsb", 8);
         }, 3, 2},
    };
    for (const auto &s : steps) {
        s.Change();
        monitor.Pass();
        EXPECT_EQ(Events(), s.Events) << s.What;
        EXPECT_EQ(monitor.FileItem->Batches()->GetItem(0)->Rows, s.Rows) << s.What;
    }
}

TEST_F(BatchMonitor, ThreadReloadsWithinAPeriod)
{
    const QString path = Data + "Site/Live.tsd";
    MakeMultiBatchFile(path, {3});
    TGaugeListScope::Link(4, "Site/Live.tsd");
    auto monitor = std::make_unique<TThreadBatchMonitor>(Data, 4, Quick);
    Record(*monitor);
    monitor->Start();
    ASSERT_TRUE(PumpUntil([&] { return Events() == 1; })) << "the first look is at once";
    // The second batch changes the size, so the reload does not depend on the file time reaching a
    // new step.
    MakeMultiBatchFile(path, {3, 12});
    ASSERT_TRUE(PumpUntil([&] { return Events() == 2; }));
    EXPECT_EQ(Batches.back(), 2);
    // Five periods of 20 ms, enough for several looks at the unchanged file.
    PumpFor(100);
    EXPECT_EQ(Events(), 2) << "no change, no event";
    monitor.reset();
}

// The owner stops the monitor while it waits for the main thread to run
// OnChange: the wait serves the call, and the thread ends.
TEST_F(BatchMonitor, StopWhileOnChangeWaitsForTheMainThread)
{
    MakeSingleBatchFile(Data + "Site/A.tsb", 2);
    TGaugeListScope::Link(3, "Site/A.tsb");
    THoldingInvoker mainThread;
    auto monitor = std::make_unique<TThreadBatchMonitor>(Data, 3, Quick);
    Record(*monitor);
    monitor->Start();
    ASSERT_TRUE(mainThread.WaitForPost()) << "the monitor did not call OnChange";
    EXPECT_EQ(Events(), 0);
    monitor->Terminate();
    // The monitor's thread is blocked on its posted call. A wait that did not run that call would
    // never return.
    monitor->WaitFor();
    EXPECT_TRUE(monitor->Finished());
    EXPECT_EQ(Events(), 1) << "served by the wait";
}

TEST_F(BatchMonitor, ExceptionEndsTheMonitor)
{
    MakeSingleBatchFile(Data + "Site/A.tsb", 2);
    TGaugeListScope::Link(3, "Site/A.tsb");
    auto monitor = std::make_unique<TThreadBatchMonitor>(Data, 3, Quick);
    int calls = 0;
    // Throws out of OnChange on the first load. The exception ends the thread, so no second call
    // follows, and it is kept in FatalException.
    monitor->OnChange = [&](TFileItem *, std::int32_t) {
        ++calls;
        throw Exception("handler failed");
    };
    monitor->Start();
    ASSERT_TRUE(PumpUntil([&] { return monitor->Finished(); })) << "the monitor kept running";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(monitor->FatalException());
}

} // namespace ThreadBatchMonitorTests
