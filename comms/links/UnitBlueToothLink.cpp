#include "comms/links/UnitBlueToothLink.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/links/UnitCommsErrors.h"

#include <QElapsedTimer>
#include <QThread>

TBlueToothLink::TBlueToothLink() : FStack(CreateBlueToothStack()) {}

TBlueToothLink::TBlueToothLink(std::unique_ptr<TBlueToothBase> stack) : FStack(std::move(stack)) {}

TBlueToothLink::~TBlueToothLink() = default;

void TBlueToothLink::OpenOnce(bool Authenticate, std::uint64_t Address, const QString &PinCode,
                              const QString &LastPinCode, bool &Paired)
{
    Paired = false;
    if (Authenticate) {
        if (LastPinCode != PinCode)
            FStack->UnBond(Address);
        if (FStack->Bond(PinCode, Address))
            Paired = true;
    } else {
        FStack->UnBond(Address);
    }
    FStack->Open(Address);
}

void TBlueToothLink::OpenLink(bool Authenticate, std::uint64_t Address, const QString &PinCode, QString LastPinCode,
                              bool &Paired)
{
    try {
        OpenOnce(Authenticate, Address, PinCode, LastPinCode, Paired);
        return;
    } catch (...) {
        // Once more with a fresh pairing; the reason names no PIN.
        qCWarning(lcComms) << "Link not opened, pairing again:" << CurrentExceptionReason();
    }
    LastPinCode.clear();
    Paired = false;
    OpenOnce(true, Address, PinCode, LastPinCode, Paired);
}

bool TBlueToothLink::Connected()
{
    return FStack->GetConnected();
}

void TBlueToothLink::Write(QByteArrayView bytes)
{
    FStack->Write(bytes.data(), int(bytes.size()));
}

int TBlueToothLink::Available()
{
    return FStack->DataAvailable() ? 1 : 0;
}

bool TBlueToothLink::WaitReadable(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (FStack->DataAvailable())
            return true;
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, TBlueToothLinkTimings::PollMs.load())));
    }
}

int TBlueToothLink::ReadSome(char *buffer, int max)
{
    int n = 0;
    while (n < max && FStack->DataAvailable())
        buffer[n++] = char(FStack->ReadByte(1000));
    return n;
}

void TBlueToothLink::Purge()
{
    QElapsedTimer timer;
    timer.start();
    const int limit = TBlueToothLinkTimings::PurgeMs.load();
    for (;;) {
        const qint64 left = limit - timer.elapsed();
        if (!FStack->DataAvailable())
            return;
        if (left < 0)
            PacketProtocol::RaiseProtocol(SCommsReadDataTimeout);
        FStack->ReadByte(int(left));
    }
}

void TBlueToothLink::Close()
{
    FStack->Close();
}
