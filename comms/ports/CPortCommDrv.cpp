/*
 * Wraps one serial port whose name and line settings come from the settings base class. Open and
 * SetBaud raise an exception when the device refuses, while reads, writes and waits report trouble
 * only through their results. Those calls check FPort.IsOpen first, so on a closed port they give
 * a fixed answer without touching the device.
 */
#include "comms/ports/CPortCommDrv.h"

#include "comms/UnitLogComms.h"
#include "platform/UnitException.h"
#include "comms/ports/UnitLinkStrings.h"
#include "core/text/UnitPerformance.h"

#include <QThread>
#include <algorithm>

TComPortComDrv::TComPortComDrv(const TComPortTimings &timings) : FTimings(timings) {}

TComPortComDrv::~TComPortComDrv() = default;

void TComPortComDrv::Open()
{
    const QString path = ComPortDevicePath(PortName);
    const auto settings = LineSettings();
    if (!FPort.Open(path, settings)) {
        qCDebug(lcComms) << "Serial port" << PortName << "not opened on" << path << ":" << FPort.ErrorText();
        throw Exception(LoadResStringCached(LinkStrings::SCommunicationsError));
    }
    qCDebug(lcComms) << "Serial port" << PortName << "opened on" << path << "at" << settings.Baud;
}

void TComPortComDrv::Close()
{
    if (FPort.IsOpen())
        qCDebug(lcComms) << "Serial port" << PortName << "closed";
    FPort.Close();
    // Runs even when the port was not open, and blocks the calling thread. A negative delay counts
    // as 0, since the cast to unsigned would turn it into a huge wait.
    QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.CloseDelayMs)));
}

void TComPortComDrv::SetBaud(int rate)
{
    // Stored before the port is tried; on a closed port this is all that happens, and nothing is
    // raised.
    Baud = rate;
    if (FPort.IsOpen() && !FPort.SetBaud(rate))
        throw Exception(LoadResStringCached(LinkStrings::SCommunicationsError));
}

std::uint32_t TComPortComDrv::InBufCount()
{
    if (!FPort.IsOpen())
        return 65535;
    // A device that went away has nothing waiting; the protocol's own read
    // time-out reports the lost link.
    return static_cast<std::uint32_t>(std::max(0, FPort.InCount()));
}

std::uint32_t TComPortComDrv::Read(void *buffer, std::uint32_t count)
{
    if (!FPort.IsOpen() || count == 0)
        return 0;
    // The cap of 2^30 keeps the count positive as an int: a request for 4294967295 bytes becomes
    // 1073741824, not -1.
    const int n = FPort.Read(static_cast<char *>(buffer), static_cast<int>(std::min<std::uint32_t>(count, 1u << 30)));
    // A failed read and an empty one both give 0, so the caller cannot tell them apart here.
    return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

bool TComPortComDrv::WaitForInput(int timeoutMs)
{
    const int r = FPort.IsOpen() ? FPort.WaitInput(std::max(0, timeoutMs)) : -1;
    // Without this sleep a loop that polls a closed port would spin, because the wait would return
    // at once.
    if (r < 0)
        QThread::msleep(static_cast<unsigned long>(std::max(0, timeoutMs)));
    return r > 0;
}

bool TComPortComDrv::WriteString(const QByteArray &text)
{
    return FPort.IsOpen() && FPort.Write(text.constData(), static_cast<int>(text.size()), FTimings.WriteTimeoutMs);
}

void TComPortComDrv::Purge(bool input, bool output)
{
    if (FPort.IsOpen())
        FPort.Purge(input, output);
}

bool TComPortComDrv::Connected() const
{
    return FPort.IsOpen();
}
