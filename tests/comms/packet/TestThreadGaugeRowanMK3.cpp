// The Rowan mk3 download and logging thread end to end: the simulated
// climate gauge on a pseudo-terminal ("COM7", the product's serial adapter)
// or behind a stand-in FTDI chip, the linked ".tse" file written by the
// real batch saver and read back.
#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "comms/monitors/UnitThreadUSBMonitor.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "tests/comms/FakeFtdiControl.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "core/xml/GmXml.h"
#include "platform/UnitD2xx.h"
#include "platform/UnitFileLock.h"
#include "platform/UnitDateTime.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>

using namespace GaugeThreadTest;

namespace ThreadRowanMK3Test {

constexpr int RowanMK3Com = 7;
using RowanSim = TSimPacketGauge;

// Wire order: RH, Ts, Ta, Td, Delta T, Tdb, Twb (hundredths).
QList<int> WireOrder(int rh, int ts, int ta, int td = 900, int dt = 600, int tdb = 2100, int twb = 1700)
{
    return {rh, ts, ta, td, dt, tdb, twb};
}

struct TRowanRun : TPtyThreadRun
{
    explicit TRowanRun(std::uint8_t mode, int configuredBaud = 115200)
        : TPtyThreadRun(TSimPacketModel::RowanMK3, QString::fromLatin1(GaugeTypeIdHolly), mode, configuredBaud, RowanMK3Com)
    {
        // No test here is about a gauge that answers late: a reply is waited
        // for however slowly a loaded machine runs the two sides, so a sample
        // is never skipped and the connection never given up on the clock.
        W.Timings.PacketTimeouts.ByteMs = 60000;
        W.Timings.PacketTimeouts.PacketMs = 60000;
        W.Timings.PacketThread.PollWaitMs = 60000;
        W.Timings.PacketThread.PollBudgetMs = 60000;
    }
    // "?" the gauge has answered.
    int LiveRequests()
    {
        return Sim.Locked([](TSimPacketGauge &g) { return g.LiveRequests; });
    }
    // Samples the logger read and handed to the saver.
    int Logged() { return Rowan().GetLoggedSamples(); }
    TThreadGaugeRowanMK3 &Rowan() { return static_cast<TThreadGaugeRowanMK3 &>(*T); }
};

// An empty linked climate file of eight channel batches, as a download
// makes them; returns its path.
QString MakeClimateFile(TThreadWorld &w, const QString &name, double taOffset = 0)
{
    TBatchItem entry;
    entry.Name = name;
    std::unique_ptr<TBatchList> channels = TThreadGaugeRowanMK3::MakeChannelBatches(entry);
    for (int i = 0; i < channels->Count(); ++i) {
        (*channels)[i]->SetRowCount(0);
        (*channels)[i]->Readings = 0;
    }
    (*channels)[1]->Offset = taOffset;
    const QString path = w.Dir.filePath(QStringLiteral("Data/") + name + QStringLiteral(".tse"));
    channels->SaveToFile(path, false);
    return path;
}

// A new empty climate file linked to the gauge, which answers its n-th
// request with a relative humidity of n %; returns the file's path.
QString LogIntoNewClimateFile(TRowanRun &r, const QString &name)
{
    const QString path = MakeClimateFile(r.W, name);
    r.W.EditGauge(r.Key, [&name](TGaugeItem &g) { g.BatchFileName = name + QStringLiteral(".tse"); });
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.LiveValuesOf = [](int n) { return RowanSim::ClimateValues(WireOrder(n * 100, 1500, 2000)); };
        return 0;
    });
    return path;
}

void FillRows(TBatchItem &b, int rows)
{
    b.SetRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        b.SetReadingType(i, TReadingTypeSet{rtReading});
        b.SetReading(i, i);
    }
    b.Readings = b.CountedReadings();
}

// The readings of a batch, for a message.
QString RowsText(const TBatchItem &b)
{
    QStringList values;
    for (int row = 0; row < b.Rows; ++row)
        values << QString::number(b.GetReading(row));
    return values.join(u' ');
}

std::unique_ptr<TBatchList> LoadClimateFile(const QString &path)
{
    auto list = std::make_unique<TBatchList>();
    list->LoadFromFile(path);
    return list;
}

// The logger's clock, driven by the test; counts the passes that read it.
struct TTestClock
{
    std::atomic<std::uint32_t> Now{0};
    std::atomic<int> Calls{0};
    std::function<std::uint32_t()> Source()
    {
        return [this] {
            ++Calls;
            return Now.load();
        };
    }
    // Waits until the logger has come round n more times.
    bool Passes(int n)
    {
        const int until = Calls.load() + n;
        return WaitUntil([&] { return Calls.load() >= until; });
    }
};

