/*
 * Drives both COM-port adapters and the link above them against a pseudo-terminal, and checks
 * port-name parsing and port listing against temporary files. The fixtures first point the shared
 * COM table at a file in their own folder, so that COM17 leads to the pseudo-terminal's slave
 * side. A test then sends bytes from the master side, polls until they arrive and compares what
 * the adapter hands out. The two adapters report a lost device differently: TComPort raises, while
 * TComPortComDrv answers with zero or false.
 */
#include "comms/ports/CPort.h"
#include "comms/ports/CPortCommDrv.h"
#include "platform/UnitComPortTable.h"
#include "comms/links/UnitComPortLink.h"
#include "comms/ports/UnitEnumComPort.h"
#include "platform/UnitException.h"
#include "tests/sim/UnitPtyPair.h"
#include "platform/UnitSerialPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace TestComPortImpl {

// A COM table of the test's own with the pseudo-terminal as COM17.
class ComPortLink : public ::testing::Test
{
protected:
    // The table file is set before Map so that COM17 lands in this test's table. A failed ASSERT
    // here makes gtest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FPty.Valid());
        SetComPortTableFile(FDir.filePath(QStringLiteral("comports.txt")));
        ASSERT_TRUE(ComPortTable().Map(17, FPty.SlavePath()));
        Quick.CloseDelayMs = 0;
    }

    // Relies on member names alone, so one helper serves both TComPort and TComPortComDrv. It
    // leaves the port closed; opening it is up to the caller.
    template <class TPort>
    static void Configure(TPort &port, const QString &name)
    {
        port.PortName = name;
        port.SetBaud(9600);
        port.DataBits = 3;
        port.StopBits = 0;
        port.Parity->Kind = 0;
        port.FlowControl->Kind = 2;
    }

    // gtest builds a new fixture object for each test, so neither the folder nor the
    // pseudo-terminal is shared between tests.
    QTemporaryDir FDir;
    TPtyPair FPty;
    TComPortTimings Quick; // no settling pause after a close
};

// Polls for up to two seconds, because sent bytes need not be readable at once. On time-out it
// returns the last count, even if short, so the caller must compare the result. An exception from
// InBufCount passes through.
std::uint16_t WaitInBufCount(TComPort &port, int want)
{
    QElapsedTimer t;
    t.start();
    std::uint16_t n = port.InBufCount();
    while (n < want && t.elapsed() < 2000) {
        QThread::msleep(1);
        n = port.InBufCount();
    }
    return n;
}

// Gives an empty string when nothing was raised, so comparing with a non-empty text also proves
// that the call did raise. Exceptions of other types are not caught here.
QString MessageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace TestComPortImpl

using TestComPortImpl::ComPortLink;
using TestComPortImpl::MessageOf;
using TestComPortImpl::WaitInBufCount;

