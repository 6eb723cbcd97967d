// The download-thread base: how it starts by mode, switches mode, raises
// its events, reads the trace switch, and how the type table creates it.
#include "tests/comms/GaugeThreadTestSupport.h"

#include <gtest/gtest.h>

using namespace GaugeThreadTest;

namespace GaugeThreadFrameworkTest {

// A thread that does nothing but lets the test call the base's helpers.
class TBareThread : public TThreadGaugeComms
{
public:
    using TThreadGaugeComms::TThreadGaugeComms;
    // The thread has to end here and not in the base destructor: by then Body is destroyed and
    // Execute no longer resolves to this class.
    ~TBareThread() override { TerminateAndWait(); }
    using TThreadGaugeComms::DoError;
    using TThreadGaugeComms::DoEvent;
    using TThreadGaugeComms::DoStatus;
    using TThreadGaugeComms::SwitchMode;
    // Runs on the thread itself, so it must be set before Start. A thread without a Body ends at
    // once.
    std::function<void(TBareThread &)> Body;

protected:
    void Execute() override
    {
        if (Body)
            Body(*this);
    }
};

} // namespace GaugeThreadFrameworkTest

using GaugeThreadFrameworkTest::TBareThread;

TEST(GaugeThreadFramework, CreatedByModeWithEmptyLockedValues)
{
    struct Case
    {
        std::uint8_t Mode;
        std::uint8_t State;
    };
    // Mode 1 starts in Live, while 0 and 2 both start in Poll. The requested and current modes
    // begin equal, which is why no change is pending.
    for (const Case c : {Case{0, GaugeState::Poll}, Case{1, GaugeState::Live}, Case{2, GaugeState::Poll}}) {
        TBareThread t(17, 3, c.Mode);
        SCOPED_TRACE(c.Mode);
        EXPECT_FALSE(t.Started());
        EXPECT_EQ(t.GetState(), c.State);
        EXPECT_EQ(t.GetRequestedMode(), c.Mode);
        EXPECT_EQ(t.GetCurrentMode(), c.Mode);
        EXPECT_FALSE(t.ModeChangePending());
        EXPECT_EQ(t.GaugeKey, 17);
        EXPECT_EQ(t.Category, 3);
        EXPECT_EQ(t.StatusPercent, -1);
        EXPECT_FALSE(t.GetScreenEnabled());
        EXPECT_FALSE(t.GetScreenSupported());
        EXPECT_EQ(t.GetScreenHeight(), 0);
        EXPECT_EQ(t.GetLoggingInterval(), 0u);
        EXPECT_EQ(t.GetLastLogTick(), 0u);
        EXPECT_EQ(t.GetLiveReading().Tick, 0u);
        TScreenAspen screen;
        // Even before any screen has been set, a caller gets a blank image of 128 by 64 and needs
        // no check for a missing one.
        t.GetScreen(screen);
        EXPECT_EQ(screen.Width(), 128);
        EXPECT_EQ(screen.Height(), 64);
        EXPECT_EQ(screen.PackBytes(), QByteArray(screen.PackedSize(), '\0'));
    }
}

TEST(GaugeThreadFramework, LockedValuesRoundTrip)
{
    TBareThread t(1, 0, 0);
    TReadingRecord r;
    r.Tick = 99;
    // 0.125 has an exact binary form, so the copy can be compared with plain equality.
    r.Value = 0.125;
    r.Probe = QStringLiteral("P1");
    r.Units = 2;
    r.ReadingType = TReadingTypeSet{rtReading, rtEdited};
    t.SetLiveReading(r);
    const TReadingRecord back = t.GetLiveReading();
    EXPECT_EQ(back.Tick, 99u);
    EXPECT_EQ(back.Value, 0.125);
    EXPECT_EQ(back.Probe, "P1");
    EXPECT_EQ(back.Units, 2);
    EXPECT_EQ(back.ReadingType, r.ReadingType);
    TScreenAspen image;
    // Twice the height a new thread's screen has. The pixel at row 100 lies outside the default 64
    // rows, so it survives only if the size is carried over with the contents.
    image.SetSize(128, 128);
    image.Clear();
    image.SetPixel(5, 100, true);
    t.SetScreen(image);
    TScreenAspen copy;
    t.GetScreen(copy);
    EXPECT_EQ(copy.Height(), 128);
    EXPECT_TRUE(copy.PixelOn(5, 100));
    t.SetScreenHeight(128);
    t.SetLoggingInterval(60000);
    t.SetLastLogTick(5);
    EXPECT_EQ(t.GetScreenHeight(), 128);
    EXPECT_EQ(t.GetLoggingInterval(), 60000u);
    EXPECT_EQ(t.GetLastLogTick(), 5u);
}

