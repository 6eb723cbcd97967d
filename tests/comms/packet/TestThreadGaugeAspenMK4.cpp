// The Aspen mk4 download thread end to end: the simulated gauge on a
// pseudo-terminal reached as "COM7" through the product's serial adapter
// (or on a stand-in Bluetooth stack), the thread driven as the connection
// panel drives it, its events served by a stand-in main thread.
#include "platform/UnitTickCount.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/comms/packet/PacketTestSupport.h"
#include "tests/sim/UnitSimTraceReplay.h"

#include <QFile>
#include <gtest/gtest.h>
#include <cmath>
#include <thread>

using namespace GaugeThreadTest;

namespace ThreadAspenMK4Test {

constexpr int Com = 7;

// One Aspen mk4 on "COM7", its simulator answering at gaugeBaud.
struct TRun : TPtyThreadRun
{
    explicit TRun(std::uint8_t mode, int configuredBaud = 19200, int gaugeBaud = 19200)
        : TPtyThreadRun(TSimPacketModel::AspenMK4, QStringLiteral("VOSTREL_ASPEN_MK4"), mode, configuredBaud, Com)
    {
        Sim.Locked([&](TSimPacketGauge &g) {
            g.Baud = gaugeBaud;
            return 0;
        });
    }
};

QString LiveLine(const QString &value, const QString &unit = QStringLiteral("um"), const QString &probe = "P1")
{
    return QStringLiteral("%1 %2 %3").arg(value, 8).arg(unit, -4).arg(probe);
}

QByteArray ToLatin1Line(const QString &line)
{
    return line.toLatin1();
}

QString MakeLinkedFile(TThreadWorld &w, const QString &name, double offset = 0)
{
    TBatchItem b;
    b.Name = name;
    b.Offset = offset;
    const QString path = w.Dir.filePath(QStringLiteral("Data/") + name + QStringLiteral(".tsb"));
    b.SaveToFile(path);
    return path;
}

} // namespace ThreadAspenMK4Test

using namespace ThreadAspenMK4Test;

// The whole road of a download: poll, batch list, headers and readings of
// the picked batches, then leaving remote mode when the owner stops it.
TEST(ThreadAspenMK4, DownloadsPickedBatchesOverTheComPort)
{
    TRun r(GaugeMode::Download);
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.Batches = {Mk4ReadingsBatch("Deck 1", 0x1C, 20), Mk4ReadingsBatch("Empty", 0x20, 0),
                     Mk4ReadingsBatch("Deck 1", 0x21, 3)};
        return 0;
    });
    r.Create();
    QList<int> percents;
    r.T->OnStatus = [&] {
        percents.append(r.T->StatusPercent);
        r.Log.Add(QStringLiteral("Status"));
    };
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connected")) << r.Log.Events().join(',').toStdString();
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    EXPECT_FALSE(r.T->GetScreenSupported());
    r.T->SetState(GaugeState::BatchList);
    ASSERT_TRUE(r.Log.WaitFor("BatchList"));
    const auto named = [&](const char *name) -> TBatchItem & {
        for (int i = 0; i < r.T->BatchList.Count(); ++i)
            if (r.T->BatchList[i]->Name == QLatin1String(name))
                return *r.T->BatchList[i];
        ADD_FAILURE() << "no batch " << name;
        static TBatchItem none;
        return none;
    };
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        ASSERT_EQ(r.T->BatchList.Count(), 3);
        EXPECT_EQ(named("Deck 1").Slot, 0x1C);
        EXPECT_EQ(named("Deck 1 (2)").Slot, 0x21);
        EXPECT_EQ(named("Empty").Readings, 0);
        EXPECT_EQ(named("Deck 1").BatchType, 3);
    }
    r.TagAllAndDownload();
    ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Log.Events().join(',').toStdString();
    {
        std::lock_guard<TBatchList> lock(r.T->BatchList);
        const TBatchItem &deck = named("Deck 1");
        EXPECT_EQ(deck.GaugeSerialNumber, "SN12345");
        ASSERT_EQ(deck.Rows, 20);
        EXPECT_EQ(deck.Readings, 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_NEAR(deck.GetReading(i), (100 + i) / 1000.0, 1e-9);
        EXPECT_EQ(named("Deck 1 (2)").Rows, 3);
        EXPECT_EQ(named("Empty").Rows, 0);
        EXPECT_EQ(named("Empty").GaugeSerialNumber, "SN12345");
    }
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    const QStringList commands = r.Commands();
    for (const char *c : {"A", "B|28", "B|32", "B|33", "C|28", "C|33"})
        EXPECT_TRUE(commands.contains(QString::fromLatin1(c))) << c;
    EXPECT_FALSE(commands.contains("C|32")); // no readings asked of an empty batch
    EXPECT_TRUE(r.W.Main.Run([&] { return percents.contains(100); }));

    r.Stop();
    EXPECT_TRUE(WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.LeftRemote; }); }));
    EXPECT_EQ(r.Log.Count("Disconnect"), 1);
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
    EXPECT_TRUE(PortFree(Com));
    const QStringList events = r.Log.Events();
    EXPECT_EQ(events.first(), "Connect");
    EXPECT_LT(events.indexOf("BatchHeaders"), events.indexOf("BatchReadings"));
}

