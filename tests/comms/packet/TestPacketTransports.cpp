// The packet transports over the product's own links: the serial adapter
// on a pseudo-terminal reached by its "COMn" name, the D2XX layer over the
// stand-in libftdi, and a Bluetooth stack object; with their byte traces.
#include "tests/comms/FakeFtdiControl.h"
#include "tests/comms/GaugeThreadTestSupport.h"
#include "tests/comms/packet/PacketTestSupport.h"
#include "tests/common/TestEnvGuard.h"
#include "comms/ports/UnitFTDIInterface.h"
#include "comms/links/UnitTraceFile.h"
#include "comms/packet/UnitVostrelAspenMK4BlueToothInterface.h"
#include "comms/packet/UnitVostrelAspenMK4RS232Interface.h"
#include "comms/packet/UnitVostrelAspenMK4USBInterface.h"
#include "comms/packet/UnitVostrelRowanMK3FTDIInterface.h"
#include "comms/packet/UnitVostrelRowanMK3RS232Interface.h"
#include "tests/sim/UnitSimBlueTooth.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace GaugeThreadTest;

namespace PacketTransportsTest {

struct TCwd
{
    explicit TCwd(const QString &path) : Before(QDir::currentPath()) { QDir::setCurrent(path); }
    ~TCwd() { QDir::setCurrent(Before); }
    QString Before;
};

QStringList TraceFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*Trace_*.TXT")}, QDir::Files);
}

} // namespace PacketTransportsTest

using namespace PacketTransportsTest;

// RS-232: "COM" and the address, 19200 baud at first; the wake-up sets the
// rate it is given; the gauge answers through the real termios path.
TEST(PacketTransportRS232, OpensByComNumberAndWakesAtTheGivenRate)
{
    TThreadWorld w;
    TPtyGauge sim(TSimPacketModel::AspenMK4, 3);
    sim.Locked([](TSimPacketGauge &g) { g.Baud = 9600; return 0; });
    TVostrelAspenMK4RS232Interface t(w.Timings);
    t.SetTimeouts(PacketTest::PatientTimeouts());
    bool paired = true;
    t.Open(false, false, 3, {}, {}, paired);
    EXPECT_TRUE(paired); // left as the caller set it
    ASSERT_TRUE(t.GetConnected());
    EXPECT_EQ(t.PortLink()->Baud(), 19200);
    t.Wakeup(9600);
    EXPECT_EQ(t.PortLink()->Baud(), 9600);
    t.WaitForData(60000);
    bool valid = false;
    TPacketIdentification id;
    t.ReadIdentification(valid, id);
    EXPECT_TRUE(valid);
    EXPECT_EQ(id.SerialNumber, "SN12345");
    t.SetLocalBaud(9600); // same rate: nothing changes
    EXPECT_EQ(t.PortLink()->Baud(), 9600);
    t.Close();
    EXPECT_FALSE(t.GetConnected());

    // An unmapped port number: the adapter's error, nothing opened.
    TVostrelAspenMK4RS232Interface none(w.Timings);
    QString error;
    try {
        none.Open(false, false, 99, {}, {}, paired);
    } catch (const Exception &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "Communications Error");
    EXPECT_FALSE(none.GetConnected());
}

