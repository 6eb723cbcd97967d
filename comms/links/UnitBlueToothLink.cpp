/*
 * Carries packet bytes over a Bluetooth stack object. OpenLink makes the connection through
 * OpenOnce, with at most two attempts, and the other calls hand their work to the stack. The stack
 * is only asked whether data is there, not how much, so waiting polls it and reading goes byte by
 * byte. Paired tells the caller whether the last attempt made a bond.
 */
#include "comms/links/UnitBlueToothLink.h"
#include "comms/UnitLogComms.h"
#include "platform/UnitLogPlatform.h"

#include "comms/bluetooth/UnitBlueTooth.h"
#include "comms/links/UnitCommsErrors.h"

#include <QElapsedTimer>
#include <QThread>

namespace BlueToothLinkImpl {

QString AddressText(std::uint64_t address)
{
    // Pads to the twelve hex digits of a 48-bit address, so 0x1A2B3C becomes 0000001A2B3C.
    return QString::number(address, 16).toUpper().rightJustified(12, u'0');
}

} // namespace BlueToothLinkImpl

TBlueToothLink::TBlueToothLink(const TCommsTimings &timings)
    : FTimings(timings.BlueToothLink), FStack(CreateBlueToothStack(timings))
{
}

TBlueToothLink::TBlueToothLink(std::unique_ptr<TBlueToothBase> stack, const TBlueToothLinkTimings &timings)
    : FTimings(timings), FStack(std::move(stack))
{
}

TBlueToothLink::~TBlueToothLink() = default;

void TBlueToothLink::OpenOnce(bool Authenticate, std::uint64_t Address, const QString &PinCode,
                              const QString &LastPinCode, bool &Paired)
{
    Paired = false;
    if (Authenticate) {
        // An unchanged PIN keeps the existing bond; a different one has it removed before Bond
        // runs with the new PIN.
        if (LastPinCode != PinCode)
            FStack->UnBond(Address);
        // A false result does not stop the opening: Paired stays false and Open is still tried.
        if (FStack->Bond(PinCode, Address))
            Paired = true;
    } else {
        FStack->UnBond(Address);
    }
    FStack->Open(Address);
}

// Never logs a PIN: only whether one is used and whether it changed.
void TBlueToothLink::OpenLink(bool Authenticate, std::uint64_t Address, const QString &PinCode, QString LastPinCode,
                              bool &Paired)
{
    const QString address = BlueToothLinkImpl::AddressText(Address);
    qCDebug(lcComms).nospace().noquote()
        << "Bluetooth link to " << address << " opening"
        << (Authenticate ? (LastPinCode == PinCode ? ", paired before" : ", pairing anew") : ", without pairing");
    try {
        OpenOnce(Authenticate, Address, PinCode, LastPinCode, Paired);
        qCDebug(lcComms).nospace().noquote()
            << "Bluetooth link to " << address << " open" << (Paired ? ", paired" : "");
        return;
    } catch (...) {
        // Once more with a fresh pairing; the reason names no PIN.
        qCWarning(lcComms) << "Link not opened, pairing again:" << CurrentExceptionReason();
    }
    // Once empty, it differs from any non-empty PinCode, so OpenOnce drops the bond before making
    // a new one. The parameter is a copy, so the caller's string keeps its value.
    LastPinCode.clear();
    Paired = false;
    try {
        // Pairs even when the caller asked for no pairing.
        OpenOnce(true, Address, PinCode, LastPinCode, Paired);
    } catch (...) {
        qCDebug(lcComms).nospace().noquote()
            << "Bluetooth link to " << address << " not opened: " << CurrentExceptionReason();
        throw;
    }
    qCDebug(lcComms).nospace().noquote() << "Bluetooth link to " << address << " open after pairing again";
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
    // A result of 1 means at least one byte, not exactly one.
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
        // The sleep is cut to the time left: with 3 ms left and a PollMs of 10 it lasts 3 ms, so
        // the time-out is not overrun by a whole poll.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, FTimings.PollMs)));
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
    const int limit = FTimings.PurgeMs;
    for (;;) {
        const qint64 left = limit - timer.elapsed();
        // Tested before the time limit, so a gauge that has gone quiet ends the purge normally
        // even when the time is already up.
        if (!FStack->DataAvailable())
            return;
        if (left < 0)
            PacketProtocol::RaiseProtocol(SCommsReadDataTimeout);
        FStack->ReadByte(int(left));
    }
}

void TBlueToothLink::Close()
{
    if (FStack->GetConnected())
        qCDebug(lcComms).nospace().noquote()
            << "Bluetooth link to " << BlueToothLinkImpl::AddressText(FStack->GetAddress()) << " closing";
    FStack->Close();
}