// The poll starts at the configured rate and moves through the list,
// wrapping round; a rate not in the list starts at 9600.
TEST(ThreadAspenMK4, PollTriesTheRatesInOrderFromTheConfiguredOne)
{
    struct Case
    {
        int Configured, Gauge;
        QList<int> Rates;
    };
    const Case cases[] = {
        {115200, 9600, {115200, 19200, 14400, 4800, 2400, 1200, 9600}},
        {38400, 9600, {9600}},
        {2400, 115200, {2400, 1200, 9600, 115200}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Configured);
        TRun r(GaugeMode::Download, c.Configured, c.Gauge);
        // The rate is read when the simulator takes the bytes: give it time
        // to take each wake-up before the next rate is set.
        r.W.Timings.PacketThread.PollWaitMs = 300;
        std::mutex lock;
        QList<int> rates;
        {
            std::lock_guard<std::recursive_mutex> g(r.Sim.Pty.Lock());
            r.Sim.Tap = [&](QByteArrayView bytes, int baud) {
                std::lock_guard<std::mutex> g(lock);
                for (char b : bytes)
                    if (b == '*')
                        rates.append(baud);
            };
        }
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connected"));
        r.Stop();
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(rates, c.Rates);
    }
}

// A gauge stored without a rate, as the add-gauge wizard stores a type with
// one fixed rate, takes live readings at the rate the link is at and stays
// connected; asking the port for rate 0 hung the line up.
TEST(ThreadAspenMK4, AGaugeWithoutARateTakesLiveReadings)
{
    TRun r(GaugeMode::Live, 0);
    r.W.StartSaver();
    const QString path = MakeLinkedFile(r.W, QStringLiteral("Live"));
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Live.tsb"); });
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connect"));
    for (int i = 1; i <= 3; ++i) {
        r.Sim.Locked([&](TSimPacketGauge &g) {
            g.SendLiveLine(ToLatin1Line(LiveLine(QString::number(100 * i))));
            return 0;
        });
        ASSERT_TRUE(WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; }) >= i; }))
            << "reading " << i << "; events " << r.Events().toStdString();
    }
    r.Stop();
    EXPECT_EQ(r.Log.Events().count(QStringLiteral("Error")), 0) << r.Errors.join(u'|').toStdString();
    r.W.StopSaver();
    TBatchItem file;
    file.LoadFromFile(path);
    ASSERT_EQ(file.Rows, 3);
    EXPECT_NEAR(file.GetReading(2), 0.3, 1e-9);
}