// A Rowan mk3 that answers a live-values request after the host gave up on
// it: the next request gets its own answer, not the late one, over the
// serial adapter on a pseudo-terminal.
TEST(PacketTransportRS232, ALateLiveAnswerIsNotTakenForTheNextOne)
{
    TThreadWorld w;
    TPtyGauge sim(TSimPacketModel::RowanMK3, 4);
    sim.Locked([](TSimPacketGauge &g) {
        g.Baud = 115200;
        // Request n: RH n %.
        g.LiveValuesOf = [](int n) { return TSimPacketGauge::ClimateValues({n * 100, 1500, 2000, 900, 600, 2100, 1700}); };
        g.LateLiveRequest = 2;
        return 0;
    });
    TVostrelRowanMK3RS232Interface t(w.Timings);
    t.SetTimeouts(PacketTest::PatientTimeouts());
    bool paired = false;
    t.Open(false, false, 4, {}, {}, paired);
    t.SetLocalBaud(115200);
    double v[7];
    bool valid[7];
    const auto readRH = [&] {
        t.ReadLiveValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], valid[0], valid[1], valid[2], valid[3], valid[4],
                         valid[5], valid[6]);
        return v[4];
    };
    EXPECT_EQ(readRH(), 1.0);
    // The answer to the second request is kept back: the host gives up.
    PacketProtocol::TPacketTimeouts quick = PacketTest::PatientTimeouts();
    quick.ByteMs = 50;
    t.SetTimeouts(quick);
    EXPECT_EQ(PacketTest::ProtocolError(readRH), "Communications Error: (Read data timeout)");
    // Then it comes, and lies waiting on the host's side.
    ASSERT_TRUE(sim.Locked([](TSimPacketGauge &g) { return g.SendLateAnswer(); }));
    t.SetTimeouts(PacketTest::PatientTimeouts());
    t.WaitForData(60000);
    EXPECT_EQ(readRH(), 3.0) << "the third request's own answer";
    EXPECT_EQ(readRH(), 4.0);
    EXPECT_EQ(sim.Locked([](TSimPacketGauge &g) { return g.LiveRequests; }), 4);
    t.Close();
}

TEST(PacketTransportUSB, UnknownSerialIsDeviceNotConnected)
{
    TVostrelAspenMK4USBInterface t;
    t.SetSerialNumber(QStringLiteral("NO-SUCH-GAUGE-000"));
    bool paired = false;
    QString error;
    try {
        t.Open(false, false, 0, {}, {}, paired);
    } catch (const Exception &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "Device not connected");
    EXPECT_EQ(t.Link(), nullptr);
    EXPECT_FALSE(t.GetConnected());
}