// Waits until the saver has written everything queued so far.
bool SaverDrained(TRowanRun &r)
{
    return WaitUntil([&] {
        std::lock_guard guard(r.W.Saver->Queue.LockObject());
        return r.W.Saver->Queue.Count() == 0;
    });
}

// What another program's hand leaves in the logged file.
const QString HandDescription = QStringLiteral("SH, checked by hand");

// Stops the run and its saver and loads the logged file, which must still
// hold its eight batches and the description written by hand.
void StopAndLoadHandEdited(TRowanRun &r, const QString &path, std::unique_ptr<TBatchList> &file)
{
    r.Stop();
    r.W.StopSaver();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
    file = LoadClimateFile(path);
    ASSERT_EQ(file->Count(), 8);
    EXPECT_EQ((*file)[7]->Description, HandDescription);
}

} // namespace ThreadRowanMK3Test

using namespace ThreadRowanMK3Test;

// A download: each picked batch becomes eight channel batches (header and
// readings mapped from the wire order, specific humidity computed), a
// picked empty batch is dropped, an unpicked one passes unchanged; after
// OnBatchReadings the list is as before. The poll uses 115200 whatever the
// configured rate, and the 128 x 128 screen is read.
TEST(ThreadRowanMK3, DownloadMakesChannelBatches)
{
    TRowanRun r(GaugeMode::Download, 9600);
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.Batches = {RowanSim::RowanBatch("Tank 4", 2,
                                     {WireOrder(5000, 1500, 2000), WireOrder(5100, 1510, 2010), WireOrder(-32768, 1520, 2020),
                                      WireOrder(5300, -10, -32768)}),
                     RowanSim::RowanBatch("Empty", 5, {}), RowanSim::RowanBatch("Other", 7, {WireOrder(1, 2, 3), WireOrder(4, 5, 6)})};
        QByteArray packed(128 * 16, char(0));
        packed[5 * 128 + 100] = char(0x01); // pixel (100, 40)
        g.StoreScreen(128, 16, packed);
        return 0;
    });
    r.Create();
    struct TSeen
    {
        QString Name, Description;
        int Type = 0, Units = 0, Rows = 0, Readings = 0;
        bool NoOffset = false, Stamped = false, High = false, Low = false;
        double HighLimit = 0;
        QString MiscUnits;
        QList<double> Values;
        QList<TReadingTypeSet> Kinds;
        TDateTime Stamp1 = 0;
    };
    QList<TSeen> seen;
    r.T->OnBatchReadings = [&] {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        for (int i = 0; i < r.T->BatchList.Count(); ++i) {
            const TBatchItem &b = *r.T->BatchList[i];
            TSeen s;
            s.Name = b.Name;
            s.Description = b.Description;
            s.Type = b.BatchType;
            s.Units = b.BatchUnits;
            s.Rows = b.Rows;
            s.Readings = b.Readings;
            s.NoOffset = b.NoOffsetColumn;
            s.Stamped = b.TimeStampedReadings;
            s.High = b.HighLimitApplied;
            s.Low = b.LowLimitApplied;
            s.HighLimit = b.HighLimit;
            s.MiscUnits = b.BatchMiscUnits;
            for (int row = 0; row < b.Rows; ++row) {
                s.Values.append(b.GetReading(row));
                s.Kinds.append(b.GetReadingType(row));
            }
            if (b.Rows > 1 && b.TimeStampedReadings)
                s.Stamp1 = b.GetTimeStamp(1);
            seen.append(s);
        }
        r.Log.Add(QStringLiteral("BatchReadings"));
    };
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connected")) << r.Events().toStdString();
    EXPECT_TRUE(r.T->GetScreenSupported());
    EXPECT_EQ(r.T->GetScreenHeight(), 128);
    EXPECT_TRUE(r.T->GetScreenEnabled());
    {
        TScreenAspen image;
        r.T->GetScreen(image);
        ASSERT_EQ(image.Height(), 128);
        EXPECT_TRUE(image.PixelOn(100, 40));
        EXPECT_FALSE(image.PixelOn(100, 41));
    }
    r.T->SetState(GaugeState::BatchList);
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        ASSERT_EQ(r.T->BatchList.Count(), 3);
        for (int i = 0; i < 3; ++i)
            r.T->BatchList[i]->Tagged = r.T->BatchList[i]->Name != "Other";
    }
    r.T->SetState(GaugeState::Download);
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Events().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetState() == GaugeState::Idle; }));

    ASSERT_EQ(seen.size(), 9);
    EXPECT_EQ(seen[0].Name, "Other");
    EXPECT_EQ(seen[0].Rows, 0); // passed on as listed
    const char *descriptions[] = {"RH", "Ta", "Ts", "Td", "Delta T", "Tdb", "Twb", "SH"};
    const int types[] = {8, 12, 12, 12, 12, 12, 12, 13};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TSeen &s = seen[i + 1];
        EXPECT_EQ(s.Name, "Tank 4");
        EXPECT_EQ(s.Description, descriptions[i]);
        EXPECT_EQ(s.Type, types[i]);
        EXPECT_EQ(s.Rows, 4);
        EXPECT_TRUE(s.Stamped);
        EXPECT_EQ(s.NoOffset, i == 4);
        EXPECT_EQ(s.Stamp1, PacketProtocol::RowanMK3TimeToDateTime(86400 + 60));
    }
    EXPECT_EQ(seen[1].MiscUnits, "%RH");
    EXPECT_EQ(seen[2].Units, 5);
    EXPECT_EQ(seen[8].Units, 7);
    // Ta is wire channel 2: its header limit and its values.
    EXPECT_NEAR(seen[2].HighLimit, 30.02, 1e-4);
    EXPECT_TRUE(seen[2].High);
    EXPECT_TRUE(seen[2].Low);
    EXPECT_EQ(seen[2].Values, (QList<double>{20.0, 20.1, 20.2, 0.0}));
    EXPECT_EQ(seen[3].Values, (QList<double>{15.0, 15.1, 15.2, -0.1})); // Ts
    EXPECT_NEAR(seen[1].Values[0], 50.0, 1e-12);
    EXPECT_TRUE(seen[1].Kinds[2].Contains(rtCancelled));
    EXPECT_EQ(seen[1].Readings, 3);
    // Specific humidity of RH 50 % and Ta 20 ºC; none where either is missing.
    EXPECT_NEAR(seen[8].Values[0], 7.20, 0.005);
    EXPECT_TRUE(seen[8].Kinds[2].Contains(rtCancelled));
    EXPECT_TRUE(seen[8].Kinds[3].Contains(rtCancelled));
    EXPECT_EQ(seen[8].Readings, 2);

    // Then the list as before the download.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        return r.T->BatchList.Count() == 3;
    }));
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        EXPECT_EQ(r.T->BatchList[2]->Name, "Tank 4");
        EXPECT_TRUE(r.T->BatchList[2]->Tagged);
    }
    const QStringList commands = r.Commands();
    EXPECT_TRUE(commands.contains("B|2"));
    EXPECT_TRUE(commands.contains("C|2"));
    EXPECT_FALSE(commands.contains("B|5"));
    EXPECT_FALSE(commands.contains("C|5"));
    EXPECT_FALSE(commands.contains("C|7"));

    // The 128 x 128 screen goes to its eight pages.
    TScreenAspen image;
    image.SetSize(128, 128);
    image.Clear();
    image.SetPixel(3, 120, true);
    r.T->SetScreen(image);
    r.T->SetScreenEnabled(true);
    r.T->SetState(GaugeState::Screen);
    ASSERT_TRUE(r.Log.WaitFor("ScreenWritten"));
    const QList<int> pages = r.Sim.Locked([](TSimPacketGauge &g) { return g.PagesWritten; });
    EXPECT_EQ(pages, (QList<int>{0x200 - 16, 0x200 - 15, 0x200 - 14, 0x200 - 13, 0x200 - 12, 0x200 - 11,
                                 0x200 - 10, 0x200 - 9}));
    r.Stop();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
}