// A mode request takes effect at the next switch, through the state the
// current mode leads to.
TEST(GaugeThreadFramework, ModeSwitchPassesThroughTheCurrentModesState)
{
    // The first argument of SwitchMode is the state for leaving Download, the second for leaving
    // Live. A request for Live therefore leads to LeaveRemote, and the later request for Download
    // leads to Poll. The current mode changes in the same call, which clears the pending flag.
    TBareThread t(1, 0, GaugeMode::Download);
    t.SetState(GaugeState::Idle);
    t.SwitchMode(GaugeState::LeaveRemote, GaugeState::Poll);
    // Without a request the call must leave the state alone, so a thread can call it on each pass.
    EXPECT_EQ(t.GetState(), GaugeState::Idle); // nothing asked
    t.SetRequestedMode(GaugeMode::Live);
    EXPECT_TRUE(t.ModeChangePending());
    t.SwitchMode(GaugeState::LeaveRemote, GaugeState::Poll);
    EXPECT_EQ(t.GetState(), GaugeState::LeaveRemote);
    EXPECT_EQ(t.GetCurrentMode(), GaugeMode::Live);
    EXPECT_FALSE(t.ModeChangePending());
    t.SetRequestedMode(GaugeMode::Download);
    t.SwitchMode(GaugeState::LeaveRemote, GaugeState::Poll);
    EXPECT_EQ(t.GetState(), GaugeState::Poll);
    EXPECT_EQ(t.GetCurrentMode(), GaugeMode::Download);
}

TEST(GaugeThreadFramework, TraceOnlyWithFirstArgument)
{
    struct Case
    {
        QStringList Args;
        bool On;
    };
    // The switch counts only directly after the program name, in any letter case and with exactly
    // one dash. An empty argument list is off as well, so the length has to be checked before the
    // second entry is read.
    const Case cases[] = {
        {{"tessaly", "-trace"}, true},       {{"tessaly", "-TrAcE", "x"}, true}, {{"tessaly"}, false},
        {{"tessaly", "x", "-trace"}, false}, {{"tessaly", "--trace"}, false},   {{"tessaly", "/trace"}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TThreadGaugeComms::TraceSwitch(c.Args), c.On) << c.Args.join(' ').toStdString();
        // The arguments are kept for the whole process and not per thread, so each case overwrites
        // those of the one before.
        TThreadGaugeComms::SetArguments(c.Args);
        EXPECT_EQ(TThreadGaugeComms::TraceRequested(), c.On);
    }
    // Puts back arguments without the switch, or tests running later in the same process would
    // inherit the last case.
    TThreadGaugeComms::SetArguments({QStringLiteral("tessaly")});
}

