/*
 * Plays a Bluetooth stack from a scripted radio object. The stack logs each bond, unbond, open and
 * close on the radio and takes the outcome from it, while data bytes go straight through the
 * radio's in-memory link. The log, the PIN and the count of refusals share one mutex, so a test
 * can read or set them while another thread drives the stack.
 */
#include "tests/sim/UnitSimBlueTooth.h"

QStringList TSimBlueToothRadio::Calls() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FCalls;
}

void TSimBlueToothRadio::AddCall(const QString &call)
{
    std::lock_guard<std::mutex> lock(FLock);
    FCalls.append(call);
}

void TSimBlueToothRadio::FailOpens(int n)
{
    std::lock_guard<std::mutex> lock(FLock);
    FOpenFailures = n;
}

// Uses up one refusal per call: after FailOpens(2) two opens are refused and the next gets
// through.
bool TSimBlueToothRadio::TakeOpenFailure()
{
    std::lock_guard<std::mutex> lock(FLock);
    if (FOpenFailures <= 0)
        return false;
    --FOpenFailures;
    return true;
}

QString TSimBlueToothRadio::LastBondPin() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FPin;
}

void TSimBlueToothRadio::SetLastBondPin(const QString &pin)
{
    std::lock_guard<std::mutex> lock(FLock);
    FPin = pin;
}

bool TSimBlueToothStack::GetConnected()
{
    // Both must hold, so a lost radio link reads as disconnected even before Close is called.
    return TBlueToothBase::GetConnected() && FRadio.Link.Connected();
}

bool TSimBlueToothStack::Bond(const QString &pin, std::uint64_t address)
{
    FRadio.AddCall(QStringLiteral("Bond %1").arg(address));
    FRadio.SetLastBondPin(pin);
    return FRadio.BondResult;
}

void TSimBlueToothStack::UnBond(std::uint64_t address)
{
    FRadio.AddCall(QStringLiteral("UnBond %1").arg(address));
}

void TSimBlueToothStack::Open(std::uint64_t address)
{
    FRadio.AddCall(QStringLiteral("Open %1").arg(address));
    // The refusal is taken before the address is compared, so an open to a wrong address uses one
    // up too.
    if (FRadio.TakeOpenFailure() || address != FRadio.GaugeAddress)
        throw VostBlueToothException(QStringLiteral("Bluetooth\u00AE Error: (Unable to setup connection with device)"));
    SetAddress(address);
    SetConnected(true);
}

void TSimBlueToothStack::Close()
{
    FRadio.AddCall(QStringLiteral("Close"));
    SetConnected(false);
}

std::uint8_t TSimBlueToothStack::ReadByte(int timeoutMs)
{
    char b = 0;
    if (!FRadio.Link.WaitReadable(timeoutMs) || FRadio.Link.ReadSome(&b, 1) != 1)
        throw VostBlueToothException(QStringLiteral("Bluetooth\u00AE Error: (Read Timeout)"));
    return std::uint8_t(b);
}

void TSimBlueToothStack::Write(const void *buffer, int count)
{
    if (!GetConnected())
        throw VostBlueToothException(QStringLiteral("Bluetooth\u00AE Error: (Unable to setup connection with device)"));
    FRadio.Link.Write(QByteArrayView(static_cast<const char *>(buffer), count));
}

bool TSimBlueToothStack::DataAvailable()
{
    return FRadio.Link.Available() > 0;
}