// The logger on a clock the test drives: the first sample at once (even
// before the interval has passed since tick 0), none at exactly the
// interval, one just past it, never two for one interval; rows carry the
// limit, the offset and the cancelled channels.
TEST(ThreadRowanMK3, LoggingFollowsTheIntervalLimitAndOffset)
{
    struct Case
    {
        bool LimitOn;
        int Count;
        int Rows; // after six samples
    };
    const Case cases[] = {{true, 4, 4}, {true, 0, 6}, {false, 2, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.LimitOn) + " " + std::to_string(c.Count));
        TRowanRun r(GaugeMode::Live);
        r.W.StartSaver();
        const QString path = MakeClimateFile(r.W, QStringLiteral("Hold 2"), 1.0);
        r.W.EditGauge(r.Key, [&](TGaugeItem &g) {
            g.BatchFileName = QStringLiteral("Hold 2.tse");
            g.LimitReadings = c.LimitOn;
            g.LimitReadingCount = c.Count;
        });
        r.Sim.Locked([](TSimPacketGauge &g) {
            // Sample n: RH n %, and no RH at all in the third.
            g.LiveValuesOf = [](int n) { return RowanSim::ClimateValues(WireOrder(n == 3 ? -32768 : n * 100, 1500, 2000)); };
            return 0;
        });
        r.Create();
        TTestClock clock;
        clock.Now = 500;
        r.Rowan().LogClock = clock.Source();
        r.T->SetLoggingInterval(1000);
        r.T->SetLastLogTick(0);
        r.Start();
        ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == 1; })) << r.Events().toStdString();
        ASSERT_TRUE(clock.Passes(3));
        EXPECT_EQ(r.LiveRequests(), 1);
        EXPECT_EQ(r.T->GetLastLogTick(), 500u);
        clock.Now = 1500; // exactly one interval: not yet
        ASSERT_TRUE(clock.Passes(3));
        EXPECT_EQ(r.LiveRequests(), 1);
        for (int n = 2; n <= 6; ++n) {
            clock.Now = clock.Now + (n == 2 ? 1 : 1001);
            ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == n; })) << n;
            ASSERT_TRUE(clock.Passes(3));
            EXPECT_EQ(r.LiveRequests(), n);
        }
        r.Stop();
        r.W.StopSaver();
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
        EXPECT_EQ(r.T->GetLiveReading().Tick, 0u); // logging publishes no live reading

        auto file = LoadClimateFile(path);
        ASSERT_EQ(file->Count(), 8);
        const int first = 6 - c.Rows + 1; // the oldest sample kept
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const TBatchItem &b = *(*file)[i];
            ASSERT_EQ(b.Rows, c.Rows);
            for (int row = 0; row < b.Rows; ++row) {
                const int n = first + row;
                TReadingTypeSet kind = b.GetReadingType(row);
                EXPECT_TRUE(kind.Contains(rtReading));
                EXPECT_TRUE(kind.Contains(rtEdited));
                EXPECT_EQ(kind.Contains(rtOffset), i == 1);
                const bool cancelled = n == 3 && (i == 0 || i == 7);
                EXPECT_EQ(kind.Contains(rtCancelled), cancelled) << "sample " << n;
                EXPECT_TRUE(b.GetReadingSideTag(row).isEmpty());
                if (i == 0) {
                    EXPECT_NEAR(b.GetReading(row), n == 3 ? 0.0 : n, 1e-9);
                } else if (i == 1) {
                    EXPECT_NEAR(b.GetReading(row), 19.0, 1e-9); // 20.00 less the offset
                } else if (i == 2) {
                    EXPECT_NEAR(b.GetReading(row), 15.0, 1e-9);
                } else if (i == 7 && !cancelled) {
                    EXPECT_NEAR(b.GetReading(row), PacketProtocol::SpecificHumidity(20.0, n), 1e-9);
                }
            }
            EXPECT_EQ(b.Readings, b.CountedReadings());
        }
        // One time for the eight rows of a sample.
        EXPECT_EQ((*file)[0]->GetTimeStamp(0), (*file)[7]->GetTimeStamp(0));
    }
}