// 1000 readings sent as fast as the line takes them all reach the linked
// file, in order, none lost or doubled.
TEST(ThreadAspenMK4, LiveBurstReachesTheLinkedFile)
{
    TRun r(GaugeMode::Live);
    r.W.StartSaver();
    const QString path = MakeLinkedFile(r.W, QStringLiteral("Live"));
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Live.tsb"); });
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connect"));
    constexpr int Count = 1000;
    std::thread feeder([&] {
        for (int i = 1; i <= Count; ++i)
            r.Sim.Locked([&](TSimPacketGauge &g) {
                g.SendLiveLine(ToLatin1Line(LiveLine(QString::number(i))));
                return 0;
            });
    });
    const bool all = WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; }) >= Count; },
                               60000);
    feeder.join();
    ASSERT_TRUE(all) << "acknowledged " << r.Sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; });
    r.Stop();
    EXPECT_NEAR(r.T->GetLiveReading().Value, 1.0, 1e-12); // 1000 µm
    EXPECT_EQ(r.T->GetLiveReading().Probe, "P1");
    r.W.StopSaver(); // writes what is still queued
    TBatchItem file;
    file.LoadFromFile(path);
    ASSERT_EQ(file.Rows, Count);
    for (int i = 0; i < Count; ++i) {
        ASSERT_NEAR(file.GetReading(i), (i + 1) / 1000.0, 1e-9) << "row " << i;
        EXPECT_TRUE(file.GetReadingType(i).Contains(rtEdited));
        EXPECT_EQ(file.GetReadingSideTag(i), "P1");
    }
    EXPECT_EQ(file.Readings, Count);
    EXPECT_FALSE(r.Sim.Locked([](TSimPacketGauge &g) { return g.LeftRemote; })); // live mode stays remote-free
    std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
    const TGaugeItem *g = GaugeList().FindByGaugeID(r.Key);
    EXPECT_NEAR(g->LastReadingValue, 1.0, 1e-12);
    EXPECT_EQ(g->LastReadingFile, "Live.tsb");
}

// The batch offset is applied; "---" is an over-range reading; a line that
// does not read is skipped (and not acknowledged); without a linked file
// the reading is still published.
TEST(ThreadAspenMK4, LiveLinesOffsetOverRangeAndUnreadable)
{
    TRun r(GaugeMode::Live);
    r.W.StartSaver();
    const QString path = MakeLinkedFile(r.W, QStringLiteral("Offset"), 2.0);
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Offset.tsb"); });
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connect"));
    const auto send = [&](const QString &line, int acks) {
        r.Sim.Locked([&](TSimPacketGauge &g) {
            g.SendLiveLine(ToLatin1Line(line));
            return 0;
        });
        return WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; }) >= acks; });
    };
    ASSERT_TRUE(send(LiveLine("10.0", "mm"), 1));
    ASSERT_TRUE(send(QStringLiteral("garbage"), 1));
    ASSERT_TRUE(send(LiveLine("---", "mm", "P2"), 2));
    // The acknowledgement goes out before the reading is published (and its
    // file found): wait for the reading before the link is changed.
    ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().ReadingType.Contains(rtOverRange); }));
    std::uint32_t tick = r.T->GetLiveReading().Tick;
    r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName.clear(); });
    ASSERT_TRUE(send(LiveLine("5.0", "mm"), 3));
    // The new reading is told by its content: two readings can arrive within
    // one millisecond and share a tick.
    EXPECT_TRUE(WaitUntil([&] {
        const TReadingRecord live = r.T->GetLiveReading();
        return live.Value == 5.0 && live.Probe == "P1" && !live.ReadingType.Contains(rtOverRange);
    }));
    EXPECT_LT(TicksSince(tick, r.T->GetLiveReading().Tick), 60000u);
    r.Stop();
    r.W.StopSaver();
    TBatchItem file;
    file.LoadFromFile(path);
    ASSERT_EQ(file.Rows, 2);
    EXPECT_DOUBLE_EQ(file.GetReading(0), 8.0);
    EXPECT_EQ(file.GetReadingType(0), (TReadingTypeSet{rtReading, rtEdited, rtOffset}));
    EXPECT_TRUE(file.GetReadingType(1).Contains(rtOverRange));
    EXPECT_TRUE(file.GetReadingType(1).Contains(rtEdited));
    EXPECT_EQ(file.GetReadingSideTag(1), "P2");
}

