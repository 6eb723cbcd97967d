/*
 * Turns a COM name and byte-coded line fields into an open serial device, then moves bytes through
 * it. Open resolves the name to a device path, translates the fields and hands both to FPort,
 * which holds the open state the other methods test first. On a closed port, settings and purges
 * do nothing and polls report no input, while exact reads of at least one byte and writes raise.
 * Device failures end in RaiseCommsError.
 */
#include "comms/ports/CPort.h"

#include "comms/UnitLogComms.h"
#include "platform/UnitComPortTable.h"
#include "comms/ports/UnitComPortName.h"
#include "platform/UnitException.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>

TSerialPort::TLineSettings ComPortLineSettings(int baud, std::uint8_t dataBits, std::uint8_t stopBits,
                                               std::uint8_t parity, std::uint8_t flow)
{
    TSerialPort::TLineSettings s;
    s.Baud = baud;
    // Codes 0 to 3 mean 5 to 8 data bits, so code 2 gives 7; a larger code falls back to 8.
    s.DataBits = dataBits <= 3 ? 5 + dataBits : 8;
    s.StopBits = stopBits == 2 ? 2 : 1; // one and a half opens as one
    // Codes 0 to 4 pass through as numbers, so they must match the port's own parity values; 5 and
    // above mean none.
    s.Parity = parity <= 4 ? int(parity) : int(TSerialPort::ParityNone);
    switch (flow) {
    case 0: s.Flow = TSerialPort::FlowHardware; break;
    case 1: s.Flow = TSerialPort::FlowXonXoff; break;
    default: s.Flow = TSerialPort::FlowNone; break;
    }
    return s;
}

QString ComPortDevicePath(const QString &portName)
{
    const int number = ComPortNumber(portName);
    // A negative number skips the table, so a bad name and an unlisted port end in the same
    // exception.
    const QString path = number >= 0 ? ComPortTable().DevicePath(number) : QString();
    if (path.isEmpty()) {
        qCDebug(lcComms) << "Serial port" << portName << "has no device";
        throw Exception(LoadResStringCached(LinkStrings::SCommunicationsError));
    }
    return path;
}

// LineSettings dereferences both objects without a null test, so they exist from construction on.
TComPortSettings::TComPortSettings()
    : Parity(std::make_unique<TParity>()), FlowControl(std::make_unique<TFlowControlObj>())
{
}

TComPortSettings::~TComPortSettings() = default;

TSerialPort::TLineSettings TComPortSettings::LineSettings() const
{
    return ComPortLineSettings(Baud, DataBits, StopBits, Parity->Kind, FlowControl->Kind);
}

TComPort::TComPort(const TComPortTimings &timings) : FTimings(timings) {}

TComPort::~TComPort() = default;

void TComPort::RaiseCommsError()
{
    // The port's own error text goes to the log only; callers get the general message.
    qCDebug(lcComms) << "Serial port" << PortName << "failed:" << FPort.ErrorText();
    throw Exception(LoadResStringCached(LinkStrings::SCommunicationsError));
}

void TComPort::Open()
{
    const QString path = ComPortDevicePath(PortName);
    const auto settings = LineSettings();
    if (!FPort.Open(path, settings))
        RaiseCommsError();
    qCDebug(lcComms) << "Serial port" << PortName << "opened on" << path << "at" << settings.Baud;
}

void TComPort::Close()
{
    if (FPort.IsOpen())
        qCDebug(lcComms) << "Serial port" << PortName << "closed";
    FPort.Close();
    // The pause runs even if the port was already closed. A negative delay counts as zero, since
    // the unsigned cast would make it enormous.
    QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.CloseDelayMs)));
}

void TComPort::SetBaud(int rate)
{
    // Stored even while closed, so the next Open uses the new rate.
    Baud = rate;
    if (FPort.IsOpen() && !FPort.SetBaud(rate))
        RaiseCommsError();
}

void TComPort::SetRTS(bool on)
{
    if (FPort.IsOpen() && !FPort.SetRTS(on))
        RaiseCommsError();
}

void TComPort::SetDTR(bool on)
{
    if (FPort.IsOpen() && !FPort.SetDTR(on))
        RaiseCommsError();
}

std::uint16_t TComPort::InBufCount()
{
    if (!FPort.IsOpen())
        return 0;
    const int count = FPort.InCount();
    if (count < 0)
        RaiseCommsError(); // the device went away
    // Capped because the cast would wrap: 70000 waiting bytes would read as 4464.
    return static_cast<std::uint16_t>(std::min(count, 65535));
}

bool TComPort::WaitForInput(int timeoutMs)
{
    if (!FPort.IsOpen())
        return false;
    const int r = FPort.WaitInput(timeoutMs);
    if (r < 0)
        RaiseCommsError();
    // Zero means the wait ended without input, which is no error.
    return r > 0;
}

int TComPort::ReadAvailable(void *buffer, int max)
{
    if (!FPort.IsOpen())
        return 0;
    const int n = FPort.Read(static_cast<char *>(buffer), max);
    if (n < 0)
        RaiseCommsError();
    return n;
}

void TComPort::Read(void *buffer, std::uint16_t count)
{
    if (count == 0)
        return;
    // A negative count from a failed device is also below count, so it raises here too.
    if (!FPort.IsOpen() || FPort.InCount() < count)
        RaiseCommsError();
    char *out = static_cast<char *>(buffer);
    int done = 0;
    while (done < count) {
        const int n = FPort.Read(out + done, count - done);
        // Zero must raise as well, or the loop would never end. Bytes already copied stay in the
        // buffer.
        if (n <= 0)
            RaiseCommsError();
        done += n;
    }
}

void TComPort::WriteBlock(const void *buffer, std::uint16_t count)
{
    if (!FPort.IsOpen() || !FPort.Write(static_cast<const char *>(buffer), count, FTimings.WriteTimeoutMs))
        RaiseCommsError();
}

void TComPort::WriteString(const QByteArray &text)
{
    if (!FPort.IsOpen() || !FPort.Write(text.constData(), static_cast<int>(text.size()), FTimings.WriteTimeoutMs))
        RaiseCommsError();
}

void TComPort::Purge(bool input, bool output)
{
    if (FPort.IsOpen() && !FPort.Purge(input, output))
        RaiseCommsError();
}

bool TComPort::Connected() const
{
    return FPort.IsOpen();
}

bool TComPort::CTS() const
{
    return FPort.IsOpen() && FPort.CTS();
}

QStringList ListRegistryComPorts()
{
    TComPortTable &table = ComPortTable();
    QStringList result;
    if (!table.Readable()) {
        // These names are offered without checking that a device exists.
        for (int i = 1; i <= 8; ++i)
            result.append(QStringLiteral("COM%1").arg(i));
        return result;
    }
    for (const auto &e : table.Entries())
        if (QFileInfo::exists(e.second))
            result.append(QStringLiteral("COM%1").arg(e.first));
    // Text order puts COM10 before COM2.
    result.sort();
    return result;
}