// A short interval on the real clock with a slow disk, so that samples are
// queued while earlier ones are being written; halfway the file is edited
// elsewhere (rows dropped, a description changed). Every sample is in the
// file once, in order, after the edit.
TEST(ThreadRowanMK3, ShortIntervalLoggingKeepsEveryRowAndEditsMadeElsewhere)
{
    TRowanRun r(GaugeMode::Live);
    r.W.Timings.PacketThread.LogCheckMs = 2;
    r.W.Saver = std::make_unique<TThreadBatchSave>(r.W.CoreTimings);
    r.W.Saver->OnTaken = [](const QString &) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    SetBatchSaver(r.W.Saver.get());
    r.W.Saver->Start();
    const QString path = LogIntoNewClimateFile(r, QStringLiteral("Bay"));
    r.Create();
    // The real clock, frozen at the last sample while paused.
    std::atomic<bool> paused{false};
    std::atomic<int> calls{0};
    TThreadGaugeComms *t = r.T.get();
    r.Rowan().LogClock = [&paused, &calls, t] {
        ++calls;
        return paused ? t->GetLastLogTick() : GetTickCount32();
    };
    const auto pause = [&] {
        paused = true;
        const int until = calls.load() + 2; // a sample under way has ended
        ASSERT_TRUE(WaitUntil([&] { return calls.load() >= until; }));
        ASSERT_TRUE(SaverDrained(r));
    };
    r.T->SetLoggingInterval(10);
    r.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= 20; }, 30000));
    pause();
    {
        // Another program edits the file: the first five rows go, and the
        // SH batch gets a new description.
        auto file = LoadClimateFile(path);
        for (int i = 0; i < file->Count(); ++i) {
            TBatchItem &b = *(*file)[i];
            b.DeleteFirstRows(5);
            b.Readings = b.CountedReadings();
        }
        (*file)[7]->Description = HandDescription;
        file->SaveToFile(path, false);
    }
    const int before = r.LiveRequests();
    paused = false;
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= before + 20; }, 30000));
    pause();
    const int samples = r.Logged();
    EXPECT_EQ(samples, r.LiveRequests()) << "every answer is logged";
    std::unique_ptr<TBatchList> file;
    ASSERT_NO_FATAL_FAILURE(StopAndLoadHandEdited(r, path, file));
    const TBatchItem &rh = *(*file)[0];
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ((*file)[i]->Rows, samples - 5) << i << ", RH " << RowsText(rh).toStdString();
    for (int row = 0; row < rh.Rows; ++row)
        ASSERT_NEAR(rh.GetReading(row), row + 6, 1e-9) << "row " << row << ", RH " << RowsText(rh).toStdString();
}