// The port stays open through the whole loop, so each new rate has to take effect on a live
// descriptor. The list mixes rates that have a POSIX speed constant, such as 9600, with rates that
// have none, such as 14400.
TEST_F(ComPortLink, ExchangesBytesAtEveryRateSwitchedOnTheOpenPort)
{
    TComPort port(Quick);
    EXPECT_EQ(port.FlowControl->Kind, 2);
    Configure(port, QStringLiteral("COM17"));
    port.Open();
    ASSERT_TRUE(port.Connected());
    port.SetRTS(true);
    port.SetDTR(true);
    // A pseudo-terminal has no modem lines, so raising RTS does not bring CTS up.
    EXPECT_FALSE(port.CTS());
    for (int rate : {2400, 9600, 14400, 28800, 57600, 76800, 115200}) {
        SCOPED_TRACE(rate);
        port.SetBaud(rate);
        EXPECT_EQ(port.Baud, rate);
        // Asked on the master side, so this checks the terminal's real setting and not just the
        // port's own Baud field.
        EXPECT_EQ(TSerialPort::QuerySpeed(FPty.Master()), rate);
        // The length 8 is explicit because the literal holds a zero byte that would otherwise end
        // it. At 2400 the frame has 8 + 4 + 1 = 13 bytes. Zero, CR and LF must come through
        // unchanged, which fails if the terminal translates line ends.
        const QByteArray frame = QByteArray("\x02rate\x00\r\n", 8) + QByteArray::number(rate) + "\x03";
        ASSERT_TRUE(FPty.Send(frame));
        ASSERT_EQ(WaitInBufCount(port, static_cast<int>(frame.size())), frame.size());
        QByteArray got(frame.size(), '\0');
        port.Read(got.data(), static_cast<std::uint16_t>(got.size()));
        EXPECT_EQ(got, frame);
        EXPECT_EQ(port.InBufCount(), 0);
        port.WriteBlock(frame.constData(), static_cast<std::uint16_t>(frame.size()));
        port.WriteString("ok");
        EXPECT_EQ(FPty.Receive(frame.size() + 2), frame + "ok");
    }
    port.Close();
    EXPECT_FALSE(port.Connected());
    // On a closed port these queries answer false and 0 instead of raising.
    EXPECT_FALSE(port.CTS());
    EXPECT_EQ(port.InBufCount(), 0);

    // Reopening after Close works and keeps the last rate.
    port.Open();
    EXPECT_EQ(TSerialPort::QuerySpeed(FPty.Master()), 115200);
}

TEST_F(ComPortLink, ExactReadRaisesWhenTheBytesAreNotThereAndPurgeDiscards)
{
    TComPort port(Quick);
    Configure(port, QStringLiteral("Communications Port (COM17)"));
    port.Open();
    ASSERT_TRUE(FPty.Send("abc"));
    ASSERT_EQ(WaitInBufCount(port, 3), 3);
    char buffer[8];
    // Three bytes wait and four are asked for, so the read raises. It must not consume anything:
    // the next read still gets "ab", which leaves "c" for Purge to discard.
    EXPECT_EQ(MessageOf([&] { port.Read(buffer, 4); }), QStringLiteral("Communications Error"));
    port.Read(buffer, 2);
    EXPECT_EQ(QByteArray(buffer, 2), "ab");
    port.Purge(true, true);
    EXPECT_EQ(port.InBufCount(), 0);
}

TEST_F(ComPortLink, OpenFailuresRaiseCommunicationsErrorAndStayClosed)
{
    // COM99 has no entry in the table, and "USB Serial" has no digits to take a port number from.
    for (const char *name : {"COM99", "USB Serial", ""}) {
        SCOPED_TRACE(name);
        TComPort port(Quick);
        Configure(port, QString::fromLatin1(name));
        EXPECT_EQ(MessageOf([&] { port.Open(); }), QStringLiteral("Communications Error"));
        EXPECT_FALSE(port.Connected());
        TComPortComDrv drv(Quick);
        Configure(drv, QString::fromLatin1(name));
        EXPECT_EQ(MessageOf([&] { drv.Open(); }), QStringLiteral("Communications Error"));
        EXPECT_FALSE(drv.Connected());
    }
    // The port in use by another adapter.
    TComPort first(Quick);
    Configure(first, QStringLiteral("COM17"));
    first.Open();
    TComPort second(Quick);
    Configure(second, QStringLiteral("COM17"));
    // The second open fails only while the first port holds the device. The same object opens
    // after first.Close(), so a failed Open must leave it usable.
    EXPECT_EQ(MessageOf([&] { second.Open(); }), QStringLiteral("Communications Error"));
    first.Close();
    second.Open();
    EXPECT_TRUE(second.Connected());
}

TEST_F(ComPortLink, VanishedDeviceGivesCommunicationsErrorNotACrash)
{
    TComPort port(Quick);
    Configure(port, QStringLiteral("COM17"));
    port.Open();
    FPty.CloseMaster();
    EXPECT_EQ(MessageOf([&] { port.InBufCount(); }), QStringLiteral("Communications Error"));
    char b[1];
    EXPECT_EQ(MessageOf([&] { port.Read(b, 1); }), QStringLiteral("Communications Error"));
    EXPECT_EQ(MessageOf([&] { port.WriteString("x"); }), QStringLiteral("Communications Error"));
    // Closing after the loss must not raise, since an exception here would fail the test.
    port.Close();
}

