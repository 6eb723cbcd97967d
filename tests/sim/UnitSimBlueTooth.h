#pragma once
// A stand-in Bluetooth stack for link tests: a TBlueToothBase whose radio
// link is served by a simulated gauge (or anything else) through an
// in-memory link. It records the pairing calls it gets and can refuse to
// open, or lose the link, on request.
#include "comms/bluetooth/UnitBlueToothBase.h"
#include "tests/sim/UnitMemoryLink.h"

#include <QStringList>
#include <memory>
#include <mutex>

class TSimBlueToothRadio
{
public:
    explicit TSimBlueToothRadio(int baud = 19200) : Link(baud) {}

    // The gauge's end: attach a TSimPacketGauge to it.
    TMemoryLink Link;
    // Calls the stack got, in order: "UnBond 42", "Bond 42", "Open 42",
    // "Close" (PINs are never recorded).
    QStringList Calls() const;
    void AddCall(const QString &call);
    // The next n Open calls fail.
    void FailOpens(int n);
    bool TakeOpenFailure();
    // Bond answers this.
    bool BondResult = true;
    std::uint64_t GaugeAddress = 42;
    // The PIN of the last Bond, for checks.
    QString LastBondPin() const;
    void SetLastBondPin(const QString &pin);

private:
    mutable std::mutex FLock;
    QStringList FCalls;
    QString FPin;
    int FOpenFailures = 0;
};

class TSimBlueToothStack : public TBlueToothBase
{
public:
    explicit TSimBlueToothStack(TSimBlueToothRadio &radio) : FRadio(radio) {}

    bool GetConnected() override;
    bool Bond(const QString &pin, std::uint64_t address) override;
    void UnBond(std::uint64_t address) override;
    void Open(std::uint64_t address) override;
    void Close() override;
    std::uint8_t ReadByte(int timeoutMs) override;
    void Write(const void *buffer, int count) override;
    bool DataAvailable() override;

private:
    TSimBlueToothRadio &FRadio;
};
