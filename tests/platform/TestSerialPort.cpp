/*
 * Runs the serial port class against a pseudo-terminal pair, so no hardware is needed. The port
 * opens the slave end, while the test plays the device on the master end: it sends and receives
 * bytes there and reads back the line settings the port applied. Flag mapping is checked
 * separately on plain termios structures, because a pseudo-terminal does not keep all of them. The
 * remaining tests cover modem lines, purging, failed opens and a device that disappears.
 */
#include "tests/sim/UnitPtyPair.h"
#include "platform/UnitSerialPort.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <termios.h>

namespace TestSerialPortImpl {

// Polls about once a millisecond until at least want bytes are waiting, for at most two seconds.
// Returns the last count, which may be short after a timeout, or a negative value at once if the
// port reports an error, so callers must compare the result.
int WaitInCount(TSerialPort &port, int want)
{
    QElapsedTimer t;
    t.start();
    int n = port.InCount();
    while (n >= 0 && n < want && t.elapsed() < 2000) {
        QThread::msleep(1);
        n = port.InCount();
    }
    return n;
}

// Builds the values 0 to 255 in order, so a byte that was translated, swallowed or inserted shows
// up as a difference.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

} // namespace TestSerialPortImpl

using TestSerialPortImpl::WaitInCount;

TEST(SerialPort, RawModePassesEveryByteUnchangedBothWays)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {})) << port.ErrorText().toStdString();
    const QByteArray bytes = TestSerialPortImpl::AllBytes(); // CR, LF, ^C, XON/XOFF, DEL and 8-bit values included
    ASSERT_TRUE(pty.Send(bytes));
    // Read does not wait for data, so the whole block must have arrived before one call can be
    // expected to return 256 bytes.
    ASSERT_EQ(WaitInCount(port, 256), 256);
    QByteArray got(256, '\0');
    ASSERT_EQ(port.Read(got.data(), 256), 256);
    EXPECT_EQ(got, bytes);

    ASSERT_TRUE(port.Write(bytes.constData(), static_cast<int>(bytes.size())));
    EXPECT_EQ(pty.Receive(256), bytes);
}

TEST(SerialPort, EveryGaugeRateIsSetExactlyIncludingThoseWithoutConstant)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    // 9600 comes twice so that a rate already used is set again after a higher one.
    for (int rate : {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200, 9600}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(port.SetBaud(rate)) << port.ErrorText().toStdString();
        // On Linux both ends of the pair share one set of terminal settings, so asking the master
        // shows what really reached the driver, independently of the value Baud() reports.
        EXPECT_EQ(TSerialPort::QuerySpeed(pty.Master()), rate);
        EXPECT_EQ(port.Baud(), rate);
    }
    EXPECT_FALSE(TSerialPort::IsStandardRate(14400));
    EXPECT_FALSE(TSerialPort::IsStandardRate(28800));
    EXPECT_FALSE(TSerialPort::IsStandardRate(76800));
    // A non-standard rate given at open time is applied too.
    port.Close();
    TSerialPort::TLineSettings s;
    s.Baud = 28800;
    ASSERT_TRUE(port.Open(pty.SlavePath(), s));
    EXPECT_EQ(TSerialPort::QuerySpeed(pty.Master()), 28800);
}

