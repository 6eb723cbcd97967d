#pragma once
// The stack-neutral Bluetooth layer: one object per use (a gauge link, a
// search, a presence check), made by CreateBlueToothStack for whichever
// stack is available, used on its owner's thread and freed by it.
#include "platform/UnitDateTime.h"
#include "platform/UnitException.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

class TGaugeList;

// Answers true to go on, false to stop; an empty one means go on.
using TBlueToothContinue = std::function<bool()>;

// Every failure of a Bluetooth operation.
class VostBlueToothException : public Exception
{
public:
    using Exception::Exception;
};

class TBlueToothBase
{
public:
    TBlueToothBase() = default;
    virtual ~TBlueToothBase() = default;
    TBlueToothBase(const TBlueToothBase &) = delete;
    TBlueToothBase &operator=(const TBlueToothBase &) = delete;

    // The address of the open link (0 when none).
    std::uint64_t GetAddress() const;
    void SetAddress(std::uint64_t address);

    virtual bool GetConnected();
    virtual void SetConnected(bool value);
    virtual bool InRange(std::uint64_t address);
    virtual bool Bond(const QString &pin, std::uint64_t address);
    virtual void UnBond(std::uint64_t address);
    virtual void Open(std::uint64_t address);
    virtual void Close();
    virtual std::uint8_t ReadByte(int timeoutMs);
    virtual void Write(const void *buffer, int count);
    virtual void WriteString(const QByteArray &text);
    virtual bool DataAvailable();
    virtual void Inquiry(TGaugeList &list);
    // Keeps in list (a private copy of the registered gauges) the Bluetooth
    // gauges set to connect automatically that answer now; gauges of other
    // connection kinds stay untouched. Each gauge found gets its LastSeen
    // updated in the registered gauge list.
    virtual void CheckGauges(TGaugeList &list, const TBlueToothContinue &continueCheck);

protected:
    // The clock of the presence check (tests pin it).
    virtual TDateTime CurrentTime() const { return Now(); }

private:
    bool FConnected = false;
    std::uint64_t FAddress = 0;
    mutable std::mutex FConnectedLock;
    mutable std::mutex FAddressLock;
};
