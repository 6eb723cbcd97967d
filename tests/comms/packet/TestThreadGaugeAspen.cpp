// The Aspen and Hazel download threads end to end against the simulated
// gauges on a pseudo-terminal ("COM7", the product's serial adapter) or a
// stand-in Bluetooth stack: the baud switch of newer Aspen firmware, the
// start-up screen they keep, the Hazel's probe letter.
#include "comms/packet/UnitThreadGaugeAspen.h"
#include "comms/packet/UnitThreadGaugeHazel.h"
#include "comms/packet/UnitThreadGaugeRowanMK3.h"
#include "tests/comms/GaugeThreadTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace GaugeThreadTest;

namespace ThreadAspenTest {

constexpr int AspenCom = 7;

// A screen image with pixel (x, x mod height) on, packed as the gauge keeps it.
QByteArray DiagonalScreen(int width, int height)
{
    QByteArray packed(qsizetype(width) * (height / 8), char(0));
    for (int x = 0; x < width; ++x) {
        const int y = x % height;
        packed[qsizetype(y / 8) * width + x] = char(packed[qsizetype(y / 8) * width + x] | (1 << (y % 8)));
    }
    return packed;
}

QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace ThreadAspenTest

using namespace ThreadAspenTest;

// Firmware decides: 400 and above on RS-232 switches the Aspen to 115200
// (and the download then runs there); 300 and above, and every Hazel, keep
// a 128 x 64 start-up screen, which is read; a Hazel batch gets probe "P".
TEST(ThreadAspenHazel, BaudSwitchScreenAndDownloadByFirmware)
{
    struct Case
    {
        TSimPacketModel Model;
        const char *Type;
        QByteArray Firmware;
        bool Switches, Screen, ScreenStored;
    };
    const Case cases[] = {
        {TSimPacketModel::Aspen, "VOSTREL_ASPEN", "400", true, true, true},
        {TSimPacketModel::Aspen, "VOSTREL_ASPEN", "399", false, true, false},
        {TSimPacketModel::Aspen, "VOSTREL_ASPEN", "299", false, false, false},
        {TSimPacketModel::Hazel, "VOSTREL_HAZEL", "100", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Firmware.toStdString());
        TPtyThreadRun r(c.Model, QString::fromLatin1(c.Type), GaugeMode::Download, 9600, AspenCom);
        r.Sim.Locked([&](TSimPacketGauge &g) {
            g.Baud = 9600;
            g.Firmware = c.Firmware;
            g.Batches = {TSimPacketGauge::AspenBatch("Hull", 3, {25.0f, 26.5f, 27.0f, 30.0f, 31.0f})};
            if (c.ScreenStored)
                g.StoreScreen(128, 8, DiagonalScreen(128, 64));
            return 0;
        });
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connected")) << r.Events().toStdString();
        bool yCommand = false;
        for (const QString &cmd : r.Commands())
            yCommand = yCommand || cmd.startsWith("Y|");
        EXPECT_EQ(yCommand, c.Switches);
        EXPECT_EQ(r.Sim.Locked([](TSimPacketGauge &g) { return g.Baud; }), c.Switches ? 115200 : 9600);
        EXPECT_EQ(r.T->GetScreenSupported(), c.Screen);
        EXPECT_EQ(r.T->GetScreenHeight(), c.Screen ? 64 : 0);
        EXPECT_EQ(r.T->GetScreenEnabled(), c.ScreenStored);
        if (c.ScreenStored) {
            TScreenAspen image;
            r.T->GetScreen(image);
            ASSERT_EQ(image.Height(), 64);
            EXPECT_TRUE(image.PixelOn(70, 6));
            EXPECT_FALSE(image.PixelOn(70, 7));
        }

        r.T->SetState(GaugeState::BatchList);
        ASSERT_TRUE(r.Log.WaitFor("BatchList")) << r.Events().toStdString();
        r.TagAllAndDownload();
        ASSERT_TRUE(r.Log.WaitFor("BatchReadings")) << r.Events().toStdString();
        {
            std::lock_guard<TBatchList> lock(r.T->BatchList);
            ASSERT_EQ(r.T->BatchList.Count(), 1);
            const TBatchItem &b = *r.T->BatchList[0];
            ASSERT_EQ(b.Rows, 5);
            EXPECT_NEAR(b.GetReading(1), 0.0265, 1e-9);
            EXPECT_EQ(b.ProbeSideType[0], c.Model == TSimPacketModel::Hazel ? "P" : "Fe");
            EXPECT_EQ(b.ProbeSideType[1], "NFe");
        }
        r.Stop();
        EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(',').toStdString();
    }
}

// A gauge that stays at the old rate after the switch: the thread carries
// on at 115200 after the confirmation budget, and the next exchange fails.
TEST(ThreadAspenHazel, UnconfirmedBaudSwitchFailsTheNextExchange)
{
    TPtyThreadRun r(TSimPacketModel::Aspen, QStringLiteral("VOSTREL_ASPEN"), GaugeMode::Download, 9600, AspenCom);
    r.W.Timings.PacketThread.BaudConfirmBudgetMs = 300;
    r.W.Timings.PacketTimeouts.ByteMs = 200;
    r.W.Timings.PacketTimeouts.PacketMs = 400;
    r.Sim.Locked([](TSimPacketGauge &g) {
        g.Baud = 9600;
        g.Firmware = "400";
        g.FollowsBaudChange = false;
        return 0;
    });
    r.Start();
    // Identified, then the screen read at 115200 finds no gauge: an error.
    ASSERT_TRUE(r.Log.WaitFor("Error", 1, 20000)) << r.Events().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return r.T->Finished(); }));
    r.W.Main.Drain();
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith("Communications Error")) << r.Errors[0].toStdString();
    EXPECT_EQ(r.Log.Count("Connected"), 0);
}