// Download to live readings while idle: leave remote mode (OnDisconnect),
// state 6; back to download: poll again and OnConnected once more.
TEST(ThreadAspenMK4, ModeSwitchesBetweenDownloadAndLive)
{
    TRun r(GaugeMode::Download);
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connected"));
    r.T->SetRequestedMode(GaugeMode::Live);
    ASSERT_TRUE(r.Log.WaitFor("Disconnect"));
    EXPECT_TRUE(WaitUntil([&] { return r.T->GetState() == GaugeState::Live && !r.T->ModeChangePending(); }));
    EXPECT_TRUE(WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.LeftRemote; }); }));
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.SendLiveLine(ToLatin1Line(LiveLine("42")));
        return 0;
    });
    EXPECT_TRUE(WaitUntil([&] { return std::abs(r.T->GetLiveReading().Value - 0.042) < 1e-12; }));
    r.T->SetRequestedMode(GaugeMode::Download);
    ASSERT_TRUE(r.Log.WaitFor("Connected", 2));
    r.Stop();
    EXPECT_TRUE(r.Errors.isEmpty());
}

// The owner stops the thread from the main thread while the thread waits
// on the main thread for its events: in a download, in live readings and
// in a screen write. Each stop ends (no deadlock), without an error, and
// the port is closed.
TEST(ThreadAspenMK4, StopsWithoutDeadlockInEveryStep)
{
    enum class Step { Download, Live, Screen };
    for (Step step : {Step::Download, Step::Live, Step::Screen}) {
        SCOPED_TRACE(int(step));
        TRun r(step == Step::Live ? GaugeMode::Live : GaugeMode::Download);
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.Batches = {Mk4ReadingsBatch("Long", 3, 2000, 4)};
            return 0;
        });
        if (step == Step::Screen) {
            // The gauge goes quiet once the write has started, so the write
            // cannot end before the stop however slow the test runs.
            r.W.Timings.PacketTimeouts.ByteMs = 60000;
            r.W.Timings.PacketTimeouts.PacketMs = 60000;
        }
        r.Create();
        std::atomic<int> statusSeen{0};
        r.T->OnStatus = [&] { ++statusSeen; };
        r.Start();
        if (step == Step::Live) {
            ASSERT_TRUE(r.Log.WaitFor("Connect"));
            r.Sim.Locked([](TSimPacketGauge &g) {
                g.SendLiveLine(ToLatin1Line(LiveLine("1")));
                return 0;
            });
        } else {
            ASSERT_TRUE(r.Log.WaitFor("Connected"));
            if (step == Step::Download) {
                r.T->SetState(GaugeState::BatchList);
                ASSERT_TRUE(r.Log.WaitFor("BatchList"));
                r.Sim.Locked([](TSimPacketGauge &g) {
                    g.ReplyDelayMs = 5;
                    return 0;
                });
                const int before = statusSeen.load();
                r.TagAllAndDownload();
                ASSERT_TRUE(WaitUntil([&] { return statusSeen.load() > before + 5; }));
            } else {
                r.Sim.Locked([](TSimPacketGauge &g) {
                    g.RepliesBeforeSilence = 0;
                    return 0;
                });
                TScreenAspen image;
                image.SetSize(128, 64);
                image.Clear();
                r.T->SetScreen(image);
                r.T->SetScreenEnabled(true);
                r.T->SetState(GaugeState::Screen);
                ASSERT_TRUE(WaitUntil([&] { return r.Commands().contains("X|504|507"); }));
            }
        }
        r.Stop();
        EXPECT_TRUE(r.T->Finished());
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
        EXPECT_EQ(r.Log.Count("BatchReadings"), 0);
        EXPECT_EQ(r.Log.Count("ScreenWritten"), 0);
        EXPECT_TRUE(PortFree(Com));
    }
}