// The file is held by another user while logging goes on: the writes in
// that time fail, the logger keeps the rows in memory, and the first write
// after the file is free carries every one of them.
TEST(ThreadRowanMK3, LoggingGoesOnWhileTheFileIsHeldElsewhere)
{
    TRowanRun r(GaugeMode::Live);
    r.W.Timings.PacketThread.LogCheckMs = 2;
    r.W.CoreTimings.GmXml.FileRetryMs = 50;
    r.W.StartSaver();
    const QString path = LogIntoNewClimateFile(r, QStringLiteral("Held"));
    r.Create();
    std::atomic<bool> paused{false};
    std::atomic<int> calls{0};
    TThreadGaugeComms *t = r.T.get();
    r.Rowan().LogClock = [&paused, &calls, t] {
        ++calls;
        return paused ? t->GetLastLogTick() : GetTickCount32();
    };
    r.T->SetLoggingInterval(10);
    r.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= 5; }));
    int held = 0;
    {
        // Open for reading elsewhere: no write gets in meanwhile.
        auto lock = TPathLock::Acquire(path, TPathLock::Shared);
        ASSERT_TRUE(lock);
        held = r.LiveRequests();
        ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= held + 10; }));
        // Nothing of that time is on disk yet.
        EXPECT_LE((*LoadClimateFile(path))[0]->Rows, held + 1);
    }
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= held + 15; }));
    paused = true;
    const int until = calls.load() + 2;
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= until; }));
    const int samples = r.Logged();
    EXPECT_EQ(samples, r.LiveRequests()) << "every answer is logged";
    r.Stop();
    r.W.StopSaver();
    auto file = LoadClimateFile(path);
    const TBatchItem &rh = *(*file)[0];
    ASSERT_EQ(rh.Rows, samples);
    for (int row = 0; row < rh.Rows; ++row)
        ASSERT_NEAR(rh.GetReading(row), row + 1, 1e-9) << "row " << row;
}

// Another program changes the file and keeps it open, so that the logger
// cannot read the change: the sample of that time is kept, and goes into the
// file with the next one, after the other program's change.
TEST(ThreadRowanMK3, ASampleTheFileCouldNotTakeGoesInWithTheNext)
{
    TRowanRun r(GaugeMode::Live);
    r.W.CoreTimings.GmXml.FileRetryMs = 50;
    r.W.StartSaver();
    const QString path = LogIntoNewClimateFile(r, QStringLiteral("Busy"));
    r.Create();
    TTestClock clock;
    clock.Now = 500;
    r.Rowan().LogClock = clock.Source();
    r.T->SetLoggingInterval(1000);
    r.T->SetLastLogTick(0);
    r.Start();
    const auto sample = [&](int n) {
        clock.Now = clock.Now + 1001;
        ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == n; })) << n;
        ASSERT_TRUE(clock.Passes(3)); // that sample's pass has ended
    };
    ASSERT_TRUE(WaitUntil([&] { return r.Logged() == 1; }));
    ASSERT_TRUE(SaverDrained(r));
    {
        auto file = LoadClimateFile(path);
        (*file)[7]->Description = HandDescription;
        file->SaveToFile(path, false);
    }
    {
        auto held = TPathLock::Acquire(path, TPathLock::Exclusive);
        ASSERT_TRUE(held);
        sample(2);
        EXPECT_EQ(r.Logged(), 1) << "the file could not be read";
    }
    sample(3);
    EXPECT_EQ(r.Logged(), 3) << "the kept sample went in with the next";
    std::unique_ptr<TBatchList> file;
    ASSERT_NO_FATAL_FAILURE(StopAndLoadHandEdited(r, path, file));
    const TBatchItem &rh = *(*file)[0];
    ASSERT_EQ(rh.Rows, 3) << RowsText(rh).toStdString();
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(rh.GetReading(row), row + 1, 1e-9) << "row " << row;
    EXPECT_LE(rh.GetTimeStamp(1), rh.GetTimeStamp(2)) << "each sample keeps the time it was taken";
}