// The link over the port: a device that went away raises on every look
// and never shows bytes that did not come.
TEST_F(ComPortLink, LinkOfAVanishedDeviceKeepsRaisingWithNothingToRead)
{
    TComPortLink link(false, {}, Quick);
    link.OpenPort(QStringLiteral("COM17"), 9600);
    ASSERT_EQ(::write(FPty.Master(), "ab", 2), 2);
    char b[4] = {};
    ASSERT_TRUE(link.WaitReadable(2000));
    QElapsedTimer t;
    t.start();
    // WaitReadable may return after the first byte, so this waits until both are there before
    // ReadSome is expected to return 2.
    while (link.Available() < 2 && t.elapsed() < 2000)
        QThread::msleep(1);
    EXPECT_EQ(link.ReadSome(b, 4), 2);
    FPty.CloseMaster();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MessageOf([&] { link.Available(); }), QStringLiteral("Communications Error")) << i;
        // The assignment in the lambda happens only if ReadSome returns. An n still at -1 shows
        // that it raised without giving a count, on each of the three rounds.
        int n = -1;
        EXPECT_EQ(MessageOf([&] { n = link.ReadSome(b, 4); }), QStringLiteral("Communications Error")) << i;
        EXPECT_EQ(n, -1) << "no bytes from a failed read";
    }
    link.Close();
}

TEST_F(ComPortLink, ComDrvReadsWhatHasArrivedAndAnswersWrites)
{
    TComPortComDrv port;
    // A port not yet opened answers 65535 rather than 0, so callers must not take that value for a
    // byte count. After the device is lost, further down, the count is 0.
    EXPECT_EQ(port.InBufCount(), 65535u);
    char buffer[16];
    EXPECT_EQ(port.Read(buffer, 16), 0u);
    EXPECT_FALSE(port.WriteString("x"));
    Configure(port, QStringLiteral("COM17"));
    port.Open();
    port.SetBaud(14400);
    EXPECT_EQ(TSerialPort::QuerySpeed(FPty.Master()), 14400);
    EXPECT_EQ(port.Read(buffer, 16), 0u);
    ASSERT_TRUE(FPty.Send("hello"));
    QElapsedTimer t;
    t.start();
    while (port.InBufCount() < 5 && t.elapsed() < 2000)
        QThread::msleep(1);
    EXPECT_EQ(port.Read(buffer, 16), 5u); // fewer than asked: returns what is there
    EXPECT_EQ(QByteArray(buffer, 5), "hello");
    EXPECT_TRUE(port.WriteString("R1\r"));
    EXPECT_EQ(FPty.Receive(3), "R1\r");
    port.Purge(true, true);

    FPty.CloseMaster();
    // Here the loss shows up only in the return values, unlike TComPort, which raises in the same
    // situation.
    EXPECT_EQ(port.InBufCount(), 0u);
    EXPECT_EQ(port.Read(buffer, 16), 0u);
    EXPECT_FALSE(port.WriteString("x"));
    port.Close();
    EXPECT_FALSE(port.Connected());
}