// Events run on the main thread and only when assigned; without a status
// handler the status text keeps its old value.
TEST(GaugeThreadFramework, EventsRunOnTheMainThreadOnlyWhenAssigned)
{
    TTestMainThread main;
    TBareThread t(1, 0, 0);
    // Atomic because the handlers change them on the main thread while the Body runs on another.
    std::atomic<int> statusCalls{0}, errorCalls{0}, onMain{0};
    QString seenStatus, seenError;
    t.StatusText = QStringLiteral("before");
    t.Body = [&](TBareThread &self) {
        // With no handler assigned, this call must neither change StatusText nor wait for the main
        // thread.
        self.DoStatus(QStringLiteral("not shown")); // no handler yet
        self.OnStatus = [&] {
            ++statusCalls;
            onMain += IsMainThread() ? 1 : 0;
            seenStatus = self.StatusText;
        };
        self.OnError = [&] {
            ++errorCalls;
            onMain += IsMainThread() ? 1 : 0;
            seenError = self.ErrorText;
        };
        seenStatus = self.StatusText;
        self.DoStatus(QStringLiteral("Polling..."));
        self.DoError(QStringLiteral("Communications Error: (Communication lost)"));
        self.DoEvent(self.OnConnect); // unassigned: nothing
    };
    t.Start();
    // The wait goes through main.Run, which keeps serving the main thread's work. A plain WaitFor
    // here could hang, as the thread waits for its events to be run while this thread waits for it
    // to end.
    main.Run([&] { t.WaitFor(); });
    EXPECT_EQ(statusCalls.load(), 1);
    EXPECT_EQ(errorCalls.load(), 1);
    // One status and one error event, both seen on the main thread. The unassigned connect event
    // adds nothing and does no harm.
    EXPECT_EQ(onMain.load(), 2);
    EXPECT_EQ(seenStatus, "Polling...");
    EXPECT_EQ(seenError, "Communications Error: (Communication lost)");
}

// The type table creates the thread of a gauge's type; a type without a
// thread, an unknown type or a connection kind the model does not serve is
// "Invalid gauge type", and no thread exists then.
TEST(GaugeThreadFramework, CreatedThroughTheTypeTable)
{
    TThreadWorld w;
    struct Case
    {
        const char *TypeId;
        std::uint8_t Kind;
        bool Created;
    };
    const Case cases[] = {
        {"VOSTREL_ASPEN_MK4", GaugeLink::RS232, true},    {"VOSTREL_ASPEN_MK4", GaugeLink::USB, true},
        {"VOSTREL_ASPEN_MK4", GaugeLink::BlueTooth, true}, {"VOSTREL_ASPEN_MK4", GaugeLink::FTDI, false},
        {"VOSTREL_ASPEN_MK4", GaugeLink::Handheld, false}, {"VOSTREL_UNKNOWN", GaugeLink::RS232, false},
    };
    // Stands in for the BlueTooth hardware, so the BlueTooth case can create its thread on a
    // machine without a radio.
    TSimBlueToothRadio radio;
    PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.TypeId) + " " + std::to_string(c.Kind));
        const std::int32_t key = w.AddGauge(c.Kind, 3, 19200);
        QString error;
        // Declared outside the try block and still null when creation throws, which lets the
        // checks below treat both outcomes alike.
        std::unique_ptr<TThreadGaugeComms> t;
        try {
            t = CreateGaugeThread(GaugeTypeList(), QString::fromLatin1(c.TypeId), key, GaugeMode::Live);
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_EQ(bool(t), c.Created);
        EXPECT_EQ(error, c.Created ? QString() : QStringLiteral("Invalid gauge type"));
        if (t) {
            // Creation does not start the thread, so the wrong kinds and the right ones can be
            // tried without a gauge on the port.
            EXPECT_FALSE(t->Started());
            EXPECT_EQ(t->GaugeKey, key);
            EXPECT_EQ(t->Category, 3); // the Aspen mk4 row's batch category
            EXPECT_EQ(t->GetState(), GaugeState::Live);
            EXPECT_NE(dynamic_cast<TThreadGaugeAspenMK4 *>(t.get()), nullptr);
        }
    }
    // The factory holds a reference to the local radio, so it is removed before the radio goes out
    // of scope.
    PacketTransport::SetBlueToothStackFactory({});
    // A family whose download thread does not exist yet has no creator.
    TGaugeTypeList &types = GaugeTypeList();
    // The table is shared, so its lock is held for as long as the entry returned by Find is in
    // use.
    std::lock_guard<std::recursive_mutex> lock(types.LockObject());
    EXPECT_TRUE(bool(types.Find(QStringLiteral("VOSTREL_ASPEN_MK4"))->ThreadClass));
}