// The interval is measured across the wrap of the 32-bit tick count.
TEST(ThreadRowanMK3, IntervalAcrossTheTickWrap)
{
    TRowanRun r(GaugeMode::Live);
    r.W.StartSaver();
    MakeClimateFile(r.W, QStringLiteral("Wrap"));
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Wrap.tse"); });
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.LiveValues = RowanSim::ClimateValues(WireOrder(5000, 1500, 2000));
        return 0;
    });
    r.Create();
    TTestClock clock;
    clock.Now = 0xFFFFFE00u;
    r.Rowan().LogClock = clock.Source();
    r.T->SetLoggingInterval(1000);
    r.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == 1; }));
    clock.Now = 0xFFFFFE00u + 1000u; // wrapped, exactly one interval
    ASSERT_TRUE(clock.Passes(3));
    EXPECT_EQ(r.LiveRequests(), 1);
    clock.Now = clock.Now + 1;
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == 2; }));
    EXPECT_EQ(r.T->GetLastLogTick(), 0xFFFFFE00u + 1001u);
    r.Stop();
}

// A linked file of fewer than seven batches gets no rows, one of seven no
// specific humidity, and a limit below 1 keeps every row.
TEST(ThreadRowanMK3, SampleRowsByTheBatchesOfTheFile)
{
    TClimateSample sample;
    for (int i = 0; i < 7; ++i) {
        sample.Value[i] = 10 + i;
        sample.Valid[i] = true;
    }
    for (int batches : {6, 7, 8}) {
        SCOPED_TRACE(batches);
        TBatchList list;
        for (int i = 0; i < batches; ++i)
            FillRows(*list.Add(), 3);
        TThreadGaugeRowanMK3::AppendSample(list, sample, 40000.5, 0);
        TThreadGaugeRowanMK3::AppendSample(list, sample, 40000.75, -5);
        for (int i = 0; i < batches; ++i) {
            const TBatchItem &b = *list[i];
            ASSERT_EQ(b.Rows, batches < 7 || (batches == 7 && i == 7) ? 3 : 5) << i;
            if (b.Rows == 5) {
                EXPECT_DOUBLE_EQ(b.GetTimeStamp(4), 40000.75);
                EXPECT_EQ(b.Readings, 5);
            }
        }
        if (batches == 8)
            EXPECT_NEAR(list[7]->GetReading(4), PacketProtocol::SpecificHumidity(11, 10), 1e-12);
    }
}

// The gauge goes away while logging: the connection ends through OnError,
// and every row logged until then is in the file.
TEST(ThreadRowanMK3, GaugeVanishingWhileLoggingEndsThroughOnError)
{
    TRowanRun r(GaugeMode::Live);
    r.W.StartSaver();
    const QString path = LogIntoNewClimateFile(r, QStringLiteral("Deck"));
    r.Create();
    r.T->SetLoggingInterval(10);
    r.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() >= 5; }));
    r.Sim.Pty.Hangup();
    ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
    r.W.Main.Drain();
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith("Communications Error")) << r.Errors[0].toStdString();
    const int samples = r.Logged();
    // The sample asked for as the line went may be missing; none before it.
    EXPECT_GE(samples, r.LiveRequests() - 1);
    r.W.StopSaver();
    auto file = LoadClimateFile(path);
    const TBatchItem &rh = *(*file)[0];
    EXPECT_EQ(rh.Rows, samples);
    for (int row = 0; row < rh.Rows; ++row)
        EXPECT_NEAR(rh.GetReading(row), row + 1, 1e-9);
}