// A gauge that goes quiet mid-batch, answers badly, or is unplugged: the
// connection ends through OnError with the protocol's message, the thread
// ends by itself, and the batches read so far are still there.
TEST(ThreadAspenMK4, FaultsEndTheConnectionThroughOnError)
{
    enum class Fault { StopsMidBatch, RefusesTheList, UnpluggedInDownload, UnpluggedInLive };
    struct Case
    {
        Fault What;
        QString Message;
    };
    const Case cases[] = {
        {Fault::StopsMidBatch, "Communications Error: (Read data timeout)"},
        {Fault::RefusesTheList, "Communications Error: (Invalid response to command)"},
        {Fault::UnpluggedInDownload, "Communications Error"},
        {Fault::UnpluggedInLive, "Communications Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Message.toStdString() + " " + std::to_string(int(c.What)));
        TRun r(c.What == Fault::UnpluggedInLive ? GaugeMode::Live : GaugeMode::Download);
        if (c.What == Fault::StopsMidBatch) {
            // The silence this case waits out is the gauge's own (it stops
            // answering); a late answer before it ends the batch the same way.
            r.W.Timings.PacketTimeouts.ByteMs = 1500;
            r.W.Timings.PacketTimeouts.PacketMs = 3000;
        }
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.Batches = {Mk4ReadingsBatch("First", 1, 16), Mk4ReadingsBatch("Second", 2, 400, 4)};
            return 0;
        });
        r.Start();
        if (c.What == Fault::UnpluggedInLive) {
            ASSERT_TRUE(r.Log.WaitFor("Connect"));
            r.Sim.Pty.Hangup();
        } else {
            ASSERT_TRUE(r.Log.WaitFor("Connected"));
            if (c.What == Fault::RefusesTheList) {
                r.Sim.Locked([](TSimPacketGauge &g) {
                    g.Inject(TSimFault::Nak, 3);
                    return 0;
                });
                r.T->SetState(GaugeState::BatchList);
            } else {
                r.T->SetState(GaugeState::BatchList);
                ASSERT_TRUE(r.Log.WaitFor("BatchList"));
                r.Sim.Locked([](TSimPacketGauge &g) {
                    g.ReplyDelayMs = 2;
                    return 0;
                });
                r.TagAllAndDownload();
                ASSERT_TRUE(r.Log.WaitFor("BatchHeaders"));
                // Into the second batch's readings, then the fault.
                ASSERT_TRUE(WaitUntil([&] { return r.Commands().contains("C|2"); }));
                const int statuses = r.Log.Count("Status");
                ASSERT_TRUE(WaitUntil([&] { return r.Log.Count("Status") >= statuses + 5; }));
                if (c.What == Fault::StopsMidBatch)
                    r.Sim.Locked([](TSimPacketGauge &g) {
                        g.RepliesBeforeSilence = 10;
                        return 0;
                    });
                else
                    r.Sim.Pty.Hangup();
            }
        }
        ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Log.Events().join(',').toStdString();
        ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
        r.W.Main.Drain();
        EXPECT_EQ(r.Errors, QStringList{c.Message});
        EXPECT_EQ(r.Log.Count("BatchReadings"), 0);
        if (c.What == Fault::StopsMidBatch || c.What == Fault::UnpluggedInDownload) {
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            ASSERT_EQ(r.T->BatchList.Count(), 2);
            EXPECT_EQ(r.T->BatchList[0]->Rows, 16); // the finished batch, whole
            EXPECT_GT(r.T->BatchList[1]->Rows, 0);  // the started one, as far as it came
            EXPECT_LT(r.T->BatchList[1]->Rows, 400);
            EXPECT_EQ(r.T->BatchList[1]->Readings, r.T->BatchList[1]->Rows);
            EXPECT_FALSE(TThreadGaugeComms::IsCutShort(*r.T->BatchList[0]));
            EXPECT_TRUE(TThreadGaugeComms::IsCutShort(*r.T->BatchList[1])) << "a cut batch never passes for whole";
        }
        if (c.What == Fault::StopsMidBatch || c.What == Fault::RefusesTheList)
            EXPECT_TRUE(PortFree(Com));
    }
}