// The Aspen thread never takes a Hazel (nor the Hazel thread an Aspen):
// polling goes on over the rates, with no OnConnected and no error.
TEST(ThreadAspenHazel, OtherModelOfThePairIsNeverAccepted)
{
    for (bool aspenThread : {true, false}) {
        SCOPED_TRACE(aspenThread);
        TPtyThreadRun r(aspenThread ? TSimPacketModel::Hazel : TSimPacketModel::Aspen,
                        aspenThread ? QStringLiteral("VOSTREL_ASPEN") : QStringLiteral("VOSTREL_HAZEL"),
                        GaugeMode::Download, 9600, AspenCom);
        // The poll goes round every rate, and at all but one the gauge is
        // silent: each of those waits is meant to run out.
        r.W.Timings.PacketThread.PollWaitMs = 300;
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.Baud = 9600;
            return 0;
        });
        std::atomic<int> answeredRate{0};
        {
            std::lock_guard<std::recursive_mutex> g(r.Sim.Pty.Lock());
            r.Sim.Tap = [&](QByteArrayView bytes, int baud) {
                if (baud == 9600 && bytes.contains('*'))
                    ++answeredRate;
            };
        }
        r.Start();
        // The gauge answered its identification three times over.
        ASSERT_TRUE(WaitUntil([&] { return answeredRate.load() >= 3; }, 30000));
        EXPECT_EQ(r.Log.Count("Connected"), 0);
        EXPECT_EQ(r.T->GetState(), GaugeState::Poll);
        r.Stop();
        EXPECT_TRUE(r.Errors.isEmpty());
    }
}

// A Hazel's live readings carry the probe "P", in the reading and in the
// linked file; an Aspen's keep the gauge's probe text.
TEST(ThreadAspenHazel, HazelLiveReadingsCarryProbeP)
{
    for (TSimPacketModel model : {TSimPacketModel::Hazel, TSimPacketModel::Aspen}) {
        const bool hazel = model == TSimPacketModel::Hazel;
        SCOPED_TRACE(hazel);
        TPtyThreadRun r(model, hazel ? QStringLiteral("VOSTREL_HAZEL") : QStringLiteral("VOSTREL_ASPEN"),
                        GaugeMode::Live, 19200, AspenCom);
        r.W.StartSaver();
        TBatchItem linked;
        linked.Name = QStringLiteral("Profile");
        const QString path = r.W.Dir.filePath(QStringLiteral("Data/Profile.tsb"));
        linked.SaveToFile(path);
        r.W.EditGauge(r.Key, [](TGaugeItem &g) { g.BatchFileName = QStringLiteral("Profile.tsb"); });
        r.Start();
        ASSERT_TRUE(r.Log.WaitFor("Connect"));
        r.Sim.Locked([](TSimPacketGauge &g) {
            g.SendLiveLine("    55.0 um   P7");
            return 0;
        });
        ASSERT_TRUE(WaitUntil([&] { return r.Sim.Locked([](TSimPacketGauge &g) { return g.ReadingAcks; }) >= 1; }));
        ASSERT_TRUE(WaitUntil([&] { return r.T->GetLiveReading().Tick != 0; }));
        EXPECT_EQ(r.T->GetLiveReading().Probe, hazel ? "P" : "P7");
        EXPECT_NEAR(r.T->GetLiveReading().Value, 0.055, 1e-12);
        r.Stop();
        r.W.StopSaver();
        TBatchItem file;
        file.LoadFromFile(path);
        ASSERT_EQ(file.Rows, 1);
        EXPECT_EQ(file.GetReadingSideTag(0), hazel ? "P" : "P7");
    }
}