// The gauge is unplugged in the middle of a batch's readings: the
// connection ends through OnError with the port's error, and the list keeps
// what was read, as the Aspen mk4 does: the batch before whole, the cut
// one's channels with the rows that came, marked as cut short.
TEST(ThreadRowanMK3, UnpluggedInADownloadKeepsTheRowsRead)
{
    // Only the hang-up may end the download (the run's time-outs are long).
    TRowanRun r(GaugeMode::Download);
    QList<QList<int>> rows;
    for (int i = 0; i < 40; ++i)
        rows.append(WireOrder(5000 + i, 1500, 2000));
    r.Sim.Locked([&](TSimPacketGauge &g) {
        g.Batches = {RowanSim::RowanBatch("First", 2, {WireOrder(4000, 1500, 2000), WireOrder(4100, 1500, 2000)}),
                     RowanSim::RowanBatch("Second", 3, rows)};
        g.StoreScreen(128, 16, QByteArray(128 * 16, char(0)));
        return 0;
    });
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connected")) << r.Events().toStdString();
    r.T->SetState(GaugeState::BatchList);
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    // The gauge answers a few more times (the first batch whole, the second
    // in part), then says nothing until it is unplugged. Each reply follows
    // the thread's acknowledgement of the one before, so by the last reply
    // the thread holds rows of the second batch, whatever the hang-up drops.
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.RepliesBeforeSilence = 12;
        return 0;
    });
    r.TagAllAndDownload();
    ASSERT_TRUE(WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.RepliesBeforeSilence; }) == 0; }));
    r.Sim.Pty.Hangup();
    ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
    r.W.Main.Drain();
    EXPECT_EQ(r.Errors, QStringList{"Communications Error"});
    EXPECT_EQ(r.Log.Count("BatchReadings"), 0);
    std::lock_guard<TBatchList> lock(r.T->BatchList);
    ASSERT_EQ(r.T->BatchList.Count(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const TBatchItem &b = *r.T->BatchList[i];
        EXPECT_EQ(b.Name, i < 8 ? "First" : "Second");
        EXPECT_EQ(TThreadGaugeComms::IsCutShort(b), i >= 8);
        if (i < 8) {
            EXPECT_EQ(b.Rows, 2);
        } else {
            EXPECT_GT(b.Rows, 0);
            EXPECT_LT(b.Rows, 40);
            EXPECT_EQ(b.Rows, r.T->BatchList[8]->Rows);
        }
    }
    EXPECT_NEAR(r.T->BatchList[8]->GetReading(0), 50.0, 1e-9);
}

// Logging interval 0 logs nothing, whatever the last tick; a linked file
// that does not exist gets nothing and is not made.
TEST(ThreadRowanMK3, NoLoggingWithoutIntervalOrFile)
{
    for (bool interval : {false, true}) {
        SCOPED_TRACE(interval);
        TRowanRun r(GaugeMode::Live);
        r.W.StartSaver();
        r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Missing.tse"); });
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.LiveValues = RowanSim::ClimateValues(WireOrder(5000, 1500, 2000));
            return 0;
        });
        r.Create();
        TTestClock clock;
        clock.Now = 100000;
        r.Rowan().LogClock = clock.Source();
        r.T->SetLoggingInterval(interval ? 1000 : 0);
        r.Start();
        if (interval) {
            ASSERT_TRUE(WaitUntil([&] { return r.LiveRequests() == 1; }));
            ASSERT_TRUE(clock.Passes(2));
        } else {
            ASSERT_TRUE(r.Log.WaitFor("Connect"));
            // Nothing to wait for: the logger does not even read its clock.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(clock.Calls.load(), 0);
            EXPECT_EQ(r.LiveRequests(), 0);
        }
        r.Stop();
        r.W.StopSaver();
        EXPECT_FALSE(QFile::exists(r.W.Dir.filePath(QStringLiteral("Data/Missing.tse"))));
        EXPECT_TRUE(r.Errors.isEmpty());
    }
}

// The adapter of an FTDI gauge: a device whose description names the
// gauge's type and whose serial number is the gauge's; the last one listed
// when several match.
TEST(ThreadRowanMK3, FTDIAddressFoundByDescriptionAndSerial)
{
    TThreadWorld w;
    const auto node = [](const char *serial, const char *description, std::uint32_t location) {
        FT_DEVICE_LIST_INFO_NODE n{};
        std::memcpy(n.SerialNumber, serial, std::min(std::strlen(serial), sizeof n.SerialNumber));
        std::strncpy(n.Description, description, sizeof n.Description - 1);
        n.LocId = location;
        return n;
    };
    const std::vector<FT_DEVICE_LIST_INFO_NODE> devices = {
        node("FTROW1", "Vostrel Rowan/3", 0x11),  node("FTROW1", "Project Holly A", 0x22),
        node("FTROW2", "Vostrel Rowan/3", 0x33),  node("FTROW1", "Vostrel Aspen", 0x44),
        node("FTROW9ABCDEFGHIJ", "Vostrel Rowan", 0x55), // a serial that fills its field
    };
    struct Case
    {
        const char *Type, *Serial;
        std::uint64_t Address;
    };
    const Case cases[] = {
        {GaugeTypeIdHolly, "FTROW1", 0x22}, {GaugeTypeIdHolly, "FTROW2", 0x33},
        {GaugeTypeIdHolly, "FTROW3", 0},    {"VOSTREL_ASPEN", "FTROW1", 0},
        {GaugeTypeIdHolly, "ftrow1", 0},    {GaugeTypeIdHolly, "FTROW9ABCDEFGHIJ", 0x55},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TThreadGaugeRowanMK3::FindFTDIAddress(devices, c.Type, c.Serial), c.Address)
            << c.Type << " " << c.Serial;
}