// A gauge that never stops sending: a batch list that never ends, or
// readings packets that fill no row, end with an error after a bound.
TEST(ThreadAspenMK4, NeverEndingGaugesAreBounded)
{
    for (bool list : {true, false}) {
        SCOPED_TRACE(list ? "list" : "readings");
        TRun r(GaugeMode::Download);
        r.W.Timings.PacketThread.MaxBatchListEntries = 20;
        r.W.Timings.PacketThread.MaxEmptyReadingsPackets = 5;
        r.Sim.Locked([&](TSimPacketGauge &g) {
            if (list) {
                for (int i = 0; i < 30; ++i)
                    g.Batches.append(Mk4ReadingsBatch(QStringLiteral("B%1").arg(i), i + 1, 1));
            } else {
                TSimBatch b = Mk4ReadingsBatch("Odd", 1, 40, 1);
                for (QByteArray &item : b.Items)
                    item = item.left(10); // items of no known size fill no row
                g.Batches = {b};
            }
            return 0;
        });
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connected"));
        r.T->SetState(GaugeState::BatchList);
        if (!list) {
            ASSERT_TRUE(r.Log.WaitFor("BatchList"));
            r.TagAllAndDownload();
        }
        ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000));
        ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
        r.W.Main.Drain();
        EXPECT_EQ(r.Errors, QStringList{"Communications Error: (Data item out of expected batch dimensions)"});
    }
}

// The batch-list bound takes exactly its number of entries: a list of that
// many is taken whole, one more is refused.
TEST(ThreadAspenMK4, TheBatchListBoundTakesExactlyItsNumberOfEntries)
{
    for (const int batches : {20, 21}) {
        SCOPED_TRACE(batches);
        TRun r(GaugeMode::Download);
        r.W.Timings.PacketThread.MaxBatchListEntries = 20;
        r.Sim.Locked([&](TSimPacketGauge &g) {
            for (int i = 0; i < batches; ++i)
                g.Batches.append(Mk4ReadingsBatch(QStringLiteral("B%1").arg(i), i + 1, 1));
            return 0;
        });
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connected"));
        r.T->SetState(GaugeState::BatchList);
        if (batches == 20) {
            ASSERT_TRUE(r.Log.WaitFor("BatchList", 1, 20000)) << r.Events().toStdString();
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            EXPECT_EQ(r.T->BatchList.Count(), 20);
            EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
        } else {
            ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
            r.W.Main.Drain();
            EXPECT_EQ(r.Errors, QStringList{"Communications Error: (Data item out of expected batch dimensions)"});
            EXPECT_EQ(r.Log.Count("BatchList"), 0);
        }
    }
}

namespace ThreadAspenMK4Test {

// The thread's own access to its registered gauge, opened up for the test.
class TGaugeProbe : public TThreadGaugeAspenMK4
{
public:
    using TThreadGaugeAspenMK4::TThreadGaugeAspenMK4;
    using TThreadGaugeAspenMK4::WithGauge;
};

// Whether another thread can take the lock now.
bool FreeForAnotherThread(std::recursive_mutex &lock)
{
    bool free = false;
    std::thread other([&] {
        free = lock.try_lock();
        if (free)
            lock.unlock();
    });
    other.join();
    return free;
}

} // namespace ThreadAspenMK4Test

// What the thread reads or writes of its gauge it does under the gauge
// list's lock: no other thread can take the list while it runs, and the
// lock is given back after it.
TEST(ThreadAspenMK4, WithGaugeHoldsTheGaugeListWhileItRuns)
{
    TRun r(GaugeMode::Download);
    TGaugeProbe probe(r.Key, 0, GaugeMode::Download);
    std::recursive_mutex &lock = GaugeList().LockObject();
    bool heldWhileRunning = false;
    int baud = 0;
    probe.WithGauge([&](TGaugeItem &gauge) {
        heldWhileRunning = !FreeForAnotherThread(lock);
        baud = gauge.BaudRate;
    });
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_EQ(baud, 19200);
    EXPECT_TRUE(FreeForAnotherThread(lock));
}