// Over Bluetooth an Aspen of firmware 450 keeps its rate (no switch on a
// radio link) but offers its start-up screen.
TEST(ThreadAspenHazel, BlueToothAspenKeepsItsRateAndOffersTheScreen)
{
    TThreadWorld w;
    TSimBlueToothRadio radio;
    TSimPacketGauge gauge(TSimPacketModel::Aspen);
    gauge.Firmware = "450";
    gauge.AttachTo(radio.Link);
    const std::int32_t key = w.AddGauge(GaugeLink::BlueTooth, 42, 19200, QStringLiteral("VOSTREL_ASPEN"));
    PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
    auto t = CreateGaugeThread(GaugeTypeList(), QStringLiteral("VOSTREL_ASPEN"), key, GaugeMode::Download);
    PacketTransport::SetBlueToothStackFactory({});
    TEventLog log;
    QStringList errors;
    Wire(*t, log, &errors);
    t->Start();
    ASSERT_TRUE(log.WaitFor("Connected"));
    EXPECT_TRUE(t->GetScreenSupported());
    EXPECT_EQ(t->GetScreenHeight(), 64);
    EXPECT_FALSE(t->GetScreenEnabled());
    StopOnMain(w.Main, *t);
    EXPECT_TRUE(errors.isEmpty());
    for (const QByteArray &cmd : gauge.Commands)
        EXPECT_FALSE(cmd.startsWith("Y")) << cmd.toStdString();
    t.reset();
}

// The type table creates each model's thread; a connection kind a model
// does not serve is refused when the thread is made.
TEST(ThreadAspenHazel, TypeTableCreatesTheThreadsAndRefusesOtherLinks)
{
    TThreadWorld w;
    struct Case
    {
        const char *Type;
        std::uint8_t Link;
        bool Made;
    };
    const Case cases[] = {
        {"VOSTREL_ASPEN", GaugeLink::RS232, true},
        {"VOSTREL_ASPEN", GaugeLink::USB, false},     {"VOSTREL_HAZEL", GaugeLink::FTDI, false},
        {"VOSTREL_HAZEL", GaugeLink::RS232, true},    {"VOSTREL_HOLLY", GaugeLink::FTDI, true},
        {"VOSTREL_HOLLY", GaugeLink::USB, false},     {"VOSTREL_HOLLY", GaugeLink::Handheld, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + std::to_string(c.Link));
        const std::int32_t key = w.AddGauge(c.Link, 9, 9600, QString::fromLatin1(c.Type));
        std::unique_ptr<TThreadGaugeComms> t;
        const QString error = ErrorOf([&] { t = CreateGaugeThread(GaugeTypeList(), c.Type, key, GaugeMode::Download); });
        if (!c.Made) {
            EXPECT_EQ(error, "Invalid gauge type");
            continue;
        }
        ASSERT_TRUE(t);
        if (QLatin1String(c.Type) == QLatin1String("VOSTREL_ASPEN")) {
            ASSERT_TRUE(dynamic_cast<TThreadGaugeAspen *>(t.get()));
            EXPECT_EQ(static_cast<TThreadGaugeAspen *>(t.get())->ExpectedModel, 0);
        } else if (QLatin1String(c.Type) == QLatin1String("VOSTREL_HAZEL")) {
            ASSERT_TRUE(dynamic_cast<TThreadGaugeHazel *>(t.get()));
            EXPECT_EQ(static_cast<TThreadGaugeHazel *>(t.get())->ExpectedModel, 1);
        } else {
            EXPECT_TRUE(dynamic_cast<TThreadGaugeRowanMK3 *>(t.get()));
            EXPECT_EQ(t->Category, 12);
            EXPECT_EQ(t->GetLoggingInterval(), 0u);
        }
    }
}