// Over an FTDI adapter: not attached ends with "Invalid comport"; attached,
// the gauge is reached through the chip and logs.
TEST(ThreadRowanMK3, FTDIGaugeReachedThroughItsAdapter)
{
    TFakeFtdi ftdi;
    ASSERT_TRUE(ftdi.Valid());
    const QString before = D2xxLibraryFile();
    SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
    LoadFTDILibrary();
    ASSERT_TRUE(FTDILoaded());
    ftdi.Reset();
    const int device = ftdi.Add("FTROW7", "Vostrel Rowan/3");
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
    ASSERT_EQ(RefreshFTDIDeviceList(nodes.data()), 1u);
    TSimPacketGauge gauge(TSimPacketModel::RowanMK3);
    gauge.LiveValues = RowanSim::ClimateValues(WireOrder(4500, 1500, 2000));
    {
        TThreadWorld w;
        // The identification is waited for however slowly the machine runs.
        w.Timings.PacketTimeouts.ByteMs = 60000;
        w.Timings.PacketTimeouts.PacketMs = 60000;
        w.Timings.PacketThread.PollWaitMs = 60000;
        w.Timings.PacketThread.PollBudgetMs = 60000;
        w.Register();
        TFtdiPump pump(ftdi, device, gauge);
        w.StartSaver();
        const QString path = MakeClimateFile(w, QStringLiteral("Tank"));
        for (const char *serial : {"FTROW8", "FTROW7"}) {
            SCOPED_TRACE(serial);
            const std::int32_t key = w.AddGauge(GaugeLink::FTDI, 0, 115200, QString::fromLatin1(GaugeTypeIdHolly));
            w.EditGauge(key, [&](TGaugeItem &g) {
                g.USBID = QString::fromLatin1(serial);
                g.BatchFileName = QStringLiteral("Tank.tse");
            });
            const bool attached = QLatin1String(serial) == QLatin1String("FTROW7");
            auto t = CreateGaugeThread(GaugeTypeList(), QString::fromLatin1(GaugeTypeIdHolly), key,
                                       attached ? GaugeMode::Download : GaugeMode::Live);
            TEventLog log;
            QStringList errors;
            Wire(*t, log, &errors);
            t->Start();
            if (!attached) {
                ASSERT_TRUE(log.WaitFor("Error"));
                ASSERT_TRUE(WaitUntil([&] { return t->Finished(); }));
                w.Main.Drain();
                EXPECT_EQ(errors, QStringList{"Invalid comport"});
                EXPECT_EQ(log.Count("Connect"), 0);
                continue;
            }
            ASSERT_TRUE(log.WaitFor("Connected")) << log.Events().join(',').toStdString() << " "
                                                  << errors.join(',').toStdString();
            EXPECT_EQ(static_cast<TThreadGaugeRowanMK3 &>(*t).FTDIDevices.size(), 1u);
            EXPECT_EQ(t->GetScreenHeight(), 128);
            t->SetLoggingInterval(60000);
            t->SetLastLogTick(0);
            t->SetRequestedMode(GaugeMode::Live);
            ASSERT_TRUE(log.WaitFor("Disconnect"));
            // The first sample is due at once and reaches the file.
            ASSERT_TRUE(WaitUntil([&] {
                try {
                    return (*LoadClimateFile(path))[0]->Rows >= 1;
                } catch (const std::exception &) {
                    return false;
                }
            }));
            StopOnMain(w.Main, *t);
            EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
            w.StopSaver();
            auto file = LoadClimateFile(path);
            ASSERT_EQ((*file)[0]->Rows, 1);
            EXPECT_NEAR((*file)[0]->GetReading(0), 45.0, 1e-9);
        }
    }
    SetD2xxLibraryFile(before);
}