// Bluetooth: which pairing calls an opening makes, and when it counts as
// paired; a failed first opening is retried once with a fresh pairing.
TEST(PacketTransportBlueTooth, PairingAndOpening)
{
    struct Case
    {
        const char *Name;
        bool Authenticate;
        QString Pin, LastPin;
        int FailOpens;
        bool BondResult;
        QStringList Calls;
        bool Paired;
        bool Fails;
    };
    const Case cases[] = {
        {"same PIN", true, "1234", "1234", 0, true, {"Bond 42", "Open 42"}, true, false},
        {"new PIN", true, "1234", "9999", 0, true, {"UnBond 42", "Bond 42", "Open 42"}, true, false},
        {"bond refused", true, "1234", "1234", 0, false, {"Bond 42", "Open 42"}, false, false},
        {"no authentication", false, "1234", "", 0, true, {"UnBond 42", "Open 42"}, false, false},
        {"first open fails", false, "1234", "1234", 1, true, {"UnBond 42", "Open 42", "UnBond 42", "Bond 42", "Open 42"},
         true, false},
        {"both fail", true, "1234", "1234", 2, true, {"Bond 42", "Open 42", "UnBond 42", "Bond 42", "Open 42"}, false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSimBlueToothRadio radio;
        radio.FailOpens(c.FailOpens);
        radio.BondResult = c.BondResult;
        PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
        TVostrelAspenMK4BlueToothInterface t;
        PacketTransport::SetBlueToothStackFactory({});
        bool paired = false;
        bool failed = false;
        try {
            t.Open(false, c.Authenticate, 42, c.Pin, c.LastPin, paired);
        } catch (const Exception &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.Fails);
        EXPECT_EQ(radio.Calls(), c.Calls);
        if (!c.Fails) {
            EXPECT_EQ(paired, c.Paired);
            EXPECT_TRUE(t.GetConnected());
        }
    }
}

// Over the radio the wake-up is "*" alone and there is no host rate; the
// gauge answers through the stack object; Purge drops what is waiting.
TEST(PacketTransportBlueTooth, WakeupIdentifyAndPurge)
{
    TSimBlueToothRadio radio;
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    gauge.AttachTo(radio.Link);
    PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
    TVostrelAspenMK4BlueToothInterface t;
    PacketTransport::SetBlueToothStackFactory({});
    t.SetTimeouts(PacketTest::FastTimeouts());
    bool paired = false;
    t.Open(false, false, 42, {}, {}, paired);
    radio.Link.ClearWritten();
    t.Wakeup(115200);
    EXPECT_EQ(radio.Link.Written(), "*");
    bool valid = false;
    TPacketIdentification id;
    t.ReadIdentification(valid, id);
    EXPECT_TRUE(valid);
    radio.Link.Deliver(QByteArray("left over"));
    t.Purge();
    EXPECT_EQ(radio.Link.Available(), 0);
    // A radio link that drops: no longer connected.
    radio.Link.SetConnected(false);
    EXPECT_FALSE(t.GetConnected());
}

// FTDI: the device is found by its location id in the device cache and set
// to 8N1, RTS and DTR on, 115200; the Rowan mk3 answers through the chip.
TEST(PacketTransportFTDI, OpensByLocationAndTalksToTheGauge)
{
    TFakeFtdi ftdi;
    ASSERT_TRUE(ftdi.Valid());
    const QString before = D2xxLibraryFile();
    SetD2xxLibraryFile(QStringLiteral(TESSALY_STUB_FAKE_FTDI));
    LoadFTDILibrary();
    ASSERT_TRUE(FTDILoaded());
    ftdi.Reset();
    const int device = ftdi.Add("FTROW1", "Vostrel Rowan/3");
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(FTDICacheSize);
    ASSERT_EQ(RefreshFTDIDeviceList(nodes.data()), 1u);
    const std::uint32_t location = nodes[0].LocId;

    TSimPacketGauge gauge(TSimPacketModel::RowanMK3);
    TFtdiPump pump(ftdi, device, gauge);
    {
        TVostrelRowanMK3FTDIInterface t;
        t.SetTimeouts(PacketTest::PatientTimeouts());
        bool paired = false;
        t.Open(false, false, location, {}, {}, paired);
        EXPECT_EQ(t.FTDILink()->CurrentBaud(), 115200);
        EXPECT_EQ(t.FTDILink()->Devices().size(), 1u);
        EXPECT_EQ(ftdi.State(device, TFakeFtdi::Baud), 115200);
        EXPECT_EQ(ftdi.State(device, TFakeFtdi::Bits), 8);
        EXPECT_EQ(ftdi.State(device, TFakeFtdi::Rts), 1);
        EXPECT_EQ(ftdi.State(device, TFakeFtdi::Dtr), 1);
        EXPECT_TRUE(t.GetConnected());
        t.Wakeup(9600); // "*" only: the rate stays
        EXPECT_EQ(t.FTDILink()->CurrentBaud(), 115200);
        bool valid = false;
        TPacketIdentification id;
        t.ReadIdentification(valid, id);
        EXPECT_TRUE(valid);
        // The cable is pulled: every call fails with the layer's message.
        ftdi.Unplug(device);
        EXPECT_FALSE(t.GetConnected());
        QString error;
        try {
            t.WaitForData(50);
        } catch (const Exception &e) {
            error = e.Message();
        }
        EXPECT_EQ(error, "Communications error - General IO error.");
    }
    // No device at that location: nothing opened, the first set-up call fails.
    TVostrelRowanMK3FTDIInterface none;
    bool paired = false;
    QString error;
    try {
        none.Open(false, false, location + 1000, {}, {}, paired);
    } catch (const Exception &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "Communications error - Invalid handle.");
    ftdi.Reset();
    SetD2xxLibraryFile(before);
}

// The trace file belongs to the transport: named by its kind and the time,
// created owner-only without overwriting another trace of the same second,
// and written to the per-user log folder when the working folder is not
// writable. Tracing off or an empty trace writes nothing.
TEST(PacketTransportTrace, FilesNamedCreatedExclusivelyAndOwnerOnly)
{
    TThreadWorld w;
    QTemporaryDir cwd, state;
    ASSERT_TRUE(cwd.isValid() && state.isValid());
    TEnvGuard xdg("XDG_STATE_HOME", QFile::encodeName(state.path()));
    TPtyGauge sim(TSimPacketModel::AspenMK4, 5);
    // The gauge's own timeouts: this is about the trace files, and a loaded
    // machine may be slower than the short test timeouts allow.
    TCommsTimings timings = w.Timings;
    timings.PacketTimeouts = {};
    const auto session = [&timings](bool trace) {
        TVostrelAspenMK4RS232Interface t(timings);
        bool paired = false;
        t.Open(trace, false, 5, {}, {}, paired);
        t.Wakeup(19200);
        bool valid = false;
        TPacketIdentification id;
        t.ReadIdentification(valid, id);
        t.Close();
    };
    {
        TCwd in(cwd.path());
        session(false);
        EXPECT_TRUE(TraceFiles(cwd.path()).isEmpty());
        { // opened with tracing, nothing sent
            TVostrelAspenMK4RS232Interface t(timings);
            bool paired = false;
            t.Open(true, false, 5, {}, {}, paired);
        }
        EXPECT_TRUE(TraceFiles(cwd.path()).isEmpty());
        session(true);
        session(true);
    }
    QStringList files = TraceFiles(cwd.path());
    files.sort();
    ASSERT_GE(files.size(), 2);
    const QRegularExpression name(QStringLiteral("^RS232Trace_\\d{6}-\\d{6}(_2)?\\.TXT$"));
    for (const QString &f : files) {
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(cwd.filePath(f)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
        QFile file(cwd.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        SCOPED_TRACE(content.toStdString());
        EXPECT_TRUE(content.startsWith("\r\n"));
        EXPECT_TRUE(content.contains("Output\r\n*\r\n"));
        EXPECT_TRUE(content.contains("QASP410"));
    }
    EXPECT_TRUE(QDir(cwd.path()).entryList({QStringLiteral(".trace-*")}, QDir::Files | QDir::Hidden).isEmpty());

    // The same name again: a numbered name, never overwritten.
    {
        TCwd in(cwd.path());
        const QString first = WriteTraceFile(QStringLiteral("Same.TXT"), {"one"});
        const QString second = WriteTraceFile(QStringLiteral("Same.TXT"), {"two"});
        EXPECT_TRUE(first.endsWith("/Same.TXT"));
        EXPECT_TRUE(second.endsWith("/Same_2.TXT"));
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "one\r\n");
        EXPECT_EQ(WriteTraceFile(QStringLiteral("../Escape.TXT"), {"x"}), QString());
    }

    // A working folder that cannot be written (here: one that is gone):
    // the per-user log folder.
    {
        QTemporaryDir gone;
        TCwd in(gone.path());
        ASSERT_TRUE(QDir().rmdir(gone.path()));
        session(true);
    }
    EXPECT_EQ(TraceFiles(state.path() + QStringLiteral("/Tessaly")).size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(state.path() + QStringLiteral("/Tessaly")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(PacketTransportTrace, BlueToothTraceNamedByAddress)
{
    QTemporaryDir cwd;
    TSimBlueToothRadio radio;
    TSimPacketGauge gauge(TSimPacketModel::AspenMK4);
    gauge.AttachTo(radio.Link);
    {
        TCwd in(cwd.path());
        PacketTransport::SetBlueToothStackFactory([&] { return std::make_unique<TSimBlueToothStack>(radio); });
        TVostrelAspenMK4BlueToothInterface t;
        PacketTransport::SetBlueToothStackFactory({});
        bool paired = false;
        t.Open(true, true, 42, QStringLiteral("5678"), {}, paired);
        t.Wakeup(0);
        t.WaitForData(1000);
    }
    const QStringList files = TraceFiles(cwd.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BlueToothTrace_42_\\d{6}-\\d{6}\\.TXT$")).match(files[0]).hasMatch())
        << files[0].toStdString();
}
