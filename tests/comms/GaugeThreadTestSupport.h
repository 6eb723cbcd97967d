#pragma once
// What the download-thread tests share: a registered gauge on a simulated
// gauge reached through the product's own transports, events recorded on a
// stand-in main thread, and the protocol's pauses shortened.
#include "comms/registry/UnitGaugeThreads.h"
#include "comms/packet/UnitThreadGaugeAspenMK4.h"
#include "comms/ports/CPort.h"
#include "comms/links/UnitComPortLink.h"
#include "comms/packet/UnitPacketTransports.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitGaugeList.h"
#include "core/settings/UnitGaugeManage.h"
#include "core/settings/UnitGaugeTypeList.h"
#include "core/files/UnitThreadBatchSave.h"
#include "platform/UnitComPortTable.h"
#include "tests/common/TestMainThread.h"
#include "tests/sim/UnitSimPacketGauge.h"
#include "tests/sim/UnitSimBlueTooth.h"
#include "tests/sim/UnitSimPty.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace GaugeThreadTest {

// Events of a thread, in order, as the main thread saw them.
class TEventLog
{
public:
    void Add(const QString &name)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FEvents.append(name);
        FCond.notify_all();
    }
    // A list of its own: a copy sharing FEvents' block would be freed by the
    // next Add's detach inside Qt, out of ThreadSanitizer's sight.
    QStringList Events() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        QStringList copy;
        copy.reserve(FEvents.size());
        for (const QString &event : FEvents)
            copy.append(event);
        return copy;
    }
    int Count(const QString &name) const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return int(FEvents.count(name));
    }
    // Waits until name was seen count times; false after timeoutMs.
    bool WaitFor(const QString &name, int count = 1, int timeoutMs = 15000)
    {
        std::unique_lock<std::mutex> lock(FLock);
        return FCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return FEvents.count(name) >= count; });
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FCond;
    QStringList FEvents;
};

// Wires every event of a thread into the log; errors also keep their text.
inline void Wire(TThreadGaugeComms &t, TEventLog &log, QStringList *errors = nullptr)
{
    t.OnStatus = [&log] { log.Add(QStringLiteral("Status")); };
    t.OnError = [&t, &log, errors] {
        if (errors)
            errors->append(t.ErrorText);
        log.Add(QStringLiteral("Error"));
    };
    t.OnConnect = [&log] { log.Add(QStringLiteral("Connect")); };
    t.OnDisconnect = [&log] { log.Add(QStringLiteral("Disconnect")); };
    t.OnConnected = [&log] { log.Add(QStringLiteral("Connected")); };
    t.OnBatchList = [&log] { log.Add(QStringLiteral("BatchList")); };
    t.OnBatchHeaders = [&log] { log.Add(QStringLiteral("BatchHeaders")); };
    t.OnBatchReadings = [&log] { log.Add(QStringLiteral("BatchReadings")); };
    t.OnDataIncoming = [&log] { log.Add(QStringLiteral("DataIncoming")); };
    t.OnScreenWritten = [&log] { log.Add(QStringLiteral("ScreenWritten")); };
}