TEST(ComPortNumber, LastRunOfDigits)
{
    // The last run of digits counts, wherever it stands: "A1B22" gives 22 and "COM10 (x)" gives
    // 10. No digits, or a number too large for an int, gives -1.
    const struct
    {
        const char *Name;
        int Number;
    } cases[] = {
        {"COM1", 1}, {"COM12", 12}, {"COM10 (x)", 10}, {"Communications Port (COM3)", 3}, {"A1B22", 22},
        {"", -1},    {"COM", -1},   {"USB Serial", -1}, {"COM99999999999", -1}, {"7", 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComPortNumber(QString::fromLatin1(c.Name)), c.Number) << c.Name;
    // Numbers are compared, not text, which would put COM10 before COM2. A name without a number
    // counts as -1 and so sorts before COM1, and names with equal numbers are equal whatever the
    // text around them.
    EXPECT_EQ(CompareComPortNumbers(QStringLiteral("COM2"), QStringLiteral("COM10")), -1);
    EXPECT_EQ(CompareComPortNumbers(QStringLiteral("x"), QStringLiteral("COM1")), -1);
    EXPECT_EQ(CompareComPortNumbers(QStringLiteral("A (COM3)"), QStringLiteral("COM3")), 0);
}

namespace TestComPortImpl {

// Answers with a fixed list in the order given, so a test can hand devices over out of number
// order.
class TFakeLister : public TSerialDeviceLister
{
public:
    explicit TFakeLister(QList<TSerialDeviceInfo> devices) : FDevices(std::move(devices)) {}
    bool Available() const override { return true; }
    QList<TSerialDeviceInfo> List() const override { return FDevices; }

private:
    QList<TSerialDeviceInfo> FDevices;
};

class PortList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        SetComPortTableFile(FDir.filePath(QStringLiteral("comports.txt")));
    }
    // The lister is shared state that outlives the fixture. Without this, later tests would still
    // see the fake devices or no lister at all.
    void TearDown() override { SetSerialDeviceLister(std::make_unique<TSysfsSerialDeviceLister>()); }

    // An empty ordinary file is enough to stand for a device, because a bare port is listed when
    // its path exists.
    QString Node(const QString &name)
    {
        const QString path = FDir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir FDir;
};

} // namespace TestComPortImpl

using TestComPortImpl::PortList;
using TestComPortImpl::TFakeLister;

TEST_F(PortList, DevicesOnceWithTheirTextThenBarePortsInNumberOrder)
{
    const QString uart = Node(QStringLiteral("ttyS0"));
    const QString cable = Node(QStringLiteral("by-id-cable"));
    const QString plain = Node(QStringLiteral("pts-5"));
    const QString gone = FDir.filePath(QStringLiteral("ttyUSB7")); // in the table, not present
    ASSERT_TRUE(ComPortTable().Map(1, uart));
    ASSERT_TRUE(ComPortTable().Map(10, plain));
    ASSERT_TRUE(ComPortTable().Map(2, gone));
    // Frees 3 and 4 for the new cable. Number 2 stays taken although its device is absent, so the
    // lowest free number is 3.
    ASSERT_TRUE(ComPortTable().Unmap(3));
    ASSERT_TRUE(ComPortTable().Unmap(4));
    SetSerialDeviceLister(std::make_unique<TFakeLister>(QList<TSerialDeviceInfo>{
        {cable, QStringLiteral("Vostrel Cable")},
        {uart, QStringLiteral("Communications Port")},
    }));

    // The leftover entry must vanish, as ListComPorts replaces the contents of the list and does
    // not append.
    QStringList list{QStringLiteral("old entry")};
    ListComPorts(list);
    // The cable is new: it takes the lowest free number, 3, and keeps it.
    EXPECT_EQ(list, (QStringList{QStringLiteral("Communications Port (COM1)"), QStringLiteral("Vostrel Cable (COM3)"),
                                 QStringLiteral("COM10")}));
    EXPECT_EQ(ComPortTable().DevicePath(3), cable);
    // A second pass must find the cable under its number 3 and not assign it another.
    ListComPorts(list);
    EXPECT_EQ(list.size(), 3);
}

TEST_F(PortList, WithoutListerAndTableTheListIsCom1ToCom8)
{
    SetSerialDeviceLister(nullptr);
    const QString folder = FDir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SetComPortTableFile(folder); // cannot be read as a table
    QStringList list;
    ListComPorts(list);
    EXPECT_EQ(list, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    // The COM1 to COM8 fallback belongs to ListComPorts alone; the list of real devices stays
    // empty.
    EXPECT_TRUE(ListDeviceComPorts().isEmpty());
}