// A reply that keeps growing ends at the packet bound, long before the
// time-out would.
TEST(ThreadAspenMK4, GrowingReplyEndsAtTheBound)
{
    PacketTest::TScriptedInterface s;
    PacketProtocol::TPacketTimeouts t = s.Interface.Timeouts();
    t.PacketMs = 600000;
    t.MaxPacketBytes = 4096;
    s.Interface.SetTimeouts(t);
    s.Link->Deliver(QByteArray(1, PacketProtocol::SOH));
    s.Link->SetEndless(true, 'x');
    PacketProtocol::TPacket packet;
    EXPECT_EQ(PacketTest::ProtocolError([&] { s.Interface.ReadPacket(packet); }),
              "Communications Error: (Communication lost)");
    EXPECT_LE(packet.Text.size(), 4096);
    QByteArray line;
    EXPECT_EQ(PacketTest::ProtocolError([&] { s.Interface.ReadLine(line); }),
              "Communications Error: (Communication lost)");
    EXPECT_LE(line.size(), 4096);
}

// State 8 writes the screen the owner set, or clears the gauge's screen.
TEST(ThreadAspenMK4, WritesAndClearsTheStartUpScreen)
{
    TRun r(GaugeMode::Download);
    r.Start();
    ASSERT_TRUE(r.Log.WaitFor("Connected"));
    TScreenAspen image;
    image.SetSize(128, 64);
    image.Clear();
    for (int i = 0; i < 64; ++i)
        image.SetPixel(i, i, true);
    r.T->SetScreen(image);
    r.T->SetScreenEnabled(true);
    r.T->SetState(GaugeState::Screen);
    ASSERT_TRUE(r.Log.WaitFor("ScreenWritten"));
    const int first = 0x200 - 8;
    QByteArray page = r.Sim.Locked([&](TSimPacketGauge &g) { return g.FlashPage(first); });
    EXPECT_EQ(std::uint8_t(page[0]), 0x60);
    EXPECT_EQ(std::uint8_t(page[1]), 128);
    EXPECT_EQ(std::uint8_t(page[2]), 8);
    r.T->SetScreenEnabled(false);
    r.T->SetState(GaugeState::Screen);
    ASSERT_TRUE(r.Log.WaitFor("ScreenWritten", 2))
        << r.Log.Events().join(',').toStdString();
    for (int p = first; p < first + 4; ++p)
        EXPECT_EQ(r.Sim.Locked([&](TSimPacketGauge &g) { return g.FlashPage(p); }),
                  QByteArray(TSimPacketGauge::PageSize, char(0xFF)));
    EXPECT_FALSE(r.T->GetScreenSupported());
    EXPECT_EQ(r.T->GetState(), GaugeState::Idle);
    r.Stop();
}

// Over Bluetooth through a stand-in stack: a pairing that succeeds is kept
// with the gauge (its PIN as the last paired one) and saved at once.
TEST(ThreadAspenMK4, BlueToothPairingSavedAndBatchDownloaded)
{
    TThreadWorld w;
    TSimBlueToothRadio radio;
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    gauge.Batches = {Mk4ReadingsBatch("Radio", 4, 5)};
    gauge.AttachTo(radio.Link);
    const std::int32_t key = w.AddGauge(GaugeLink::BlueTooth, 42, 19200);
    w.EditGauge(key, [](TGaugeItem &g) {
        g.Authenticate = true;
        g.PinCode = QStringLiteral("2468");
    });
    PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
    auto t = CreateGaugeThread(GaugeTypeList(), QStringLiteral("VOSTREL_ASPEN_MK4"), key, GaugeMode::Download);
    PacketTransport::SetBlueToothStackFactory({});
    TEventLog log;
    QStringList errors;
    Wire(*t, log, &errors);
    t->Start();
    ASSERT_TRUE(log.WaitFor("Connected"));
    {
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        EXPECT_EQ(GaugeList().FindByGaugeID(key)->PinCodeOnAuth, "2468");
    }
    EXPECT_TRUE(QFile::exists(GaugesFileName()));
    EXPECT_EQ(radio.Calls(), (QStringList{"UnBond 42", "Bond 42", "Open 42"}));
    EXPECT_EQ(radio.LastBondPin(), "2468");
    t->SetState(GaugeState::BatchList);
    ASSERT_TRUE(log.WaitFor("BatchList"));
    {
        std::lock_guard<TBatchList> lock(t->BatchList);
        t->BatchList[0]->Tagged = true;
    }
    t->SetState(GaugeState::Download);
    ASSERT_TRUE(log.WaitFor("BatchReadings"));
    {
        std::lock_guard<TBatchList> lock(t->BatchList);
        EXPECT_EQ(t->BatchList[0]->Rows, 5);
    }
    StopOnMain(w.Main, *t);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(radio.Calls().last(), "Close");
    t.reset();
}