// Waits for cond, polling; false after timeoutMs.
template <class F>
bool WaitUntil(F cond, int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Aspen mk4 batch data in the gauge's encodings.
inline QByteArray Mk4ReadingItem(int kind, const QByteArray &value8)
{
    return TSimPacketGauge::Le32(std::uint32_t(kind)).left(2) + "00000000" + value8;
}

inline QList<QByteArray> Mk4BatchHeader(const QString &name, int readings)
{
    using Sim = TSimPacketGauge;
    return {Sim::HexName(name), Sim::Le32(86400), "PRB1234567", "F-Probe", "Steel", "Alu", "1", "5", "3",
            Sim::LeSingle(250.0f), Sim::LeSingle(75.0f), "1", "0", "XX", QByteArray::number(readings, 16).toUpper(),
            Sim::LeSingle(120.0f)};
}

// A batch of n counted readings 100, 101, ... µm (stored as mm).
inline TSimBatch Mk4ReadingsBatch(const QString &name, int slot, int n, int perPacket = 8)
{
    TSimBatch b;
    b.ListName = TSimPacketGauge::HexName(name);
    b.Slot = slot;
    b.Readings = n;
    b.HeaderFields = Mk4BatchHeader(name, n);
    for (int i = 0; i < n; ++i)
        b.Items.append(Mk4ReadingItem(0x40, TSimPacketGauge::LeSingle(float(100 + i))));
    b.ItemsPerPacket = perPacket;
    return b;
}

// Pauses of the packet threads and links shortened; their waits for a
// gauge's answer made longer than any loaded machine takes. A simulated
// gauge runs on a thread of its own: on a busy machine it answers late,
// and a late answer must never pass for a silent gauge (a poll moving on
// to the next rate, a read time-out). A test of a silence makes the gauge
// silent and shortens the wait it exercises itself.
inline TCommsTimings ShortTimings()
{
    TCommsTimings t;
    t.PacketThread.PollPauseMs = 5;
    t.PacketThread.ConnectedPauseMs = 5;
    t.PacketThread.IdleMs = 5;
    t.PacketThread.LeaveRemoteStepMs = 5;
    t.PacketThread.PollWaitMs = 60000;
    t.PacketTimeouts.ByteMs = 60000;
    t.PacketTimeouts.PacketMs = 60000;
    t.ComPort.CloseDelayMs = 0;
    t.ComPortLink.BaudSettleMs = 2;
    t.PacketTransport.WakeupSettleMs = 2;
    return t;
}

// A test's world: a data folder, the gauge list and its file, the COM port
// table, the type table with the download threads (made with Timings), and
// the saver (made with CoreTimings).
class TThreadWorld
{
public:
    TThreadWorld()
    {
        SetComPortTableFile(Dir.filePath(QStringLiteral("comports.txt")));
        QDir().mkpath(Dir.filePath(QStringLiteral("Data")));
        SetGaugesFileName(Dir.filePath(QStringLiteral("gauges.xml")));
        {
            std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
            GaugeList().Clear();
            GaugeList().DataFolder = Dir.filePath(QStringLiteral("Data")) + QLatin1Char('/');
        }
        TGaugeTypeList &types = GaugeTypeList();
        {
            std::lock_guard<std::recursive_mutex> lock(types.LockObject());
            if (!types.Find(QStringLiteral("VOSTREL_ASPEN_MK4")))
                RegisterAllGaugeTypes(types);
        }
        Register();
        TThreadGaugeComms::SetArguments({QStringLiteral("tessaly")});
    }
    ~TThreadWorld()
    {
        StopSaver();
        RegisterGaugeThreads(GaugeTypeList()); // the program's own timings again
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        GaugeList().Clear();
    }

    // Registers a gauge; returns its key.
    std::int32_t AddGauge(std::uint8_t linkKind, std::uint64_t address, int baud,
                          const QString &typeId = QStringLiteral("VOSTREL_ASPEN_MK4"))
    {
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        TGaugeItem *g = GaugeList().Add();
        g->GaugeID = GaugeList().NextGaugeID();
        g->GaugeType = linkKind;
        g->Address = address;
        g->BaudRate = baud;
        g->GaugeTypeID = typeId;
        g->Description = QStringLiteral("Gauge %1").arg(g->GaugeID);
        return g->GaugeID;
    }
    // Threads made through the type table from now on get Timings as it is.
    void Register() { RegisterGaugeThreads(GaugeTypeList(), Timings); }
    template <class F>
    void EditGauge(std::int32_t key, F fn)
    {
        std::lock_guard<std::recursive_mutex> lock(GaugeList().LockObject());
        fn(*GaugeList().FindByGaugeID(key));
    }

    void StartSaver()
    {
        Saver = std::make_unique<TThreadBatchSave>(CoreTimings);
        SetBatchSaver(Saver.get());
        Saver->Start();
    }
    void StopSaver()
    {
        if (!Saver)
            return;
        Saver->Terminate();
        Saver->WaitFor();
        SetBatchSaver(nullptr);
        Saver.reset();
    }

    QTemporaryDir Dir;
    TCommsTimings Timings = ShortTimings();
    TCoreTimings CoreTimings;
    TTestMainThread Main;
    std::unique_ptr<TThreadBatchSave> Saver;
};

// A simulated gauge on a pseudo-terminal known as "COM<Number>".
struct TPtyGauge
{
    explicit TPtyGauge(TSimPacketModel model, int number = 7) : Gauge(model), Number(number)
    {
        Gauge.Output = [this](QByteArrayView bytes, int baud) { Pty.Send(bytes, baud); };
        Pty.Start([this](QByteArrayView bytes, int baud) {
            if (Tap)
                Tap(bytes, baud);
            Gauge.Receive(bytes, baud);
        });
        ComPortTable().Map(number, Pty.SlavePath());
    }
    // Sees the host's bytes first; set it under Pty.Lock().
    std::function<void(QByteArrayView, int)> Tap;
    ~TPtyGauge() { Pty.Stop(); }
    template <class F>
    auto Locked(F fn)
    {
        std::lock_guard<std::recursive_mutex> g(Pty.Lock());
        return fn(Gauge);
    }
    TSimPty Pty;
    TSimPacketGauge Gauge;
    int Number;
};

// Stops a thread as the owner does, from the main thread, waiting for it
// there (the wait serves the thread's events). A stop that does not end
// within timeoutMs is a deadlock: the test program stops at once.
inline void StopOnMain(TTestMainThread &main, TVostThread &t, int timeoutMs = 20000)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    main.Post([&t, done] {
        t.Terminate();
        t.WaitFor();
        done->store(true);
    });
    if (!WaitUntil([&] { return done->load(); }, timeoutMs)) {
        std::fprintf(stderr, "The thread did not stop within %d ms: deadlock between it and the main thread\n",
                     timeoutMs);
        std::abort();
    }
}

