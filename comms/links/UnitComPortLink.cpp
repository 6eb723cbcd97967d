/*
 * Moves packet bytes through a serial port, with a receive buffer between the port and the reader.
 * Fill takes a chunk from the port only when the buffer is used up, and Available and ReadSome
 * work from that buffer. Waiting, purging and closing therefore have to deal with the buffered
 * bytes as well as with the port.
 */
#include "comms/links/UnitComPortLink.h"
#include "comms/UnitLogComms.h"

#include <QThread>
#include <algorithm>

TComPortLink::TComPortLink(bool requireCts, const TComPortLinkTimings &timings, const TComPortTimings &portTimings)
    : FTimings(timings), FPort(std::make_unique<TComPort>(portTimings)), FRequireCts(requireCts)
{
}

TComPortLink::~TComPortLink()
{
    if (FPort->Connected())
        FPort->Close();
}

void TComPortLink::OpenPort(const QString &portName, int baud)
{
    FPort->PortName = portName;
    FPort->SetBaud(baud);
    FPort->DataBits = 3;  // eight
    FPort->StopBits = 0;  // one
    FPort->Parity->Kind = 0;
    FPort->FlowControl->Kind = 2;
    FPort->Open();
    FPort->SetRTS(true);
    FPort->SetDTR(true);
    qCDebug(lcComms) << "COM-port link open on" << portName << (FRequireCts ? "(gauge present while CTS is on)" : "");
}

bool TComPortLink::Connected()
{
    return FPort->Connected() && (!FRequireCts || FPort->CTS());
}

void TComPortLink::Write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Blocks of at most 32768 bytes keep the count within its 16-bit type: 70000 bytes go out
        // as 32768, 32768 and 4464.
        const auto n = std::uint16_t(std::min<qsizetype>(bytes.size() - done, 32768));
        FPort->WriteBlock(bytes.data() + done, n);
        done += n;
    }
}

// One read takes whatever has arrived (the device is non-blocking). A read
// that raises leaves the buffer empty, never holding bytes that did not come.
void TComPortLink::Fill()
{
    if (FBufferPos < FBuffer.size())
        return;
    FBuffer.clear();
    FBufferPos = 0;
    char chunk[4096];
    const int n = FPort->ReadAvailable(chunk, int(sizeof chunk));
    FBuffer.append(chunk, n);
}

int TComPortLink::Available()
{
    Fill();
    // Counts only the buffer: with 3 bytes left in it the answer is 3, even when more wait at the
    // port.
    return int(FBuffer.size() - FBufferPos);
}

bool TComPortLink::WaitReadable(int timeoutMs)
{
    // Without this check the wait could time out on a quiet port although unread bytes are at
    // hand.
    if (FBufferPos < FBuffer.size())
        return true;
    return FPort->WaitForInput(timeoutMs);
}

int TComPortLink::ReadSome(char *buffer, int max)
{
    Fill();
    const int n = int(std::min<qsizetype>(max, FBuffer.size() - FBufferPos));
    if (n <= 0)
        return 0;
    std::copy_n(FBuffer.constData() + FBufferPos, n, buffer);
    FBufferPos += n;
    return n;
}

void TComPortLink::Purge()
{
    // Bytes already taken from the port count as received too, so they must go along with the
    // port's own.
    FBuffer.clear();
    FBufferPos = 0;
    FPort->Purge(true, false);
}

void TComPortLink::SetBaud(int baud)
{
    if (FPort->Baud == baud)
        return;
    FPort->SetBaud(baud);
    QThread::msleep(static_cast<unsigned long>(std::max(0, FTimings.BaudSettleMs)));
}

int TComPortLink::Baud()
{
    return FPort->Baud;
}

void TComPortLink::Close()
{
    FBuffer.clear();
    FBufferPos = 0;
    if (FPort->Connected()) {
        qCDebug(lcComms) << "COM-port link on" << FPort->PortName << "closing";
        FPort->Close();
    }
}