// A trace the program wrote is played back as the gauge: the same session
// runs again against it and downloads the same batches.
TEST(ThreadAspenMK4, OwnTraceReplaysAsTheGauge)
{
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    QList<double> first;
    {
        TRun r(GaugeMode::Download);
        TThreadGaugeComms::SetArguments({QStringLiteral("tessaly"), QStringLiteral("-trace")});
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.Batches = {Mk4ReadingsBatch("Traced", 9, 12)};
            return 0;
        });
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connected"));
        r.T->SetState(GaugeState::BatchList);
        ASSERT_TRUE(r.Log.WaitFor("BatchList"));
        r.TagAllAndDownload();
        ASSERT_TRUE(r.Log.WaitFor("BatchReadings"));
        {
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            for (int i = 0; i < r.T->BatchList[0]->Rows; ++i)
                first.append(r.T->BatchList[0]->GetReading(i));
        }
        r.Stop();
        r.T.reset(); // the transport goes with the thread and writes its trace
        TThreadGaugeComms::SetArguments({QStringLiteral("tessaly")});
    }
    QDir::setCurrent(before);
    const QStringList traces = QDir(cwd.path()).entryList({QStringLiteral("RS232Trace_*.TXT")}, QDir::Files);
    ASSERT_EQ(traces.size(), 1);

    TSimTraceReplay replay;
    ASSERT_TRUE(replay.LoadFile(cwd.filePath(traces[0])));
    TThreadWorld w;
    TSimPty pty;
    replay.Output = [&](QByteArrayView bytes, int baud) { pty.Send(bytes, baud); };
    pty.Start([&](QByteArrayView bytes, int baud) { replay.Receive(bytes, baud); });
    ComPortTable().Map(Com, pty.SlavePath());
    const std::int32_t key = w.AddGauge(GaugeLink::RS232, Com, 19200);
    auto t = CreateGaugeThread(GaugeTypeList(), QStringLiteral("VOSTREL_ASPEN_MK4"), key, GaugeMode::Download);
    TEventLog log;
    QStringList errors;
    Wire(*t, log, &errors);
    t->Start();
    ASSERT_TRUE(log.WaitFor("Connected"));
    t->SetState(GaugeState::BatchList);
    ASSERT_TRUE(log.WaitFor("BatchList"));
    {
        std::lock_guard<TBatchList> lock(t->BatchList);
        ASSERT_EQ(t->BatchList.Count(), 1);
        t->BatchList[0]->Tagged = true;
    }
    t->SetState(GaugeState::Download);
    ASSERT_TRUE(log.WaitFor("BatchReadings"));
    QList<double> second;
    {
        std::lock_guard<TBatchList> lock(t->BatchList);
        for (int i = 0; i < t->BatchList[0]->Rows; ++i)
            second.append(t->BatchList[0]->GetReading(i));
    }
    StopOnMain(w.Main, *t);
    t.reset();
    pty.Stop();
    EXPECT_EQ(second, first);
    EXPECT_EQ(first.size(), 12);
    std::lock_guard<std::recursive_mutex> g(pty.Lock());
    EXPECT_EQ(replay.Mismatches(), 0);
    EXPECT_TRUE(replay.Finished());
    EXPECT_TRUE(errors.isEmpty());
}