// Whether the COM port can be opened (so the thread closed it).
inline bool PortFree(int number)
{
    TComPortTimings quick;
    quick.CloseDelayMs = 0;
    TComPort port(quick);
    port.PortName = QStringLiteral("COM%1").arg(number);
    port.SetBaud(19200);
    try {
        port.Open();
    } catch (const Exception &) {
        return false;
    }
    port.Close();
    return true;
}

// One registered gauge of a type, its simulator on "COM<number>" and its
// thread. Members go in reverse order: the thread first, then the
// simulator, then the world.
struct TPtyThreadRun
{
    TPtyThreadRun(TSimPacketModel model, const QString &typeId, std::uint8_t mode, int configuredBaud = 19200,
                  int number = 7)
        : Sim(model, number), TypeId(typeId), Mode(mode)
    {
        Key = W.AddGauge(GaugeLink::RS232, std::uint64_t(number), configuredBaud, typeId);
    }
    void Create()
    {
        W.Register();
        T = CreateGaugeThread(GaugeTypeList(), TypeId, Key, Mode);
        Wire(*T, Log, &Errors);
    }
    void Start()
    {
        if (!T)
            Create();
        T->Start();
    }
    void Stop() { StopOnMain(W.Main, *T); }
    void TagAllAndDownload()
    {
        {
            std::lock_guard<TBatchList> lock(T->BatchList);
            for (int i = 0; i < T->BatchList.Count(); ++i)
                T->BatchList[i]->Tagged = true;
        }
        T->SetState(GaugeState::Download);
    }
    QStringList Commands()
    {
        return Sim.Locked([](TSimPacketGauge &g) {
            QStringList out;
            for (const QByteArray &c : g.Commands)
                out.append(QString::fromLatin1(c.constData(), c.size()));
            return out;
        });
    }
    QString Events() const { return Log.Events().join(','); }

    TThreadWorld W;
    TPtyGauge Sim;
    QString TypeId;
    std::uint8_t Mode = 0;
    std::int32_t Key = 0;
    TEventLog Log;
    QStringList Errors;
    std::unique_ptr<TThreadGaugeComms> T;
};

} // namespace GaugeThreadTest