TEST(SerialPort, LineSettingsMapToTermiosFlags)
{
    struct TCase
    {
        // Size is compared under the CSIZE mask, all bits in SetFlags must be on, and all bits in
        // ClearFlags must be off.
        int DataBits, StopBits, Parity, Flow;
        tcflag_t Size;
        tcflag_t SetFlags;
        tcflag_t ClearFlags;
    };
    // Mark and space parity both need CMSPAR together with PARENB; PARODD tells them apart, on for
    // mark and off for space.
    const TCase cases[] = {
        {8, 1, TSerialPort::ParityNone, TSerialPort::FlowNone, CS8, 0, CSTOPB | PARENB | CRTSCTS},
        {7, 2, TSerialPort::ParityEven, TSerialPort::FlowNone, CS7, CSTOPB | PARENB, PARODD | CMSPAR},
        {7, 1, TSerialPort::ParityOdd, TSerialPort::FlowHardware, CS7, PARENB | PARODD | CRTSCTS, CMSPAR | CSTOPB},
        {6, 1, TSerialPort::ParityMark, TSerialPort::FlowNone, CS6, PARENB | PARODD | CMSPAR, 0},
        {5, 1, TSerialPort::ParitySpace, TSerialPort::FlowNone, CS5, PARENB | CMSPAR, PARODD},
    };
    for (const TCase &c : cases) {
        // Labels a failure with data bits as hundreds, the parity constant as tens and stop bits
        // as units.
        SCOPED_TRACE(c.DataBits * 100 + c.Parity * 10 + c.StopBits);
        termios tio{};
        tio.c_cflag = CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CS8; // leftovers must go
        tio.c_iflag = IXON | IXOFF | ICRNL;
        tio.c_lflag = ICANON | ECHO | ISIG;
        TSerialPort::TLineSettings s;
        s.DataBits = c.DataBits;
        s.StopBits = c.StopBits;
        s.Parity = c.Parity;
        s.Flow = c.Flow;
        TSerialPort::ApplyLineSettings(tio, s);
        // CS5 is zero on Linux, so a size can only be checked by comparing the whole masked field,
        // not by testing for a bit.
        EXPECT_EQ(tio.c_cflag & CSIZE, c.Size);
        EXPECT_EQ(tio.c_cflag & c.SetFlags, c.SetFlags);
        EXPECT_EQ(tio.c_cflag & c.ClearFlags, 0u);
        // CREAD turns the receiver on, and CLOCAL makes the line ignore carrier detect, which
        // matters for devices that do not drive that signal.
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        // With VMIN at 0 a read may return without a single byte having arrived.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
    }
    // Starts from all zeros, so the XON/XOFF bits found below can only come from
    // ApplyLineSettings.
    termios tio{};
    TSerialPort::TLineSettings xon;
    xon.Flow = TSerialPort::FlowXonXoff;
    TSerialPort::ApplyLineSettings(tio, xon);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);

    // A pseudo-terminal keeps stop bits and hardware flow (it forces 8N).
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    TSerialPort::TLineSettings s;
    s.StopBits = 2;
    s.Flow = TSerialPort::FlowHardware;
    ASSERT_TRUE(port.Open(pty.SlavePath(), s));
    ASSERT_EQ(::tcgetattr(pty.Master(), &tio), 0);
    EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), tcflag_t(CSTOPB | CRTSCTS));
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialPort, ModemLinesOnAPseudoTerminalAreNotErrors)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    // A pseudo-terminal has no RTS or DTR to switch, yet the setters must report success. CTS then
    // simply reads as off.
    EXPECT_TRUE(port.SetRTS(true));
    EXPECT_TRUE(port.SetDTR(true));
    EXPECT_TRUE(port.SetRTS(false));
    EXPECT_TRUE(port.SetDTR(false));
    EXPECT_FALSE(port.CTS());
    port.Close();
    EXPECT_FALSE(port.SetRTS(true)); // a closed port is an error, not a missing line
}

TEST(SerialPort, InCountReadAndPurge)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    EXPECT_EQ(port.InCount(), 0);
    char buffer[16];
    EXPECT_EQ(port.Read(buffer, 16), 0); // nothing there: returns at once
    ASSERT_TRUE(pty.Send("0123456789"));
    ASSERT_EQ(WaitInCount(port, 10), 10);
    ASSERT_EQ(port.Read(buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "0123");
    // Ten bytes arrived and four were read, so six are left for Purge to drop. The later "ab"
    // shows that the port still receives afterwards and that a read for 16 returns just the 2
    // present.
    EXPECT_EQ(port.InCount(), 6);
    ASSERT_TRUE(port.Purge(true, false));
    EXPECT_EQ(port.InCount(), 0);
    ASSERT_TRUE(pty.Send("ab"));
    ASSERT_EQ(WaitInCount(port, 2), 2);
    EXPECT_EQ(port.Read(buffer, 16), 2);
}

TEST(SerialPort, OpenFailuresLeaveThePortClosed)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort first;
    ASSERT_TRUE(first.Open(pty.SlavePath(), {}));
    TSerialPort second;
    // The slave is still held by first, so this relies on the port claiming the device for itself;
    // a plain second open of a terminal would succeed.
    EXPECT_FALSE(second.Open(pty.SlavePath(), {})); // in use
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(second.ErrorText().isEmpty());

    EXPECT_FALSE(second.Open(QStringLiteral("/dev/nonexistent-tty-device"), {}));
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(second.Open(plain.fileName(), {})); // not a terminal
    EXPECT_FALSE(second.IsOpen());

    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath(), {})); // free again after close
}

TEST(SerialPort, VanishedDeviceIsAnErrorNotNoData)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    TSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath(), {}));
    // Closing the master hangs up the slave. The port must answer -1 here, since 0 would look like
    // a quiet device and a caller could go on polling forever.
    pty.CloseMaster();
    EXPECT_EQ(port.InCount(), -1);
    char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4), -1);
    EXPECT_FALSE(port.Write("x", 1, 100));
}
